// Orvel's own dialog templates as they stand in orvel.exe: that every
// template the interface texts name exists in both languages, and the ids,
// kinds, places and built-in texts of the result, version and file-name
// dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/shell/interface_texts.h"
#include "support/dialog_resource.h"

namespace {

// Converts each wchar_t to a char one by one, which keeps a name intact only while it is plain
// ASCII, as the template names here are. The result is used for trace messages alone.
std::string Narrow(const wchar_t* s) { return std::string(s, s + wcslen(s)); }

// Holds orvel.exe open for one test and puts the English texts back afterwards, because the
// installed text set is shared by the whole process and a test may leave the Japanese one in
// place.
class ProgramTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file, the program's entry point is not run. The handle serves for reading
    // resources, not for calling code.
    module_ = LoadLibraryExW(L"orvel.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    orvel::InstallEnglishTexts();
    FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramTemplates, EveryNamedTemplateExistsInBothLanguages) {
  for (bool japanese : {false, true}) {
    if (japanese) orvel::InstallJapaneseTexts();
    else orvel::InstallEnglishTexts();
    const orvel::InterfaceTexts& t = orvel::texts();
    const wchar_t* const dialogs[] = {t.getfilename, t.setRerated,   t.exeDialog, t.setDialog,   t.setSwDialog,
                                      t.setLogDialog, t.setPriority, t.lzhSet,    t.cabSet,      t.zipSet,
                                      t.sevenZipSet,  t.tarSet,      t.logDialog, t.verDialog,   t.verDialog2};
    const wchar_t suffix = japanese ? L'J' : L'E';
    for (const wchar_t* name : dialogs) {
      SCOPED_TRACE(Narrow(name));
      // The language letter is the last character: for LogDialog_E the length is 11, and index 10
      // holds E.
      EXPECT_EQ(name[wcslen(name) - 1], suffix);
      EXPECT_TRUE(ovtest::ReadDialogResource(module_, name).found);
    }
    SCOPED_TRACE(Narrow(t.mainMenu));
    // RT_MENU is a narrow or a wide pointer depending on whether UNICODE is defined; the cast
    // suits the wide call in both cases.
    EXPECT_NE(FindResourceW(module_, t.mainMenu, reinterpret_cast<LPCWSTR>(RT_MENU)), nullptr);
  }
  // This name carries no language letter, so it is looked up once, outside the loop.
  EXPECT_TRUE(ovtest::ReadDialogResource(module_, L"cm_dummy").found);
}

using Control = ovtest::ExpectedControl;

// One expected layout, shared by the templates listed in names. A language pair fits in one row
// when its checked values agree; getfilename has a row for each language because the checks on its
// statics differ.
struct Template {
  std::vector<const wchar_t*> names;
  const wchar_t* caption;  // nullptr: not checked
  short cx, cy;            // 0: not checked
  DWORD frameStyle;        // bits that must be set
  std::vector<Control> controls;
};

// BS_PUSHBUTTON and SS_LEFT are both zero, so testing for set bits could not recognise them.
// Masking out the whole kind field and comparing it with the value does.
constexpr DWORD kButtonType = 0x0F, kStaticType = SS_TYPEMASK;
// Serves as both mask and value in the edit's row, so all of these bits are required.
constexpr DWORD kLogEdit = ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;

const Control kVersionBody[] = {
    {101, L"Static", 0, 0, 0, 0, kStaticType, SS_LEFT, nullptr},
    {102, L"Static", 0, 0, 0, 0, kStaticType, SS_LEFT, nullptr},
    {103, L"Static", 0, 0, 0, 0, kStaticType, SS_LEFT, nullptr},
    {1, L"Button", 0, 0, 0, 0, kButtonType, BS_DEFPUSHBUTTON, L"&Ok"},
    {100, L"Button", 0, 0, 0, 0, kButtonType, BS_PUSHBUTTON, L"&Copy"},
};

std::vector<Control> VersionControls(bool icon) {
  std::vector<Control> c(std::begin(kVersionBody), std::end(kVersionBody));
  if (icon) c.push_back({104, L"Static", 0, 0, 0, 0, kStaticType, SS_ICON, L"#1"});
  return c;
}

TEST_F(ProgramTemplates, ControlsOfTheResultVersionAndFileNameDialogs) {
  const Template templates[] = {
      {{L"LogDialog_E", L"LogDialog_J"},
       nullptr,
       350,
       171,
       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME,
       {{101, L"Edit", 5, 5, 340, 140, kLogEdit, kLogEdit, nullptr},
        {1, L"Button", 165, 150, 40, 16, kButtonType, BS_DEFPUSHBUTTON, L"OK(&O)"}}},
      {{L"VerDialog_E", L"VerDialog_J"}, L"About Orveling", 0, 0, WS_CAPTION, VersionControls(false)},
      {{L"VerDialog2_E", L"VerDialog2_J"}, L"About Orveling", 0, 0, WS_CAPTION, VersionControls(true)},
      {{L"getfilename_E"},
       nullptr,
       0,
       0,
       WS_CHILD,
       {{1119, L"Static", 0, 0, 0, 0, kStaticType, SS_LEFT, nullptr},
        {1152, L"Static", 0, 0, 0, 0, kStaticType, SS_LEFT, L"File&Name:"},
        {1151, L"ComboBox", 0, 0, 0, 0, 0x3, CBS_DROPDOWN, nullptr}}},
      {{L"getfilename_J"},
       nullptr,
       0,
       0,
       WS_CHILD,
       {{1119, L"Static", 0, 0, 0, 0, 0, 0, nullptr},
        {1152, L"Static", 0, 0, 0, 0, 0, 0, nullptr},
        {1151, L"ComboBox", 0, 0, 0, 0, 0x3, CBS_DROPDOWN, nullptr}}},
      {{L"cm_dummy"}, nullptr, 0, 0, WS_CHILD, {{1119, L"Static", 0, 0, 0, 0, 0, 0, nullptr}}},
  };
  // A missing template ends the whole test at the ASSERT, so the rows after it go unchecked in
  // that run.
  for (const Template& t : templates) {
    for (const wchar_t* name : t.names) {
      SCOPED_TRACE(Narrow(name));
      ovtest::DialogResource d = ovtest::ReadDialogResource(module_, name);
      ASSERT_TRUE(d.found);
      if (t.caption) {
        EXPECT_EQ(d.caption, t.caption);
      }
      if (t.cx) {
        EXPECT_EQ(d.cx, t.cx);
      }
      if (t.cy) {
        EXPECT_EQ(d.cy, t.cy);
      }
      // Extra style bits in the template pass; a missing one fails.
      EXPECT_EQ(d.style & t.frameStyle, t.frameStyle);
      ovtest::ExpectControls(d, t.controls);
    }
  }
  // The empty child template is covered by its one static control.
  ovtest::DialogResource dummy = ovtest::ReadDialogResource(module_, L"cm_dummy");
  // Has to be fatal, since the lines below index the first control.
  ASSERT_EQ(dummy.controls.size(), 1u);
  EXPECT_EQ(dummy.controls[0].cx, dummy.cx);
  EXPECT_EQ(dummy.controls[0].cy, dummy.cy);
}

}  // namespace

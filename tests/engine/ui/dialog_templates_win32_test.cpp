// The library's question, file-name and progress dialogs as their templates
// stand in ovlzh32.dll: frame size, and each control's id, kind, place and
// built-in text. The texts set at run time are checked by the dialog tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dialog_resource.h"

namespace {

// Masks for the part of a style word that holds a control's kind. Button kinds are numbers, not
// flags: BS_AUTORADIOBUTTON is 9 and BS_DEFPUSHBUTTON is 1, so testing bit 1 alone would take a
// radio button for a default push button. SS_LEFT is 0 and can be told only by masking the whole
// field.
constexpr DWORD kButtonType = 0x0F, kStaticType = SS_TYPEMASK;

// One expected template. Positions and sizes are in dialog units, as a template stores them, so
// they do not change with font or screen resolution.
struct Frame {
  const wchar_t* name;
  short x, y, cx, cy;
  std::vector<ovtest::ExpectedControl> controls;
};

TEST(LibraryTemplates, FramesAndControlsStandAsTheLibraryShowsThem) {
  // Mapped as data, the library's resources can be read without its entry point running.
  HMODULE module = LoadLibraryExW(L"ovlzh32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Stops here on failure, because Win32 resource lookups take a null module to mean the test
  // executable itself.
  ASSERT_NE(module, nullptr);
  const Frame frames[] = {
      {L"OvLzh32OWDlg",
       0,
       0,
       220,
       121,
       {{11, L"Static", 10, 5, 200, 40, kStaticType | SS_NOPREFIX, SS_LEFT | SS_NOPREFIX, nullptr},
        {20, L"Button", 10, 50, 200, 41, kButtonType, BS_GROUPBOX, L"&Process"},
        {21, L"Button", 15, 62, 12, 12, kButtonType, BS_AUTORADIOBUTTON, nullptr},
        {22, L"Button", 15, 75, 12, 12, kButtonType, BS_AUTORADIOBUTTON, nullptr},
        {23, L"Button", 110, 62, 12, 12, kButtonType, BS_AUTORADIOBUTTON, nullptr},
        {24, L"Button", 110, 75, 12, 12, kButtonType, BS_AUTORADIOBUTTON, nullptr},
        {1, L"Button", 30, 96, 65, 15, kButtonType, BS_DEFPUSHBUTTON, L"&Ok"},
        {2, L"Button", 125, 96, 65, 15, kButtonType, BS_PUSHBUTTON, L"&Cancel"}}},
      {L"GetFNameDlg32",
       0,
       0,
       160,
       55,
       {{102, L"Static", 5, 3, 150, 8, kStaticType, SS_LEFT, nullptr},
        {103, L"Static", 5, 13, 150, 8, kStaticType, SS_LEFT, L"Input file &Name"},
        {101, L"Edit", 5, 24, 150, 12, ES_AUTOHSCROLL | ES_MULTILINE, ES_AUTOHSCROLL, nullptr},
        {1, L"Button", 19, 38, 50, 14, kButtonType, BS_DEFPUSHBUTTON, L"&Ok"},
        {2, L"Button", 89, 38, 50, 14, kButtonType, BS_PUSHBUTTON, L"&Cancel"}}},
      // The bar (608) is made when the dialog opens, not by the template.
      {L"OvLzh32Dlg3",
       15,
       15,
       190,
       82,
       {{601, L"Static", 5, 5, 60, 8, kStaticType, SS_LEFT, nullptr},
        {603, L"Static", 68, 5, 117, 8, SS_NOPREFIX, SS_NOPREFIX, nullptr},
        {602, L"Static", 5, 16, 60, 8, kStaticType, SS_LEFT, nullptr},
        {604, L"Static", 68, 16, 117, 8, SS_NOPREFIX, SS_NOPREFIX, nullptr},
        {609, L"Static", 5, 27, 60, 8, kStaticType, SS_LEFT, nullptr},
        {610, L"Static", 68, 27, 117, 8, SS_NOPREFIX, SS_NOPREFIX, nullptr},
        {605, L"Static", 5, 38, 60, 8, kStaticType, SS_LEFT, nullptr},
        {606, L"Static", 68, 38, 50, 8, kStaticType, SS_RIGHT, nullptr},
        {611, L"Static", 128, 38, 57, 8, kStaticType, SS_LEFTNOWORDWRAP, nullptr},
        {1, L"Button", 68, 64, 54, 13, kButtonType, BS_DEFPUSHBUTTON, nullptr}}},
  };
  for (const Frame& f : frames) {
    // Names the template in each failure of this pass. Copying wide characters one by one into a
    // narrow string works because the names are plain ASCII.
    SCOPED_TRACE(std::string(f.name, f.name + wcslen(f.name)));
    ovtest::DialogResource d = ovtest::ReadDialogResource(module, f.name);
    // A missing template ends the test, since there would be nothing to compare; the checks below
    // carry on after a mismatch, so one run reports every difference in a frame.
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.x, f.x);
    EXPECT_EQ(d.y, f.y);
    EXPECT_EQ(d.cx, f.cx);
    EXPECT_EQ(d.cy, f.cy);
    EXPECT_TRUE(d.style & WS_CAPTION);
    ovtest::ExpectControls(d, f.controls);
  }
  // Released only after the loop, as each pass reads from the mapped module.
  FreeLibrary(module);
}

}  // namespace

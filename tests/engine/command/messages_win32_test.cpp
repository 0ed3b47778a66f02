// The engine's texts seen from a client: language exports, registry
// overrides and the error report's message box.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_dll.h"

namespace {

typedef BOOL(WINAPI* LangFn)();
typedef BOOL(WINAPI* LangIdFn)(WORD);

const wchar_t kStringKey[] = L"Software\\DodavudaDur\\OVLZH32\\String";

// The subkey is the language id as four upper-case hex digits, so 0x0409 gives a path ending in
// \0409.
std::wstring lang_key(WORD lang) {
  wchar_t hex[8];
  swprintf(hex, 8, L"%04X", lang);
  return std::wstring(kStringKey) + L"\\" + hex;
}

// The value name is the message number in decimal. A failed assertion in here leaves only this
// helper; the calling test runs on.
void SetText(HKEY root, WORD lang, const wchar_t* number, const std::wstring& text) {
  HKEY key = nullptr;
  // Volatile: the test's current-user hive is a volatile key.
  ASSERT_EQ(RegCreateKeyExW(root, lang_key(lang).c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminating NUL: the 10 characters of "User text." are
  // stored as 22 bytes.
  RegSetValueExW(key, number, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Removes the texts of every language at once. The result is ignored because the key often doesn't
// exist yet.
void DropTexts(HKEY root) { RegDeleteTreeW(root, kStringKey); }

// Answers the engine's message box and keeps what it showed.
struct SeenBox {
  std::wstring caption, text;
  int count = 0;
  LangFn languageExport = nullptr;  // called while the box is up
  // Starts as -1, neither TRUE nor FALSE, so a check for FALSE also fails if the export was never
  // called.
  BOOL languageResult = -1;
};
// Global because a hook procedure gets no context argument through which a test could pass its own
// object.
SeenBox g_seen;
HHOOK g_hook = nullptr;


// A static control without text, such as one holding the icon, is skipped so it can't overwrite
// the message. Returning TRUE keeps the enumeration going.
BOOL CALLBACK ReadStatic(HWND child, LPARAM) {
  wchar_t cls[32] = L"", text[1024] = L"";
  GetClassNameW(child, cls, 32);
  GetWindowTextW(child, text, 1024);
  if (_wcsicmp(cls, L"Static") == 0 && text[0]) g_seen.text = text;
  return TRUE;
}

// The box's texts are in place once its WM_INITDIALOG has been handled.
LRESULT CALLBACK AnswerBox(int code, WPARAM wp, LPARAM lp) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    wchar_t cls[32] = L"", caption[512] = L"";
    GetClassNameW(call->hwnd, cls, 32);
    // #32770 is the window class of system dialogs; other windows that get the message are left
    // alone.
    if (wcscmp(cls, L"#32770") == 0) {
      GetWindowTextW(call->hwnd, caption, 512);
      g_seen.caption = caption;
      ++g_seen.count;
      EnumChildWindows(call->hwnd, ReadStatic, 0);
      // Runs while the engine is still waiting for the box, so the export meets a command in
      // progress.
      if (g_seen.languageExport) g_seen.languageResult = g_seen.languageExport();
      // Posted, not sent: the button press is handled once this hook has returned and the dialog's
      // own message loop runs.
      PostMessageW(call->hwnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

// A command line without an archive name: error 0x8019, reported with its
// text. The box is answered whether or not the call shows one.
struct Outcome {
  int rc;
  std::wstring log;
};
// The hook covers the calling thread only, so the box must appear on it. The state is cleared
// first, so g_seen describes this call alone, and RunW returns only after the box has been
// answered.
Outcome RunWithoutArchive(ovtest::EngineDll& dll, LangFn whileBoxOpen = nullptr) {
  g_seen = SeenBox{};
  g_seen.languageExport = whileBoxOpen;
  g_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, AnswerBox, nullptr, GetCurrentThreadId());
  Outcome o;
  o.rc = dll.RunW(L"l", &o.log);
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  return o;
}

class EngineTexts : public testing::Test {
 protected:
  // Runs before the test body creates its EngineDll, which matters because the library already
  // reads overrides while loading.
  void SetUp() override { DropTexts(HKEY_CURRENT_USER); }
  void TearDown() override {
    DropTexts(HKEY_CURRENT_USER);
    DropTexts(HKEY_LOCAL_MACHINE);
  }
};

TEST_F(EngineTexts, LanguageExportsResolveAndSucceed) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  for (const char* name : {"SetLangueJapanese", "OvLzhSetLangueJapanese", "SetLangueEnglish", "OvLzhSetLangueEnglish"}) {
    auto f = dll.fn<LangFn>(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_TRUE(f()) << name;
  }
  for (const char* name : {"SetLangueSpecified", "OvLzhSetLangueSpecified"}) {
    auto f = dll.fn<LangIdFn>(name);
    ASSERT_NE(f, nullptr) << name;
    // Languages without built-in texts, and 0, are accepted and don't fail.
    EXPECT_TRUE(f(0x0407)) << name;
    EXPECT_TRUE(f(0)) << name;
  }
  // The export carries the plain name only, without the stdcall decoration.
  EXPECT_EQ(dll.proc("SetLangueSpecified@4"), nullptr);
}

TEST_F(EngineTexts, LanguageExportClearsTheLastError) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  // Puts a real error in place first; otherwise the zeros checked below would prove nothing.
  ASSERT_EQ(RunWithoutArchive(dll).rc, 0x8019);
  DWORD sys = 0;
  ASSERT_EQ(dll.LastError(&sys), 0x8019);
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  EXPECT_EQ(dll.LastError(&sys), 0);
  EXPECT_EQ(sys, 0u);
}

TEST_F(EngineTexts, JapaneseAndEnglishErrorTexts) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  ASSERT_TRUE(dll.fn<LangFn>("OvLzhSetLangueJapanese")());
  Outcome ja = RunWithoutArchive(dll);
  EXPECT_NE(ja.log.find(L"LZH 書庫を指定してください"), std::wstring::npos) << ovtest::Utf8(ja.log);
  ASSERT_TRUE(dll.fn<LangFn>("OvLzhSetLangueEnglish")());
  Outcome en = RunWithoutArchive(dll);
  EXPECT_NE(en.log.find(L"\r\nMust specify a LZH archive. (on "), std::wstring::npos) << ovtest::Utf8(en.log);
}

TEST_F(EngineTexts, RegistryOverrideAppliesAfterTheNextLanguageChange) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  SetText(HKEY_CURRENT_USER, 0x0409, L"9021", L"No archive named.");
  EXPECT_EQ(RunWithoutArchive(dll).log.find(L"No archive named."), std::wstring::npos)
      << "texts are loaded only on a language change";

  // The detour through Japanese is needed: choosing the language already in use loads nothing.
  // 9021 is the number behind error 0x8019.
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueJapanese")());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  Outcome o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"\r\nNo archive named. (on "), std::wstring::npos) << ovtest::Utf8(o.log);

  // An empty value leaves the built-in text.
  SetText(HKEY_CURRENT_USER, 0x0409, L"9021", L"");
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueJapanese")());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"Must specify a LZH archive."), std::wstring::npos) << ovtest::Utf8(o.log);
}

TEST_F(EngineTexts, LocalMachineOverrideWhenTheUserHasNone) {
  // Declared before the library, so it is in place when the library loads and is destroyed after
  // it.
  ovtest::ScopedMachineHive machine;
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  SetText(HKEY_LOCAL_MACHINE, 0x0409, L"9021", L"Machine text.");
  // An empty user value counts as none, so the search goes on to the machine's text instead of
  // stopping here.
  SetText(HKEY_CURRENT_USER, 0x0409, L"9021", L"");
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueJapanese")());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  Outcome o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"Machine text."), std::wstring::npos) << ovtest::Utf8(o.log);

  // With both texts present, the user's wins over the machine's.
  SetText(HKEY_CURRENT_USER, 0x0409, L"9021", L"User text.");
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueJapanese")());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"User text."), std::wstring::npos) << ovtest::Utf8(o.log);
}

TEST_F(EngineTexts, UnnamedLanguageUsesTheUsersDefault) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  const WORD user = GetUserDefaultLangID();
  // The low ten bits are the primary language, so 0x0411 and every other Japanese variant give
  // 0x11.
  if ((user & 0x3FF) == 0x11) GTEST_SKIP() << "the user's language is Japanese";
  // Both keys are filled so the log shows which one was read. If the user's language is itself
  // 0x0407, the second call overwrites the first and the expectation still holds.
  SetText(HKEY_CURRENT_USER, 0x0407, L"9021", L"German key.");
  SetText(HKEY_CURRENT_USER, user, L"9021", L"User's key.");
  ASSERT_TRUE(dll.fn<LangIdFn>("SetLangueSpecified")(0x0407));
  Outcome o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"User's key."), std::wstring::npos) << ovtest::Utf8(o.log);
}

TEST_F(EngineTexts, OverrideIsReadWhenTheLibraryIsLoaded) {
  const WORD user = GetUserDefaultLangID();
  const WORD lang = (user & 0x3FF) == 0x11 ? 0x0411 : 0x0409;
  // Must be written before the library is loaded; no language export is called afterwards, so
  // loading is the only chance to pick it up.
  SetText(HKEY_CURRENT_USER, lang, L"9021", L"Loaded with the library.");
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  Outcome o = RunWithoutArchive(dll);
  EXPECT_NE(o.log.find(L"Loaded with the library."), std::wstring::npos) << ovtest::Utf8(o.log);
}

TEST_F(EngineTexts, ErrorReportShowsATaskModalBox) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  ASSERT_TRUE(dll.fn<LangFn>("SetLangueEnglish")());
  // The export handed over would switch to Japanese while the box is open; the English log line
  // below shows that it had no effect.
  Outcome o = RunWithoutArchive(dll, dll.fn<LangFn>("SetLangueJapanese"));
  EXPECT_EQ(o.rc, 0x8019);
  ASSERT_EQ(g_seen.count, 1);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(g_seen.caption.rfind(L"OVLZH32 Error report (on ", 0), 0u) << ovtest::Utf8(g_seen.caption);
  EXPECT_EQ(g_seen.caption.back(), L')');
  EXPECT_EQ(g_seen.text, L"Must specify a LZH archive.");
  EXPECT_NE(o.log.find(L"Must specify a LZH archive."), std::wstring::npos)
      << "the box is followed by the log line, in the language of the call";
  EXPECT_FALSE(g_seen.languageResult) << "the language cannot change while a command runs";
  // The same export succeeds once the command has ended, so the refusal came from the running
  // command.
  EXPECT_TRUE(dll.fn<LangFn>("SetLangueJapanese")());
}

}  // namespace

// Viewing members: each sample text decoded with the system's conversions
// and read back from the "File view" dialog, the view of a member through
// OVLZH32's memory extraction, and the instance work directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/drivers/library_binding.h"
#include "frontend/ops/member_text.h"
#include "frontend/ops/result_text.h"
#include "frontend/ops/work_directory.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/settings.h"
#include "support/dialog_script.h"

namespace orvel {
namespace {

template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// The text and title the "File view" dialog shows for the member bytes.
struct Shown {
  std::wstring title, text;
};
Shown ViewInDialog(const std::string& bytes) {
  const ResultText r = PrepareResultText(DecodeMemberText(bytes, SystemCodePageConverter()), 65500, 0);
  Shown shown;
  ovtest::DialogScript s;
  s.current = CurrentLogDialog;
  s.closeCommand = IDOK;
  s.steps = {[&](HWND d) {
    wchar_t title[80];
    GetWindowTextW(d, title, 80);
    shown.title = title;
    const int n = GetWindowTextLengthW(GetDlgItem(d, kLogTextId));
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    GetDlgItemTextW(d, kLogTextId, t.data(), n + 1);
    t.resize(static_cast<size_t>(n));
    shown.text = t;
  }};
  ovtest::RunDialogScript(s, [&] { ShowLogDialog(nullptr, L'p', r.text, r.continued, 65500); });
  return shown;
}

class MemberView : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = systemConditions().conversionCodePage; }
  void TearDown() override { systemConditions().conversionCodePage = saved_; }
  UINT saved_ = 0;
};

TEST_F(MemberView, SampleTextsReadBackFromTheFileViewDialog) {
  // A Japanese system: Shift_JIS is its code page.
  systemConditions().conversionCodePage = 932;
  const std::wstring nihongo = L"\u65E5\u672C\u8A9E";
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring shown;
  } cases[] = {
      {"UTF-8 with mark", Bytes("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nline 2\n"),
       nihongo + L"\r\nline 2\r\n"},
      {"UTF-8 without mark", Bytes("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), L"caf\u00E9 " + nihongo},
      {"UTF-16 LE", Bytes("\xFF\xFE\xE5\x65\x2C\x67\x9E\x8A\r\0\n\0x\0"), nihongo + L"\r\nx"},
      {"UTF-16 BE", Bytes("\xFE\xFF\x65\xE5\x67\x2C\x8A\x9E\0\r\0\n\0x"), nihongo + L"\r\nx"},
      {"Shift_JIS", Bytes("\x93\xFA\x96\x7B\x8C\xEA\r\nSJIS"), nihongo + L"\r\nSJIS"},
      {"ISO-2022-JP", Bytes("\x1B$B\x46\x7C\x4B\x5C\x38\x6C\x1B(B\r\nJIS"), nihongo + L"\r\nJIS"},
      // A binary member shows what the text box takes: up to its first zero.
      {"binary", Bytes("BIN\x01\x02\x03\0\x80\xFF rest"), L"BIN\x01\x02\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown s = ViewInDialog(c.bytes);
    EXPECT_EQ(s.title, L"File view");
    EXPECT_EQ(s.text, c.shown);
  }
}

TEST_F(MemberView, WorkDirectoryIsNewPerInstanceAndGoneAfterTheRun) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base = std::wstring(temp) + L"ov-work-test-" + std::to_wstring(GetCurrentProcessId());
  ResetSettings(settings());
  lstrcpynW(settings().workDir, (base + L"\\deeper").c_str(), static_cast<int>(kPathSettingChars));
  // The first name is taken: the next one is used.
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW((base + L"\\deeper").c_str(), nullptr);
  CreateDirectoryW((base + L"\\deeper\\ORVL000_").c_str(), nullptr);
  ASSERT_TRUE(CreateWorkDirectory());
  const std::wstring dir = WorkDirectory();
  EXPECT_EQ(dir, base + L"\\deeper\\ORVL001_\\");
  EXPECT_EQ(std::wstring(settings().workDir), dir);
  // Something inside, read-only, and a folder.
  CreateDirectoryW((dir + L"sub").c_str(), nullptr);
  for (const std::wstring& f : {dir + L"OVR1.tmp", dir + L"sub\\member.txt"}) {
    HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  RemoveWorkDirectory();
  EXPECT_EQ(GetFileAttributesW(dir.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((base + L"\\deeper\\ORVL000_").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(WorkDirectory().empty());
  RemoveDirectoryW((base + L"\\deeper\\ORVL000_").c_str());
  RemoveDirectoryW((base + L"\\deeper").c_str());
  RemoveDirectoryW(base.c_str());
  ResetSettings(settings());
}

}  // namespace
}  // namespace orvel

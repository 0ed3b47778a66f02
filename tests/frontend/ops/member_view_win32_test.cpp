// Viewing members: each sample text decoded with the system's conversions
// and read back from the "File view" dialog; a member viewed through each way
// a library offers (memory extraction, print command, a file read back) on
// OVLZH32 and on a fake library; and the instance work directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_fixture.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/member_view.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/member_text.h"
#include "frontend/ops/result_text.h"
#include "frontend/ops/work_directory.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/settings.h"
#include "support/dialog_script.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

// N counts the literal's closing zero, so N - 1 drops that one byte while zeros inside the text
// stay. Building from a plain const char pointer would stop at the first inner zero and cut the
// UTF-16 and binary samples short.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// The text and title the "File view" dialog shows for the member bytes.
struct Shown {
  std::wstring title, text;
};
// Takes the bytes through decoding, preparation and the real dialog. The script's step runs while
// the dialog is open and copies title and text into shown, which must therefore outlive
// RunDialogScript.
Shown ViewInDialog(const std::string& bytes) {
  // The limit 65500 is passed here and again to ShowLogDialog below; keep the two equal.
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
    // The reported length leaves out the closing zero, so the buffer gets one more character, and
    // the resize below takes it off again. Otherwise the comparison would fail on a trailing zero.
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    GetDlgItemTextW(d, kLogTextId, t.data(), n + 1);
    t.resize(static_cast<size_t>(n));
    shown.text = t;
  }};
  ovtest::RunDialogScript(s, [&] { ShowLogDialog(nullptr, L'p', r.text, r.continued, 65500); });
  return shown;
}

// The code page lives in shared state that outlasts a test, so it is saved before and put back
// after each one.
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
  // The expected text shows what decoding removes and changes: byte order marks and escape
  // sequences are gone, and a lone line feed comes back as a carriage return and line feed.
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
      // A binary member shows to its end: its zeros as blanks.
      {"binary", Bytes("BIN\x01\x02\x03\0\x7F\0 rest"), L"BIN\x01\x02\x03 \x7F  rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown s = ViewInDialog(c.bytes);
    EXPECT_EQ(s.title, L"File view");
    EXPECT_EQ(s.text, c.shown);
  }
}

// Checks that a taken name is skipped, that the chosen path is written back to the settings, and
// that removal takes the instance's own folder with its contents but leaves its neighbour.
TEST_F(MemberView, WorkDirectoryIsNewPerInstanceAndGoneAfterTheRun) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps two test runs at the same time out of each other's folders.
  const std::wstring base = std::wstring(temp) + L"ov-work-test-" + std::to_wstring(GetCurrentProcessId());
  ResetSettings(settings());
  lstrcpynW(settings().workDir, (base + L"\\deeper").c_str(), static_cast<int>(kPathSettingChars));
  // The first name is taken: the next one is used.
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW((base + L"\\deeper").c_str(), nullptr);
  CreateDirectoryW((base + L"\\deeper\\ORVL000_").c_str(), nullptr);
  ASSERT_TRUE(CreateWorkDirectory());
  // Kept as a copy, because WorkDirectory() is empty after the removal while the path is still
  // needed to check the disk.
  const std::wstring dir = WorkDirectory();
  EXPECT_EQ(dir, base + L"\\deeper\\ORVL001_\\");
  EXPECT_EQ(std::wstring(settings().workDir), dir);
  // Something inside, read-only, and a folder.
  CreateDirectoryW((dir + L"sub").c_str(), nullptr);
  // Windows refuses to delete a read-only file, so the removal has to clear that attribute first,
  // also one level down in sub.
  for (const std::wstring& f : {dir + L"OVR1.tmp", dir + L"sub\\member.txt"}) {
    HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  RemoveWorkDirectory();
  EXPECT_EQ(GetFileAttributesW(dir.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((base + L"\\deeper\\ORVL000_").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(WorkDirectory().empty());
  // RemoveDirectoryW takes empty folders only, so these go from the innermost outwards.
  RemoveDirectoryW((base + L"\\deeper\\ORVL000_").c_str());
  RemoveDirectoryW((base + L"\\deeper").c_str());
  RemoveDirectoryW(base.c_str());
  ResetSettings(settings());
}

// Files below a folder, with their paths relative to it.
void CollectFiles(const std::wstring& dir, const std::wstring& prefix, std::vector<std::wstring>* out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    // Following these two entries would send the recursion back into the same folders. In a do
    // loop, continue still evaluates the condition, so the search moves on to the next entry.
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectFiles(dir + L"\\" + name, prefix + name + L"\\", out);
    else
      out->push_back(prefix + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

class ViewPaths : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    // CreateDirectoryW makes one level at a time, so src has to come before src\docs.
    for (const wchar_t* d : {L"src", L"src\\docs", L"work"}) CreateDirectoryW(dir_.file(d).c_str(), nullptr);
    dir_.write(L"src\\docs\\a.txt", "first line\r\n");
    dir_.write(L"src\\bin.dat", Bytes("BIN\x01\0\x7F\0 rest"));
    archive_ = dir_.file(L"arc.lzh");
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"OV_FAKE_CAB32_MEMBER", nullptr);
    DriverLayerTest::TearDown();
  }
  OperationState View(const std::wstring& member) {
    OperationState s;
    s.code = L'p';
    s.archivePath = archive_;
    s.members = {member};
    // The sample archive has two members and one is viewed, so the request stands for a part of
    // the list.
    s.listLineCount = 2;
    s.snapshot = TakeSnapshot(settings());
    // The folder is set in the snapshot alone; the settings keep their own value.
    s.snapshot.workDir = dir_.file(L"work") + L"\\";
    s.snapshot.overWriteMode = false;
    return s;
  }
  // What is left in the work directory.
  std::vector<std::wstring> WorkFiles() {
    std::vector<std::wstring> files;
    CollectFiles(dir_.file(L"work"), L"", &files);
    return files;
  }
  ovtest::TempDir dir_;
  std::wstring archive_;
};

TEST_F(ViewPaths, Ovlzh32ThroughMemoryPrintAndAFileReadBack) {
  ovtest::MessageBoxCatcher catcher;
  {
    // The engine object is confined to this block, so it is gone before the drivers are probed.
    ovtest::EngineDll engine;
    ASSERT_EQ(engine.RunW(L"a -gm1 -x1 \"" + archive_ + L"\" \"" + dir_.file(L"src") + L"\\\" docs\\a.txt bin.dat"), 0);
  }
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ArchiverDriver& d = *driverState().currentDriver;
  ASSERT_STREQ(d.libraryFile, L"ovlzh32.dll");
  // The memory row leaves the print command on as well, so it also shows that memory extraction is
  // preferred when a library offers both.
  struct Way {
    const char* name;
    bool extractMem, print;
    const wchar_t* commandStart;
  } ways[] = {{"memory", true, true, L"-"}, {"print", false, true, L"p "}, {"file", false, false, L"e "}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    // The flags of the one real library are overwritten, which sends the same archive and members
    // down each way in turn.
    d.hasExtractMem = w.extractMem;
    d.hasPrintCommand = w.print;
    for (const auto& [member, text] : {std::pair<std::wstring, std::wstring>{L"docs/a.txt", L"first line\r\n"},
                                        {L"bin.dat", L"BIN\x01 \x7F  rest"}}) {
      OperationOutcome o;
      EXPECT_TRUE(ExecuteOperation(nullptr, RequestFromState(View(member), true), false, &o)) << o.result;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the line begins with this text.
      EXPECT_EQ(o.commandLine.rfind(w.commandStart, 0), 0u) << ovtest::Utf8(o.commandLine);
      // The print command's answer is the library's text: it ends at a zero and may add a line end.
      if (w.print && !w.extractMem)
        EXPECT_EQ(o.output.rfind(text.substr(0, 4), 0), 0u) << ovtest::Utf8(o.output);
      else
        EXPECT_EQ(o.output, text) << ovtest::Utf8(o.commandLine);
      // The file way extracts into a folder of its own and takes everything away again.
      const bool viaFolder = o.commandLine.find(L"\\work\\arc\\OVV000\\\"") != std::wstring::npos;
      EXPECT_EQ(viaFolder, !w.extractMem && !w.print) << ovtest::Utf8(o.commandLine);
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(WorkFiles().empty()) << ovtest::Utf8(WorkFiles().front());
    }
  }
  EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(ViewPaths, FakeLibrariesWithoutMemoryExtraction) {
  ovtest::MessageBoxCatcher catcher;
  // UTF-8 with its mark: decoded as a member's text, not as the system's code page.
  const std::string utf8 = Bytes("\xEF\xBB\xBF" "caf\xC3\xA9\r\n");
  // The same file serves both halves: as the member cab32.dll extracts and as the output
  // unarj32j.dll prints.
  dir_.write(L"member.txt", utf8);

  // cab32.dll has no print command: the member is extracted and read back.
  UseScenario(L"mixed");
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_TRUE(SelectDriver(kSlotCab));
  // Guards the premise: with a driver that can print or extract to memory, the checks below would
  // test another way.
  ASSERT_TRUE(ViewReadsBackFromFile(*driverState().currentDriver));
  SetEnvironmentVariableW(L"OV_FAKE_CAB32_MEMBER", dir_.file(L"member.txt").c_str());
  archive_ = dir_.file(L"arc.cab");
  OperationOutcome o;
  EXPECT_TRUE(ExecuteOperation(nullptr, RequestFromState(View(L"dir/member.txt"), true), false, &o));
  const std::wstring work = dir_.file(L"work") + L"\\";
  // The cast passes through a plain function pointer because compilers may warn when
  // GetProcAddress's result is turned directly into another signature. GetModuleHandleW finds the
  // library already loaded and adds no reference to it.
  auto lastCommand = reinterpret_cast<const char*(WINAPI*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"cab32.dll"), "FakeLastCommand")));
  ASSERT_TRUE(lastCommand);
  // Copied into a string at once, since the text belongs to the library, which is unloaded further
  // down.
  const std::string received = lastCommand();
  EXPECT_EQ(received, ovtest::Utf8(o.commandLine));
  // The comparison ends at OVR because the rest of the response file's name is not fixed. The
  // folder arc comes from the archive arc.cab.
  const std::string head = "-x -j -i \"" + ovtest::Utf8(archive_) + "\" \"" + ovtest::Utf8(work) +
                           "arc\\OVV000\\\" \"@" + ovtest::Utf8(work) + "OVR";
  EXPECT_EQ(received.substr(0, head.size()), head) << received;
  EXPECT_EQ(o.output, L"caf\u00e9\r\n");
  EXPECT_TRUE(WorkFiles().empty()) << ovtest::Utf8(WorkFiles().front());
  // From here on lastCommand points into an unloaded library and must not be called.
  UnloadAllLibraries();

  // unarj32j.dll before 0.64 prints the member through its narrow entry.
  UseScenario(L"arj");
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_TRUE(SelectDriver(kSlotArj));
  const ArchiverDriver& d = *driverState().currentDriver;
  ASSERT_TRUE(d.hasPrintCommand && !d.hasExtractMem && !d.useWideApi);
  SetEnvironmentVariableW(L"OV_FAKE_UNARJ32J_OUTPUT", dir_.file(L"member.txt").c_str());
  archive_ = dir_.file(L"arc.arj");
  EXPECT_TRUE(ExecuteOperation(nullptr, RequestFromState(View(L"dir/member.txt"), true), false, &o));
  // Cleared here because TearDown resets only the cab32 variable.
  SetEnvironmentVariableW(L"OV_FAKE_UNARJ32J_OUTPUT", nullptr);
  EXPECT_EQ(o.commandLine.rfind(L"p ", 0), 0u) << ovtest::Utf8(o.commandLine);
  EXPECT_EQ(o.commandLine.find(L"OVV"), std::wstring::npos);
  EXPECT_EQ(o.output, L"caf\u00e9\r\n");
  EXPECT_TRUE(catcher.boxes.empty());
}

}  // namespace
}  // namespace orvel

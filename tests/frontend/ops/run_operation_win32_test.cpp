// The executor against real libraries: OVLZH32 creates, tests, extracts and
// deletes through the command lines the builder makes (files checked on
// disk), and the fake unlha32.dll shows what a library receives.
#include <windows.h>

#include <gtest/gtest.h>

#include "frontend/drivers/driver_choice.h"
#include "frontend/ops/run_operation.h"
#include "frontend/drivers/driver_fixture.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

using ovtest::MessageBoxCatcher;

// True for files and folders alike.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Files left in the work directory (response files must not stay).
int FilesIn(const std::wstring& dir) {
  // The search also returns "." and "..", which the directory test leaves out of the count.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  // FindFirstFileW has already delivered the first entry, so it is counted before the next one is
  // asked for.
  do
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return n;
}

// Gives each test its own tree with sources, a work folder and an output folder. archive_ is just
// a path until CreateArchive or the test itself puts a file there.
class RunOperation : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    root_ = dir_.path();
    // CreateDirectoryW makes one level at a time, so "\\src" has to come before "\\src\\sub".
    for (const wchar_t* sub : {L"\\src", L"\\src\\sub", L"\\work", L"\\out"})
      CreateDirectoryW((root_ + sub).c_str(), nullptr);
    dir_.write(L"src\\a.txt", "alpha\r\n");
    dir_.write(L"src\\sub\\b.txt", std::string(5000, 'b'));
    archive_ = root_ + L"\\arc.lzh";
  }

  OperationState State(wchar_t code) {
    OperationState s;
    s.code = code;
    s.archivePath = archive_;
    // The changes below go to a copy of the settings, so the stored ones stay as they are.
    s.snapshot = TakeSnapshot(settings());
    // Response files go to a folder of the test's own, where FilesIn can count what is left.
    s.snapshot.workDir = root_ + L"\\work";
    s.snapshot.overWriteMode = false;  // no questions from the library
    s.listLineCount = 2;
    return s;
  }
  // The program's rules with dialogs (a selection is sent as a list), but no
  // window of the executor's own.
  bool Run(const OperationState& s, OperationOutcome* o) {
    return ExecuteOperation(nullptr, RequestFromState(s, true), false, o);
  }
  // ASSERT macros return from the function they stand in, so this helper has to be void.
  void CreateArchive() {
    OperationState s = State(L'u');
    s.archiveIsEmpty = true;
    s.snapshot.addDirInfo = true;
    // The first line is the base folder with its closing backslash, and the names after it are
    // relative to it. That is why the members later extract as "a.txt" and "sub\\b.txt" without
    // "src".
    s.addLines = {root_ + L"\\src\\", L"a.txt", L"sub\\b.txt"};
    OperationOutcome o;
    ASSERT_TRUE(Run(s, &o)) << o.result << " " << std::string(o.commandLine.begin(), o.commandLine.end());
    ASSERT_TRUE(o.listMode);
    ASSERT_TRUE(Exists(archive_));
  }

  ovtest::TempDir dir_;
  std::wstring root_;
  std::wstring archive_;
};

// The steps build on each other: one archive is created, tested, extracted, viewed, reduced by a
// member and extracted again. Moving a step changes what the later ones find.
TEST_F(RunOperation, Ovlzh32AddsTestsExtractsAndDeletes) {
  MessageBoxCatcher catcher;
  // Probing comes first because it leaves behind the current driver that the next check reads.
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_STREQ(driverState().currentDriver->libraryFile, L"ovlzh32.dll");
  CreateArchive();

  OperationOutcome o;
  EXPECT_TRUE(Run(State(L't'), &o)) << o.result;
  EXPECT_FALSE(o.output.empty());

  // The whole archive with paths.
  OperationState x = State(L'x');
  x.targetDirectory = root_ + L"\\out";
  ASSERT_TRUE(Run(x, &o)) << o.result;
  EXPECT_FALSE(o.listMode);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "alpha\r\n");
  EXPECT_EQ(dir_.read(L"out\\sub\\b.txt"), std::string(5000, 'b'));

  // One selected member travels in a response file, deleted afterwards.
  CreateDirectoryW((root_ + L"\\one").c_str(), nullptr);
  // A new target folder for each extraction, so files from an earlier one cannot satisfy the
  // checks.
  x.targetDirectory = root_ + L"\\one";
  // The member is named with "/", while the extracted path on disk uses "\\".
  x.members = {L"sub/b.txt"};
  ASSERT_TRUE(Run(x, &o)) << o.result;
  EXPECT_TRUE(o.listMode);
  EXPECT_TRUE(Exists(root_ + L"\\one\\sub\\b.txt"));
  EXPECT_FALSE(Exists(root_ + L"\\one\\a.txt"));
  EXPECT_EQ(FilesIn(root_ + L"\\work"), 0);

  // Viewing one member through the memory extraction of the library.
  OperationState p = State(L'p');
  p.members = {L"a.txt"};
  ASSERT_TRUE(Run(p, &o)) << o.result << " " << ovtest::Utf8(o.commandLine);
  // The content comes back in memory, compared here byte for byte with the source file.
  EXPECT_EQ(o.memberBytes, "alpha\r\n");

  // Delete one member, then extract everything again.
  OperationState d = State(L'd');
  d.members = {L"a.txt"};
  ASSERT_TRUE(Run(d, &o)) << o.result;
  CreateDirectoryW((root_ + L"\\after").c_str(), nullptr);
  x.targetDirectory = root_ + L"\\after";
  // Clearing the selection asks for the whole archive again. With "sub/b.txt" still selected, the
  // absence of "a.txt" would not show that it was deleted.
  x.members.clear();
  ASSERT_TRUE(Run(x, &o)) << o.result;
  EXPECT_FALSE(Exists(root_ + L"\\after\\a.txt"));
  EXPECT_TRUE(Exists(root_ + L"\\after\\sub\\b.txt"));
  EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(RunOperation, TheReportOpensWithDialogs) {
  MessageBoxCatcher catcher;
  RegisterArchiveOperation();
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  EXPECT_EQ(driverState().currentDriver->runOperation, &RunArchiveOperation);
  CreateArchive();
  // RunArchiveOperation receives just a window, so the operation reaches it through this shared
  // state.
  operationState() = State(L't');
  // The hooks are lambdas without captures, so what they record has to be static.
  static int reloads = 0;
  static std::wstring status;
  operationHooks() = {[](const wchar_t* t) { status = t; }, [] { ++reloads; }};
  // An owner window that is never shown; it lacks WS_VISIBLE.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RunArchiveOperation(owner));
  DestroyWindow(owner);
  // State and hooks are reset before the checks, because a failed ASSERT leaves the test at once
  // and would pass them on to the next one.
  operationState() = OperationState{};
  operationHooks() = {nullptr, nullptr};
  EXPECT_EQ(status, L"Processing...");
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Processing report");
}

TEST_F(RunOperation, LibraryErrorsComeBackWithTheReturnCodeLine) {
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  OperationState x = State(L'x');
  x.archivePath = root_ + L"\\missing.lzh";
  x.targetDirectory = root_ + L"\\out";
  x.extraSwitches = L"-gm1";
  OperationOutcome o;
  EXPECT_FALSE(Run(x, &o));
  // ran tells a library that was called and failed from a run refused beforehand.
  ASSERT_TRUE(o.ran);
  EXPECT_GE(o.result, 0x8000);
  wchar_t line[40];
  // Built from the actual result, so the test does not depend on which error code the library
  // picks.
  swprintf(line, 40, L"## DLL return code [%04X]", o.result);
  EXPECT_NE(o.shown.text.find(line), std::wstring::npos);
  EXPECT_EQ(FilesIn(root_ + L"\\work"), 0);
}

TEST_F(RunOperation, RefusalsAndInvalidDirectoriesDoNotCallTheLibrary) {
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  CreateArchive();
  OperationOutcome o;
  OperationState s = State(L's');  // the own library makes no self-extracting archives
  EXPECT_FALSE(Run(s, &o));
  EXPECT_FALSE(o.ran);
  OperationState x = State(L'x');
  x.targetDirectory = root_ + L"\\...\\x";
  EXPECT_FALSE(Run(x, &o));
  EXPECT_FALSE(o.ran);
  // With dialogs the directory is reported.
  ExecuteOperation(nullptr, RequestFromState(x, true), true, &o);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Invalid directory warning");
  EXPECT_EQ(catcher.boxes[0].text, L"The specified directory is invalid.");
  // Deleting asks first; "No" (the catcher's choice below) leaves the archive alone.
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDNO); };
  OperationState d = State(L'd');
  d.members = {L"a.txt"};
  EXPECT_FALSE(ExecuteOperation(nullptr, RequestFromState(d, true), true, &o));
  EXPECT_FALSE(o.ran);
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(catcher.boxes[1].caption, L"Deleting comfirmation");
  EXPECT_EQ(catcher.boxes[1].text, L"Delete files?");
}

TEST_F(RunOperation, FailedCreationLeavesNoEmptyArchive) {
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  // An empty file stands at the archive path, which is the state archiveIsEmpty describes. It has
  // to be gone once the creation has failed.
  dir_.write(L"arc.lzh", "");
  OperationState s = State(L'u');
  s.archiveIsEmpty = true;
  // The named file is not in the source folder, so the library has nothing to add.
  s.addLines = {root_ + L"\\src\\", L"no-such-file.txt"};
  s.extraSwitches = L"-gm1";
  OperationOutcome o;
  EXPECT_FALSE(Run(s, &o));
  EXPECT_TRUE(o.ran);
  EXPECT_FALSE(Exists(archive_)) << o.result;
}

TEST_F(RunOperation, FakeUnlhaReceivesTheLineAndItsResponseFile) {
  // The scenario is chosen before the probe, which then finds the fake unlha32.dll instead of
  // OVLZH32.
  UseScenario(L"lzh");
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_STREQ(driverState().currentDriver->libraryFile, L"unlha32.dll");
  OperationState x = State(L'x');
  x.targetDirectory = root_ + L"\\out";
  x.members = {L"dir/f.txt"};
  OperationOutcome o;
  EXPECT_TRUE(Run(x, &o));
  // GetModuleHandleW does not load anything: it finds the library because the driver already has
  // it loaded.
  auto lastCommand = reinterpret_cast<const char*(WINAPI*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"unlha32.dll"), "FakeLastCommand")));
  auto lastResponse = reinterpret_cast<int(WINAPI*)(char*, int)>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"unlha32.dll"), "FakeLastResponse")));
  ASSERT_TRUE(lastCommand && lastResponse);
  const std::string received = lastCommand();
  const std::string built(o.commandLine.begin(), o.commandLine.end());
  EXPECT_EQ(received, built);
  // rfind with position 0 can match at the start alone, so this tests the beginning of the line.
  EXPECT_EQ(received.rfind("e -jss0 -gt0 ", 0), 0u) << received;
  EXPECT_NE(received.find(" --3 "), std::string::npos);
  char bytes[256];
  // The length is needed because a UTF-16 list contains zero bytes. It has 28 bytes here: 2 for
  // the mark, then 13 characters of 2 bytes each, from the opening quote to the line feed. In both
  // encodings "dir/f.txt" arrives with a backslash.
  const int n = lastResponse(bytes, sizeof bytes);
  const ArchiverDriver& d = *driverState().currentDriver;
  // unlha32.dll in Unicode mode reads UTF-8 lists; otherwise the wide set reads UTF-16.
  if (d.useUtf8)
    EXPECT_EQ(std::string(bytes, n), "\"dir\\f.txt\"\r\n");
  else
    EXPECT_EQ(std::string(bytes, n), std::string("\xFF\xFE\"\0d\0i\0r\0\\\0f\0.\0t\0x\0t\0\"\0\r\0\n\0", 28));
  EXPECT_EQ(FilesIn(root_ + L"\\work"), 0);
}

TEST_F(RunOperation, NarrowLibrariesGetAnAnsiList) {
  UseScenario(L"mixed");
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_TRUE(SelectDriver(kSlotCab));
  ASSERT_EQ(driverState().currentDriver->useWideApi, 0);
  OperationState x = State(L'x');
  x.archivePath = root_ + L"\\a.cab";
  x.targetDirectory = root_ + L"\\out";
  // A name the code page cannot hold would arrive as a "?" pattern: it is left out.
  x.members = {L"dir/\u00e9t\u00e9.txt", L"\u65e5\u672c.txt"};
  x.listLineCount = 5;
  OperationOutcome o;
  EXPECT_TRUE(Run(x, &o));
  auto lastResponse = reinterpret_cast<int(WINAPI*)(char*, int)>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"cab32.dll"), "FakeLastResponse")));
  ASSERT_TRUE(lastResponse);
  char bytes[256];
  const int n = lastResponse(bytes, sizeof bytes);
  // The accented part goes through Narrow because its bytes depend on the code page. One line is
  // all that arrives, as the Japanese name is left out.
  EXPECT_EQ(std::string(bytes, n), "\"dir\\" + ovtest::Narrow(L"\u00e9t\u00e9") + ".txt\"\r\n");
  EXPECT_EQ(FilesIn(root_ + L"\\work"), 0);
  // Nothing left to name: nothing is called.
  x.members = {L"\u65e5\u672c.txt"};
  EXPECT_FALSE(Run(x, &o));
  EXPECT_FALSE(o.ran);
}

// The ISH executor: its own entry without output buffer, one reading call
// with the selected members, one encoding call per file; no result dialog.
TEST_F(RunOperation, IshExecutorSendsOneLinePerCallToItsEntry) {
  UseScenario(L"ish");
  MessageBoxCatcher catcher;
  RegisterArchiveOperation();
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ASSERT_TRUE(SelectDriver(kSlotIsh));
  ASSERT_EQ(driverState().currentDriver->runOperation, &RunIshOperation);
  auto lastCommand = reinterpret_cast<const char*(WINAPI*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ish32.dll"), "FakeLastCommand")));
  ASSERT_TRUE(lastCommand);
  static std::wstring status;
  operationHooks() = {[](const wchar_t* t) { status = t; }, nullptr};
  const std::wstring ish = root_ + L"\\a.ish";
  dir_.write(L"a.ish", "ISH fake");
  const std::string narrowIsh = ovtest::Narrow(ish), out = ovtest::Narrow(root_ + L"\\out\\");

  OperationState x = State(L'x');
  x.archivePath = ish;
  x.targetDirectory = root_ + L"\\out\\";
  x.listLineCount = 3;
  operationState() = x;
  EXPECT_TRUE(RunIshOperation(nullptr));
  EXPECT_EQ(std::string(lastCommand()), "/m /r " + narrowIsh + " /f=" + out + " ");
  EXPECT_EQ(status, L"Processing...");
  // Some of the lines selected: each member follows "/y"; with the time stamps ignored "/a".
  x.members = {L"b.txt", L"c.txt"};
  x.snapshot.extractIgnoreTimestamp = true;
  operationState() = x;
  EXPECT_TRUE(RunIshOperation(nullptr));
  EXPECT_EQ(std::string(lastCommand()), "/m /a " + narrowIsh + " /f=" + out + " /y b.txt /y c.txt ");

  // Encoding: one call per file, the last one seen here.
  const std::string before = ovtest::FakeCalls(L"ish32.dll");
  OperationState u = State(L'u');
  u.archivePath = ish;
  u.addLines = {L"one.txt", L"two.txt"};
  operationState() = u;
  EXPECT_TRUE(RunIshOperation(nullptr));
  EXPECT_EQ(std::string(lastCommand()), "/m /sn two.txt /ya " + narrowIsh + " ");
  const std::string calls = ovtest::FakeCalls(L"ish32.dll").substr(before.size());
  EXPECT_EQ(calls, "Command;Command;");
  // Only u on a new file: nothing is called.
  OperationState t = State(L't');
  t.archivePath = ish;
  t.archiveIsEmpty = true;
  operationState() = t;
  EXPECT_FALSE(RunIshOperation(nullptr));
  EXPECT_EQ(ovtest::FakeCalls(L"ish32.dll").substr(before.size()), calls);
  operationState() = OperationState{};
  operationHooks() = {nullptr, nullptr};
  EXPECT_TRUE(catcher.boxes.empty());
}

}  // namespace
}  // namespace orvel

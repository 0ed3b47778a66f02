// The extraction and adding workflows end to end against OVLZH32: a new
// archive made from a folder tree, listed, extracted into an archive-named
// directory and compared, two members deleted, one renamed, tested, saved
// under another name; the direct runs of the command line; and the
// questions and refusals. With OV_WORKFLOW_DIR set, the final archive and the
// tree it must hold are kept there for tests/frontend/ops/check_workflow.sh.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/extract_paths.h"
#include "frontend/ops/member_check.h"
#include "frontend/ops/run_operation.h"
#include "support/engine_dll.h"
#include "support/gui.h"
#include "support/lzh_fixtures.h"

namespace orvel {
namespace {

using ovtest::MessageBoxCatcher;

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }


// The report dialog of this thread: its text is kept, then it is closed.
std::wstring g_report;
BOOL CALLBACK CloseReport(HWND w, LPARAM) {
  if (ovtest::WindowText(w) != L"Extracting report" || !IsWindowVisible(w)) return TRUE;
  g_report = ovtest::WindowText(GetDlgItem(w, 101));
  PostMessageW(w, WM_COMMAND, IDOK, 0);
  return FALSE;
}
void CALLBACK CloseReportTimer(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CloseReport, 0); }

class Workflow : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    root_ = dir_.path();
    for (const wchar_t* sub :
         {L"\\tree", L"\\tree\\sub", L"\\tree\\sub\\deep", L"\\work", L"\\out", L"\\new", L"\\saved"})
      CreateDirectoryW((root_ + sub).c_str(), nullptr);
    files_ = {{L"tree\\a.txt", "alpha\r\n"},
              {L"tree\\sub\\b.bin", ovtest::PartlyPackable(70000, 7)},
              {L"tree\\sub\\deep\\c.txt", std::string(3000, 'c')},
              {L"tree\\sub\\d.txt", "delta"}};
    for (const auto& [name, bytes] : files_) dir_.write(name, bytes);
    OrvelSettings& st = settings();
    wcscpy(st.workDir, (root_ + L"\\work").c_str());
    st.overWriteMode = 0;  // no questions from the library
    ASSERT_NE(ProbeDrivers(kAllSlots), 0);
    ASSERT_STREQ(driverState().currentDriver->libraryFile, L"ovlzh32.dll");
  }
  OperationRun Quiet() {
    OperationRun run;
    run.withDialogs = false;
    run.snapshot = TakeSnapshot(settings());
    run.snapshot.workDir = root_ + L"\\work";
    run.snapshot.noDialog = true;
    run.snapshot.addDirInfo = true;
    return run;
  }
  // A new archive holding the tree.
  ArchiveView Create(const std::wstring& dir) {
    ArchiveView view;
    view.archivePath = NewArchiveName(dir, kSlotLzh, L"", nullptr);
    view.isNew = view.isEmpty = true;
    std::wstring shown;
    EXPECT_TRUE(AddFiles(nullptr, view, AddSourcesFromPaths({root_ + L"\\tree"}), Quiet(), AddChoices{}, &shown));
    EXPECT_EQ(shown, view.archivePath);
    view.isEmpty = false;
    view.listLineCount = files_.size();
    return view;
  }
  // The members as the library's query functions list them, one per line.
  std::wstring Listing(const ArchiveView& view) {
    const BoundFunctions& b = boundFunctions();
    std::wstring names;
    ArchiveHandle h = b.openArchiveW(nullptr, view.archivePath.c_str(), 0x800000);  // no message boxes
    EXPECT_NE(h, nullptr);
    if (!h) return names;
    unsigned char info[1090];
    for (int rc = b.findFirstW(h, L"*", info); rc == 0; rc = b.findNextW(h, info))
      names += reinterpret_cast<const wchar_t*>(info + 26) + std::wstring(L"\n");
    b.closeArchive(h);
    return names;
  }
  void ExpectTree(const std::wstring& dir, const std::vector<std::wstring>& present) {
    for (const auto& [name, bytes] : files_) {
      const bool want = std::find(present.begin(), present.end(), name) != present.end();
      SCOPED_TRACE(ovtest::Utf8(dir + L"\\" + name));
      ASSERT_EQ(Exists(dir + L"\\" + name), want);
      if (want) {
        EXPECT_TRUE(dir_.read(dir.substr(root_.size() + 1) + L"\\" + name) == bytes) << "contents differ";
      }
    }
  }

  ovtest::TempDir dir_;
  std::wstring root_;
  std::vector<std::pair<std::wstring, std::string>> files_;
};

TEST_F(Workflow, CreateListExtractDeleteRenameTestSave) {
  MessageBoxCatcher catcher;
  settings().makeArcNameDir = kArcDirCreate | kArcDirPlural;
  ArchiveView view = Create(root_ + L"\\new");
  EXPECT_EQ(view.archivePath, root_ + L"\\new\\NEWARC.LZH");
  ASSERT_TRUE(Exists(view.archivePath));
  const std::wstring listed = Listing(view);
  for (const wchar_t* m : {L"tree/a.txt", L"tree/sub/b.bin", L"tree/sub/deep/c.txt", L"tree/sub/d.txt"})
    EXPECT_NE(listed.find(m), std::wstring::npos) << ovtest::Utf8(m);

  // Into the directory named after the archive, then its numbered twin.
  OperationRun x = Quiet();
  x.targetDirectory = root_ + L"\\out";
  std::wstring used;
  ASSERT_TRUE(ExtractMembers(nullptr, view, x, &used));
  EXPECT_EQ(used, root_ + L"\\out\\NEWARC\\");
  ExpectTree(root_ + L"\\out\\NEWARC",
             {L"tree\\a.txt", L"tree\\sub\\b.bin", L"tree\\sub\\deep\\c.txt", L"tree\\sub\\d.txt"});
  ASSERT_TRUE(ExtractMembers(nullptr, view, x, &used));
  EXPECT_EQ(used, root_ + L"\\out\\NEWARC.000\\");

  OperationRun d = Quiet();
  d.members = {L"tree/a.txt", L"tree/sub/deep/c.txt"};
  ASSERT_TRUE(DeleteMembers(nullptr, view, d));
  view.listLineCount = 2;
  ASSERT_TRUE(RenameMember(nullptr, view, Quiet(), L"tree/sub/d.txt", L"tree/sub/renamed.txt"));
  const std::wstring after = Listing(view);
  EXPECT_EQ(after.find(L"tree/a.txt"), std::wstring::npos);
  EXPECT_EQ(after.find(L"c.txt"), std::wstring::npos);
  EXPECT_NE(after.find(L"tree/sub/renamed.txt"), std::wstring::npos);
  EXPECT_NE(after.find(L"tree/sub/b.bin"), std::wstring::npos);
  EXPECT_TRUE(TestArchive(nullptr, view, Quiet()));

  // Saved under another name: the extension takes the stored case, the old file moves.
  const std::string bytes = dir_.read(L"new\\NEWARC.LZH");
  EXPECT_EQ(SaveArchive(nullptr, 1, &view, root_ + L"\\saved\\backup.lzh", false), 1);
  EXPECT_EQ(view.archivePath, root_ + L"\\saved\\backup.LZH");
  EXPECT_FALSE(Exists(root_ + L"\\new\\NEWARC.LZH"));
  EXPECT_TRUE(dir_.read(L"saved\\backup.LZH") == bytes);
  // Its own name writes nothing; a copy leaves the source.
  EXPECT_EQ(SaveArchive(nullptr, 2, &view, root_ + L"\\saved\\BACKUP.lzh", false), 0);
  EXPECT_EQ(SaveArchive(nullptr, 2, &view, root_ + L"\\saved\\copy.lzh", false), 1);
  EXPECT_TRUE(Exists(root_ + L"\\saved\\backup.LZH"));
  EXPECT_TRUE(dir_.read(L"saved\\copy.LZH") == bytes);
  // Converting is not offered by this library: refused, nothing touched.
  std::wstring converted;
  EXPECT_FALSE(ConvertArchive(nullptr, view, Quiet(), &converted));
  EXPECT_TRUE(dir_.read(L"saved\\copy.LZH") == bytes);
  EXPECT_TRUE(catcher.boxes.empty());

  if (const char* keep = std::getenv("OV_WORKFLOW_DIR")) {
    std::wstring out(keep, keep + strlen(keep));
    CreateDirectoryW(out.c_str(), nullptr);
    CopyFileW(view.archivePath.c_str(), (out + L"\\saved.lzh").c_str(), FALSE);
    CreateDirectoryLevels(out + L"\\expected\\tree\\sub\\deep");
    CopyFileW((root_ + L"\\tree\\sub\\b.bin").c_str(), (out + L"\\expected\\tree\\sub\\b.bin").c_str(), FALSE);
    CopyFileW((root_ + L"\\tree\\sub\\d.txt").c_str(), (out + L"\\expected\\tree\\sub\\renamed.txt").c_str(), FALSE);
  }
}

TEST_F(Workflow, DirectRunsOfTheCommandLine) {
  MessageBoxCatcher catcher;
  ArchiveView view = Create(root_);
  // -e -n archive.lzh dest\ : every member with its folders.
  DirectOptions e;
  e.operation = L'x';
  e.noDialog = true;
  e.items = {root_ + L"\\out\\"};
  ASSERT_TRUE(RunDirectMode(nullptr, e, &view));
  ExpectTree(root_ + L"\\out", {L"tree\\a.txt", L"tree\\sub\\b.bin", L"tree\\sub\\deep\\c.txt", L"tree\\sub\\d.txt"});

  // -!d -n archive.lzh name : that member only.
  DirectOptions d;
  d.operation = L'd';
  d.noDialog = true;
  d.items = {L"tree/sub/b.bin"};
  ASSERT_TRUE(RunDirectMode(nullptr, d, &view));
  const std::wstring listed = Listing(view);
  EXPECT_EQ(listed.find(L"b.bin"), std::wstring::npos);
  EXPECT_NE(listed.find(L"tree/a.txt"), std::wstring::npos);
  EXPECT_NE(listed.find(L"tree/sub/d.txt"), std::wstring::npos);

  // -!u -n -fnew.lzh -kl file1 file2 : a new archive with both files.
  DirectOptions u;
  u.operation = L'u';
  u.addingMode = true;
  u.noDialog = true;
  u.currentDirectory = root_ + L"\\tree";
  u.items = {L"a.txt", root_ + L"\\tree\\sub\\d.txt"};
  ArchiveView fresh;
  fresh.archivePath = SetArchiveExtension(root_ + L"\\new\\new", kSlotLzh, nullptr);
  fresh.isNew = fresh.isEmpty = true;
  ASSERT_TRUE(RunDirectMode(nullptr, u, &fresh));
  EXPECT_EQ(fresh.archivePath, root_ + L"\\new\\new.LZH");
  fresh.isNew = fresh.isEmpty = false;
  const std::wstring added = Listing(fresh);
  EXPECT_NE(added.find(L"a.txt"), std::wstring::npos);
  EXPECT_NE(added.find(L"d.txt"), std::wstring::npos);
  EXPECT_TRUE(catcher.boxes.empty());

  // -e archive.lzh dest\ with dialogs: the report holds the library's log.
  CreateDirectoryW((root_ + L"\\shown").c_str(), nullptr);
  e.noDialog = false;
  e.items = {root_ + L"\\shown\\"};
  ASSERT_TRUE(RunDirectMode(nullptr, e, &view));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Extracting report");
}

TEST_F(Workflow, QuestionsAndRefusals) {
  MessageBoxCatcher catcher;
  ArchiveView view = Create(root_);
  OperationRun run = Quiet();
  run.withDialogs = true;
  // An invalid target is reported and nothing is extracted.
  run.targetDirectory = root_ + L"\\out\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x";
  EXPECT_FALSE(ExtractMembers(nullptr, view, run, nullptr));
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Invalid directory warning");

  // Listed member paths that are invalid ask first; No extracts nothing.
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDNO); };
  view.pathFlags = kPathInvalid;
  run.targetDirectory = root_ + L"\\out";
  EXPECT_FALSE(ExtractMembers(nullptr, view, run, nullptr));
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(catcher.boxes[1].caption, L"Invalid path warning");
  EXPECT_FALSE(Exists(root_ + L"\\out\\tree"));
  // Without dialogs nobody can answer: refused.
  EXPECT_FALSE(ExtractMembers(nullptr, view, Quiet(), nullptr));
  view.pathFlags = 0;

  // A write-protected archive refuses writing codes and still extracts.
  const std::string before = dir_.read(L"NEWARC.LZH");
  SetFileAttributesW(view.archivePath.c_str(), FILE_ATTRIBUTE_READONLY);
  OperationRun del = run;
  del.members = {L"tree/a.txt"};
  EXPECT_FALSE(DeleteMembers(nullptr, view, del));
  ASSERT_EQ(catcher.boxes.size(), 3u);
  EXPECT_EQ(catcher.boxes[2].text, L"Can not process write protected archives.");
  EXPECT_TRUE(dir_.read(L"NEWARC.LZH") == before);
  OperationRun x = Quiet();
  x.targetDirectory = root_ + L"\\out";
  EXPECT_TRUE(ExtractMembers(nullptr, view, x, nullptr));
  SetFileAttributesW(view.archivePath.c_str(), FILE_ATTRIBUTE_NORMAL);

  // A library error: its message, then the report with the return-code line.
  // The report comes up after the message box, where Wine does not always
  // activate it: a timer of this thread finds it among the thread's windows.
  const size_t seen = catcher.boxes.size();
  dir_.write(L"broken.lzh", std::string(200, 'x'));
  ArchiveView broken;
  broken.archivePath = root_ + L"\\broken.lzh";
  broken.listLineCount = 1;
  OperationRun bad = run;
  bad.targetDirectory = root_ + L"\\out";
  bad.extraSwitches = L"-gm1";  // the library's own boxes stay closed
  g_report.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseReportTimer);
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(ExtractMembers(owner, broken, bad, nullptr));
  DestroyWindow(owner);
  KillTimer(nullptr, timer);
  ASSERT_GE(catcher.boxes.size(), seen + 1);
  EXPECT_EQ(catcher.boxes[seen].caption, L"Orvel Error Report");
  EXPECT_EQ(catcher.boxes[seen].text.rfind(L"Could not extract files. [8", 0), 0u)
      << ovtest::Utf8(catcher.boxes[seen].text);
  if (catcher.boxes.size() > seen + 1) g_report = catcher.boxes[seen + 1].text;
  EXPECT_NE(g_report.find(L"## DLL return code ["), std::wstring::npos) << ovtest::Utf8(g_report);

  // Saving over a write-protected file is refused; the archive stays.
  dir_.write(L"saved\\locked.LZH", "old");
  SetFileAttributesW((root_ + L"\\saved\\locked.LZH").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(SaveArchive(nullptr, 1, &view, root_ + L"\\saved\\locked.LZH", false), 0);
  EXPECT_EQ(catcher.boxes.back().text, L"Found write protected file.");
  EXPECT_TRUE(dir_.read(L"NEWARC.LZH") == before);
  SetFileAttributesW((root_ + L"\\saved\\locked.LZH").c_str(), FILE_ATTRIBUTE_NORMAL);
  // Over a plain file: replaced only once the archive is in place.
  EXPECT_EQ(SaveArchive(nullptr, 2, &view, root_ + L"\\saved\\locked.LZH", false), 1);
  EXPECT_TRUE(dir_.read(L"saved\\locked.LZH") == before);

  // Leaving a new archive: Cancel stops, No discards it.
  view.isNew = true;
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDCANCEL); };
  EXPECT_EQ(SaveArchive(nullptr, 0, &view, L"", false), 0);
  EXPECT_TRUE(Exists(view.archivePath));
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return static_cast<int>(IDNO); };
  EXPECT_EQ(SaveArchive(nullptr, 0, &view, L"", false), 2);
  EXPECT_FALSE(Exists(view.archivePath));
  EXPECT_EQ(catcher.boxes.back().caption, L"Saving confirmation");
}

TEST_F(Workflow, DragOutAndQuickExtraction) {
  MessageBoxCatcher catcher;
  ArchiveView view = Create(root_);
  // R: into the scratch place below the work directory (without paths),
  // each file listed in the drag file.
  OperationRun r = Quiet();
  r.members = {L"tree/a.txt", L"tree/sub/d.txt"};
  std::wstring dragList;
  ASSERT_TRUE(DragOutMembers(nullptr, view, r, L'R', &dragList));
  const std::wstring scratch = root_ + L"\\work\\NEWARC\\";
  EXPECT_EQ(dir_.read(L"work\\NEWARC\\a.txt"), "alpha\r\n");
  EXPECT_EQ(dir_.read(L"work\\NEWARC\\d.txt"), "delta");
  const std::string list = dir_.read(dragList.substr(root_.size() + 1));
  const std::wstring lines(reinterpret_cast<const wchar_t*>(list.data()), list.size() / 2);
  EXPECT_EQ(lines, scratch + L"a.txt\r\n" + scratch + L"d.txt\r\n");
  // The same list file takes the next drag's lines too.
  r.members = {L"tree/sub/b.bin"};
  ASSERT_TRUE(DragOutMembers(nullptr, view, r, L'R', &dragList));
  EXPECT_EQ(dir_.read(dragList.substr(root_.size() + 1)).size(), list.size() + (scratch.size() + 7) * 2);
  // E: straight into the folder dropped on.
  OperationRun e = Quiet();
  e.members = {L"tree/sub/b.bin"};
  e.targetDirectory = root_ + L"\\out";
  ASSERT_TRUE(DragOutMembers(nullptr, view, e, L'E', nullptr));
  EXPECT_TRUE(dir_.read(L"out\\b.bin") == files_[1].second);
  EXPECT_FALSE(Exists(root_ + L"\\out\\a.txt"));
  // One member with the library's direct-extract command (the picture folder of the wallpaper command).
  CreateDirectoryW((root_ + L"\\pics").c_str(), nullptr);
  ASSERT_TRUE(QuickExtractMember(nullptr, view, L"tree/sub/d.txt", root_ + L"\\pics"));
  EXPECT_EQ(dir_.read(L"pics\\d.txt"), "delta");
  EXPECT_FALSE(Exists(root_ + L"\\pics\\a.txt"));
  EXPECT_TRUE(catcher.boxes.empty());
}

// The access list of a file as text ("" when the system keeps none).
std::wstring AccessList(const std::wstring& path) {
  DWORD need = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  if (need == 0) return L"";
  std::vector<BYTE> sd(need);
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need)) return L"";
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr))
    return L"";
  std::wstring out = text;
  LocalFree(text);
  return out;
}

// A save that moves the archive within its drive gives it what a new file in
// the target folder gets, not the access list it had where it was made.
TEST_F(Workflow, SavingWithinTheDriveGivesTheTargetFoldersPermissions) {
  MessageBoxCatcher catcher;
  ArchiveView view = Create(root_ + L"\\new");
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &own, nullptr));
  ASSERT_TRUE(SetFileSecurityW(view.archivePath.c_str(), DACL_SECURITY_INFORMATION, own));
  LocalFree(own);
  const std::wstring before = AccessList(view.archivePath);
  dir_.write(L"saved\\probe.bin", "");
  const std::wstring fresh = AccessList(root_ + L"\\saved\\probe.bin");
  if (before.empty() || before == fresh) GTEST_SKIP() << "the file system keeps no distinct access lists here";
  const std::string bytes = dir_.read(L"new\\NEWARC.LZH");
  ASSERT_EQ(SaveArchive(nullptr, 1, &view, root_ + L"\\saved\\moved.lzh", false), 1);
  EXPECT_TRUE(dir_.read(L"saved\\moved.LZH") == bytes);
  EXPECT_EQ(AccessList(view.archivePath), fresh) << ovtest::Utf8(before);
  EXPECT_TRUE(catcher.boxes.empty());
}

// Volumes move as a whole under the new name, the first volume becomes the
// archive shown; the volumes of a 7z and of a CAB archive.
class WorkflowVolumes : public ovtest::DriverLayerTest {};

TEST_F(WorkflowVolumes, SavingMovesEveryVolume) {
  UseScenario(L"mixed");
  settings().smallCapitalExtend = 1;  // the chosen names keep their lower-case extensions
  MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  ovtest::TempDir dir;
  struct Case {
    int slot;
    std::vector<std::wstring> volumes;
    const wchar_t* shown;
    const wchar_t* chosen;
    std::vector<std::wstring> saved;
    const wchar_t* savedShown;
  } cases[] = {
      {kSlot7z,
       {L"NEWARC.7z.001", L"NEWARC.7z.002", L"NEWARC.7z.003"},
       L"NEWARC.7z.001",
       L"data.7z",
       {L"data.7z.001", L"data.7z.002", L"data.7z.003"},
       L"data.7z.001"},
      {kSlotCab,
       {L"NEWARC01.cab", L"NEWARC02.cab"},
       L"NEWARC01.cab",
       L"backup.cab",
       {L"backup01.CAB", L"backup02.CAB"},
       L"backup01.cab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    ASSERT_TRUE(SelectDriver(c.slot));
    for (size_t i = 0; i < c.volumes.size(); ++i) dir.write(c.volumes[i], std::string(10 + i, 'v'));
    ArchiveView view;
    view.archivePath = dir.file(c.shown);
    EXPECT_EQ(SaveArchive(nullptr, 1, &view, dir.file(c.chosen), true), 1);
    EXPECT_EQ(view.archivePath, dir.file(c.savedShown));
    for (size_t i = 0; i < c.saved.size(); ++i) {
      EXPECT_FALSE(dir.exists(c.volumes[i])) << ovtest::Utf8(c.volumes[i]);
      EXPECT_EQ(dir.read(c.saved[i]), std::string(10 + i, 'v')) << ovtest::Utf8(c.saved[i]);
    }
  }
  EXPECT_TRUE(catcher.boxes.empty());
}

// The member check as a library without its own path check calls it: the
// wide member record with the stored path, the output name written back.
TEST_F(Workflow, MemberCheckKeepsOutputBelowTheTarget) {
  MessageBoxCatcher catcher;
  MemberCheckRun& run = memberCheckRun();
  run = MemberCheckRun{};
  run.target = root_ + L"\\out\\";
  struct Record {
    unsigned char bytes[2118];
  };
  auto call = [](const std::wstring& stored, std::wstring* out) {
    static Record r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    const DWORD size = 2118, event = 5;
    std::memcpy(r.bytes, &size, 4);
    std::memcpy(r.bytes + 4, &event, 4);
    std::memcpy(r.bytes + 54, stored.c_str(), (stored.size() + 1) * 2);
    const BOOL keep = CheckMemberPath(r.bytes);
    *out = reinterpret_cast<const wchar_t*>(r.bytes + 1086);
    return keep != FALSE;
  };
  std::wstring out;
  ASSERT_TRUE(call(L"dir/a.txt", &out));
  EXPECT_EQ(out, root_ + L"\\out\\dir\\a.txt");
  // Absolute: "Assume Relative path" (the default button) for this and later members.
  ASSERT_TRUE(call(L"C:\\win\\sys.dll", &out));
  EXPECT_EQ(out, root_ + L"\\out\\win\\sys.dll");
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Absolute path");
  ASSERT_TRUE(call(L"/etc/passwd", &out));
  EXPECT_EQ(out, root_ + L"\\out\\etc\\passwd");
  EXPECT_EQ(catcher.boxes.size(), 1u);
  // Invalid: "Change All" changes this one and every later one without asking.
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return kBpChangeAllId; };
  ASSERT_TRUE(call(L"../../evil.txt", &out));
  EXPECT_EQ(out, root_ + L"\\out\\evil.txt");
  ASSERT_EQ(catcher.boxes.size(), 2u);
  EXPECT_EQ(catcher.boxes[1].caption, L"Invalid path");
  ASSERT_TRUE(call(L"a/../../b.txt", &out));
  EXPECT_EQ(out, root_ + L"\\out\\a\\b.txt");
  EXPECT_EQ(catcher.boxes.size(), 2u);
  // Skip All drops the member and every later invalid one.
  run.answers.changeAll = false;
  catcher.pick = [](HWND, const MessageBoxCatcher::Box&, void*) { return kBpSkipAllId; };
  EXPECT_FALSE(call(L"../x.txt", &out));
  EXPECT_FALSE(call(L"../y.txt", &out));
  EXPECT_EQ(catcher.boxes.size(), 3u);
  EXPECT_TRUE(call(L"fine.txt", &out));
}

}  // namespace
}  // namespace orvel

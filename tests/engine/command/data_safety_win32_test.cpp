// The original archive is never lost. Commands A, U, D and N run again and
// again while one file operation of the engine fails (a full disk, a
// refused rename, ...) or the engine is killed just before it, at every such
// operation of the command in turn (the file layer's fault hook, OV_FAULT).
// Afterwards the archive's name holds the old archive byte for byte or the
// complete new one, and no temporary file is left behind unless the message
// says "Temporary file will be left.".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_dll.h"
#include "support/lzh_fixtures.h"
#include "support/gui.h"

namespace {

using ovtest::EngineDll;
using ovtest::Noise;
using ovtest::TempDir;

constexpr int kKilledExitCode = 99;  // the fault hook's exit code

std::string Text(size_t lines, const char* word) {
  std::string s;
  for (size_t i = 0; i < lines; ++i) s += std::string(word) + " line " + std::to_string(i) + "\r\n";
  return s;
}

// Write and access time: new archives keep both in their member headers, so
// every run starts from the same ones.
void SetFileTimes(const std::wstring& path, uint64_t write) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME f{static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  SetFileTime(h, nullptr, &f, &f);
  CloseHandle(h);
}

std::wstring Env(const wchar_t* name) {
  wchar_t buf[64] = L"";
  const DWORD n = GetEnvironmentVariableW(name, buf, 64);
  return n && n < 64 ? std::wstring(buf, n) : std::wstring();
}

void SetFault(const std::wstring& value) { SetEnvironmentVariableW(L"OV_FAULT", value.empty() ? nullptr : value.c_str()); }

void EmptyDir(const std::wstring& dir) {
  for (const std::wstring& n : ovtest::DirectoryNames(dir)) DeleteFileW((dir + L"\\" + n).c_str());
}

std::string ReadFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
  CloseHandle(h);
  return out;
}

// One command of the suite.
struct Command {
  const char* name;
  const wchar_t* line;  // %W work switch, %A archive, %S sources, %U newer sources, %E extra sources
  bool existing;        // the archive exists before the command
  bool renaming;        // N: the member callback gives the new names
};

const Command kCommands[] = {
    {"ANew", L"a -gm1 -n %W %A %S\\*.*", false, false},
    {"AExisting", L"a -gm1 -n %W %A %E\\extra.bin", true, false},
    {"U", L"u -gm1 -n %W %A %U\\*.*", true, false},
    {"D", L"d -gm1 -n %W %A small.txt", true, false},
    {"DAll", L"d -gm1 -n %W %A *.*", true, false},
    {"N", L"n -gm1 -n %W %A mid.txt", true, true},
};

enum class Work { Beside, SameDrive, OtherDrive };
const char* WorkName(Work w) { return w == Work::Beside ? "Beside" : w == Work::SameDrive ? "SameDrive" : "OtherDrive"; }

struct Param {
  const Command* command;
  Work work;
  bool mapped;  // files reached through mapped views (the engine's default)
};

std::string ParamName(const testing::TestParamInfo<Param>& info) {
  return std::string(info.param.command->name) + WorkName(info.param.work) + (info.param.mapped ? "Mapped" : "");
}

// Every command with the temporary archive beside the archive and on another
// drive (copied back); a work folder on the same drive and mapped files for
// the commands that rewrite most of an archive.
std::vector<Param> AllParams() {
  std::vector<Param> out;
  for (const Command& c : kCommands) {
    out.push_back({&c, Work::Beside, false});
    out.push_back({&c, Work::OtherDrive, false});
    const std::string name = c.name;
    if (name == "AExisting" || name == "D") {
      out.push_back({&c, Work::SameDrive, false});
      out.push_back({&c, Work::Beside, true});
    }
  }
  return out;
}

// Each kill costs a process start: every command once, the copy-back and
// mapped files once each.
std::vector<Param> KillParams() {
  std::vector<Param> out;
  for (const Command& c : kCommands) {
    out.push_back({&c, Work::Beside, false});
    const std::string name = c.name;
    if (name == "AExisting") out.push_back({&c, Work::OtherDrive, false});
    if (name == "D") out.push_back({&c, Work::Beside, true});
  }
  return out;
}

class DataSafety : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    // Small windows: the big member takes several writes.
    ovtest::SetEngineDword(L"OVLZH32", L"FileBufferSize", 0x4000);
    ovtest::SetEngineDword(L"OVLZH32", L"UseMFile", GetParam().mapped ? 1 : 0);
    dll_ = std::make_unique<EngineDll>(ovtest::FaultHookEnginePath());
    ASSERT_TRUE(dll_->loaded());
    for (const wchar_t* d : {L"arc", L"src", L"upd", L"ext", L"work"}) CreateDirectoryW(root_.file(d).c_str(), nullptr);
    arcDir_ = root_.file(L"arc");
    archive_ = arcDir_ + L"\\x.lzh";
    root_.write(L"src\\small.txt", "small member");
    root_.write(L"src\\big.bin", Noise(40000, 7));
    root_.write(L"src\\mid.txt", Text(300, "middle"));
    root_.write(L"upd\\mid.txt", Text(400, "changed"));
    root_.write(L"ext\\extra.bin", Noise(20000, 11));
    SetSourceTimes();

    const Param& p = GetParam();
    switch (p.work) {
      case Work::Beside:
        workSwitch_ = L"-w0";
        break;
      case Work::SameDrive:
        workDir_ = root_.file(L"work");
        workSwitch_ = L"-w" + workDir_ + L"\\";
        break;
      case Work::OtherDrive:
        otherDir_ = ovtest::OtherDriveDir(root_.path());
        if (otherDir_.empty()) GTEST_SKIP() << "no second drive";
        workDir_ = otherDir_;
        workSwitch_ = L"-w" + workDir_ + L"\\";
        break;
    }
    line_ = p.command->line;
    auto put = [&](const wchar_t* key, const std::wstring& value) {
      const size_t at = line_.find(key);
      if (at != std::wstring::npos) line_.replace(at, 2, value);
    };
    put(L"%W", workSwitch_);
    put(L"%A", archive_);
    put(L"%S", root_.file(L"src"));
    put(L"%U", root_.file(L"upd"));
    put(L"%E", root_.file(L"ext"));

    // The old archive, made by the engine itself.
    if (p.command->existing) {
      ASSERT_EQ(dll_->RunW(L"a -gm1 -n -w0 " + archive_ + L" " + root_.file(L"src") + L"\\*.*"), 0);
      old_ = ReadFile(archive_);
      ASSERT_FALSE(old_.empty());
    }
    if (p.command->renaming) {
      auto set = dll_->fn<BOOL(WINAPI*)(void*)>("OvLzhSetEnumMembersProcW");
      ASSERT_TRUE(set && set(reinterpret_cast<void*>(ovtest::PrefixingRenamer)));
    }

    // The new archive, from a run without faults; the hook counts.
    Reset();
    SetFault(L"any:0");
    std::wstring log;
    ASSERT_EQ(dll_->RunW(line_, &log), 0) << ovtest::Utf8(log);
    operations_ = _wtoi(Env(L"OV_FAULT_COUNT").c_str());
    SetFault(L"");
    newExists_ = GetFileAttributesW(archive_.c_str()) != INVALID_FILE_ATTRIBUTES;
    new_ = ReadFile(archive_);
    ASSERT_NE(new_, old_) << "the command must change the archive";
    EXPECT_TRUE(Strays().empty());
    ASSERT_GT(operations_, 3);
  }

  void TearDown() override {
    SetFault(L"");
    if (dll_) {
      if (auto clear = dll_->fn<BOOL(WINAPI*)()>("OvLzhClearEnumMembersProc")) clear();
    }
    if (!otherDir_.empty()) {
      EmptyDir(otherDir_);
      RemoveDirectoryW(otherDir_.c_str());
    }
  }

  void SetSourceTimes() {
    constexpr uint64_t kOld = 130000000000000000ULL, kNew = 131000000000000000ULL;
    for (const wchar_t* n : {L"src\\small.txt", L"src\\big.bin", L"src\\mid.txt", L"ext\\extra.bin"})
      SetFileTimes(root_.file(n), kOld);
    SetFileTimes(root_.file(L"upd\\mid.txt"), kNew);  // newer than its member
  }

  // The old archive back at its name, nothing else beside it.
  void Reset() {
    SetSourceTimes();
    EmptyDir(arcDir_);
    if (!workDir_.empty()) EmptyDir(workDir_);
    if (GetParam().command->existing) root_.write(L"arc\\x.lzh", old_);
  }

  // Files other than the archive in the archive's folder and the work folder.
  std::vector<std::wstring> Strays() const {
    std::vector<std::wstring> out;
    for (const std::wstring& n : ovtest::DirectoryNames(arcDir_))
      if (n != L"x.lzh") out.push_back(arcDir_ + L"\\" + n);
    if (!workDir_.empty())
      for (const std::wstring& n : ovtest::DirectoryNames(workDir_)) out.push_back(workDir_ + L"\\" + n);
    return out;
  }

  enum class State { Old, New, Other };

  State ArchiveState() const {
    const bool exists = GetFileAttributesW(archive_.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string bytes = ReadFile(archive_);
    const bool isOld = GetParam().command->existing ? exists && bytes == old_ : !exists;
    // An emptied archive that could not be deleted stays as an empty one.
    const bool isNew = newExists_ ? exists && bytes == new_ : !exists || bytes == std::string(1, '\0');
    if (isOld) return State::Old;
    if (isNew) return State::New;
    return State::Other;
  }

  // Where the archive at its name parts from the new one (for reports).
  std::string Difference() const {
    const std::string bytes = ReadFile(archive_);
    size_t i = 0;
    while (i < bytes.size() && i < new_.size() && bytes[i] == new_[i]) ++i;
    return "archive of " + std::to_string(bytes.size()) + " bytes, new one " + std::to_string(new_.size()) +
           ", first difference at " + std::to_string(i);
  }

  // The new archive at its name must be readable and whole.
  void ExpectTestPasses() {
    if (!newExists_) return;
    std::wstring log;
    EXPECT_EQ(dll_->RunW(L"t -gm1 -n " + archive_, &log), 0) << ovtest::Utf8(log);
  }

  std::unique_ptr<EngineDll> dll_;
  TempDir root_;
  std::wstring arcDir_, archive_, workDir_, otherDir_, workSwitch_, line_;
  std::string old_, new_;
  bool newExists_ = false;
  int operations_ = 0;
};

TEST_P(DataSafety, EveryFailingFileOperationKeepsTheArchive) {
  std::map<std::wstring, int> hits;
  for (int n = 1; n <= operations_; ++n) {
    Reset();
    SetFault(L"any:" + std::to_wstring(n));
    std::wstring log;
    const int rc = dll_->RunW(line_, &log);
    DWORD sys = 0;
    dll_->LastError(&sys);
    const std::wstring hit = Env(L"OV_FAULT_HIT");
    SetFault(L"");
    SCOPED_TRACE("operation " + std::to_string(n) + " (" + ovtest::Utf8(hit) + "), rc " + std::to_string(rc) + "\n" +
                 ovtest::Utf8(log));
    ASSERT_FALSE(hit.empty()) << "the operation was not reached";
    ++hits[hit];
    const State state = ArchiveState();
    std::vector<std::wstring> strays = Strays();
    if (rc == 0) {
      // A failure the engine could get round: the result is complete.
      EXPECT_EQ(state, State::New) << Difference();
      EXPECT_TRUE(strays.empty()) << ovtest::Utf8(strays[0]);
      if (state == State::New) ExpectTestPasses();
      continue;
    }
    if (hit == L"write" || hit == L"close") {
      EXPECT_EQ(sys, DWORD{ERROR_DISK_FULL});
    }
    EXPECT_NE(state, State::Other) << "the archive is neither the old one nor the new one";
    if (state == State::New) ExpectTestPasses();
    // Only these messages leave the temporary archive, and it is complete.
    const bool leavesTemp = rc == 0x802C || rc == 0x802F;
    if (leavesTemp) {
      EXPECT_NE(log.find(L"Temporary file will be left."), std::wstring::npos);
    }
    EXPECT_LE(strays.size(), leavesTemp ? 1u : 0u);
    for (const std::wstring& s : strays) {
      if (leavesTemp) {
        EXPECT_TRUE(ReadFile(s) == new_) << ovtest::Utf8(s);
      }
    }
  }
  // Writes, creations and renames are among the operations that failed.
  EXPECT_GT(hits[L"create"], 0);
  if (newExists_ && !GetParam().mapped) {
    EXPECT_GT(hits[L"write"], 2);
  }
  if (GetParam().command->existing && newExists_) {
    EXPECT_GT(hits[L"rename"], 0);
  }
}

class DataSafetyKill : public DataSafety {};

TEST_P(DataSafetyKill, AKilledEngineKeepsTheArchive) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring mode = GetParam().command->renaming ? L" --engine-run-renaming \"" : L" --engine-run \"";
  const std::wstring child = L"\"" + std::wstring(exe) + L"\"" + mode + line_ + L"\"";
  int leftNew = 0, leftEmpty = 0;
  for (int n = 1; n <= operations_ + 1; ++n) {
    Reset();
    SetFault(L"any:" + std::to_wstring(n) + L":kill");
    std::string out;
    const int code = ovtest::RunAndCapture(child, &out);
    SetFault(L"");
    SCOPED_TRACE("killed before operation " + std::to_string(n) + ": " + out);
    if (n <= operations_) {
      EXPECT_EQ(code, kKilledExitCode);
    } else {
      EXPECT_EQ(out.rfind("0 ", 0), 0u);  // past the last operation: the command completes
    }
    // A kill between creating a file and marking it for deletion leaves it
    // empty: for a new archive, at the archive's name.
    const bool emptyAtName = !GetParam().command->existing &&
                             GetFileAttributesW(archive_.c_str()) != INVALID_FILE_ATTRIBUTES &&
                             ReadFile(archive_).empty();
    const State state = ArchiveState();
    if (emptyAtName) {
      ++leftEmpty;
    } else {
      EXPECT_NE(state, State::Other) << "the archive is neither the old one nor the new one";
    }
    if (state == State::New) {
      ExpectTestPasses();
    }
    // Besides that, a kill may leave only a complete new archive, in the
    // moment between keeping the temporary archive and renaming it into place.
    for (const std::wstring& s : Strays()) {
      const std::string bytes = ReadFile(s);
      if (bytes.empty()) {
        ++leftEmpty;
        continue;
      }
      EXPECT_TRUE(bytes == new_) << ovtest::Utf8(s);
      EXPECT_EQ(state, State::Old) << ovtest::Utf8(s);
      ++leftNew;
    }
  }
  // One moment, between keeping the finished temporary archive and renaming
  // it, leaves it; one per temporary file, between creating and marking it,
  // leaves that file empty.
  EXPECT_LE(leftNew, 1) << "kill points that left the new archive beside the old one";
  EXPECT_LE(leftEmpty, GetParam().work == Work::OtherDrive ? 2 : 1) << "kill points that left an empty file";
  RecordProperty("kill_points_leaving_new_archive", leftNew);
  RecordProperty("kill_points_leaving_empty_file", leftEmpty);
  std::printf("kill points: %d, leaving the new archive beside: %d, leaving an empty file: %d\n", operations_ + 1,
              leftNew, leftEmpty);
}

INSTANTIATE_TEST_SUITE_P(Commands, DataSafety, testing::ValuesIn(AllParams()), ParamName);
INSTANTIATE_TEST_SUITE_P(Commands, DataSafetyKill, testing::ValuesIn(KillParams()), ParamName);

}  // namespace

namespace {

// An archive that another program holds open against deletion cannot be
// replaced at the end: the command is refused before any work, as when the
// archive could not be renamed.
TEST(DataSafetyLocked, AnArchiveHeldOpenIsRefusedUntouched) {
  TempDir dir;
  dir.write(L"src.txt", "source text");
  EngineDll dll;
  ASSERT_EQ(dll.RunW(L"a -gm1 -n -w0 " + dir.file(L"x.lzh") + L" " + dir.file(L"src.txt")), 0);
  const std::string old = dir.read(L"x.lzh");
  HANDLE h = CreateFileW(dir.file(L"x.lzh").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"d -gm1 -n -w0 " + dir.file(L"x.lzh") + L" src.txt", &log), 0x8018);
  EXPECT_NE(log.find(L"(on execute_cmd (MoveFile) : 32)"), std::wstring::npos) << ovtest::Utf8(log);  // sharing violation
  CloseHandle(h);
  EXPECT_EQ(dir.read(L"x.lzh"), old);
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), (std::vector<std::wstring>{L"src.txt", L"x.lzh"}));
}

// The released library carries no fault hook: the variable changes nothing.
TEST(DataSafetyRelease, TheReleasedLibraryIgnoresTheFaultHook) {
  TempDir dir;
  dir.write(L"src.txt", "source text");
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  for (const wchar_t* fault : {L"write:1", L"create:1", L"any:1:kill"}) {
    SCOPED_TRACE(ovtest::Utf8(fault));
    DeleteFileW(dir.file(L"x.lzh").c_str());
    SetFault(fault);
    SetEnvironmentVariableW(L"OV_FAULT_COUNT", nullptr);
    const int rc = dll.RunW(L"a -gm1 -n " + dir.file(L"x.lzh") + L" " + dir.file(L"src.txt"));
    SetFault(L"");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(dir.exists(L"x.lzh"));
    EXPECT_EQ(Env(L"OV_FAULT_COUNT"), L"");
  }
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(dll.module(), path, MAX_PATH);
  EXPECT_EQ(ReadFile(std::wstring(path, n)).find("OV_FAULT"), std::string::npos);
  // The test copy does fail.
  EngineDll faulty(ovtest::FaultHookEnginePath());
  ASSERT_TRUE(faulty.loaded());
  DeleteFileW(dir.file(L"x.lzh").c_str());
  SetFault(L"create:1");
  const int rc = faulty.RunW(L"a -gm1 -n " + dir.file(L"x.lzh") + L" " + dir.file(L"src.txt"));
  SetFault(L"");
  EXPECT_NE(rc, 0);
}

}  // namespace

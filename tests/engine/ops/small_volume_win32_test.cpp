// A full disk on a real small volume: whatever the output mode, a write the
// volume cannot take ends the command with 0x8013, the archive stays as it
// was and no partly written file is left. The volume (a 512 KiB tmpfs) is
// mounted by tests/engine/ops/small_volume.sh, which names it in
// OV_SMALL_VOLUME; without it the tests are skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/engine_dll.h"
#include "support/lzh_fixtures.h"

namespace {

using ovtest::EngineDll;
using ovtest::Noise;
using ovtest::TempDir;

std::wstring VolumePath(const wchar_t* variable = L"OV_SMALL_VOLUME") {
  wchar_t buf[MAX_PATH] = L"";
  const DWORD n = GetEnvironmentVariableW(variable, buf, MAX_PATH);
  return n && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

void Empty(const std::wstring& dir) {
  for (const std::wstring& n : ovtest::DirectoryNames(dir)) {
    SetFileAttributesW((dir + L"\\" + n).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW((dir + L"\\" + n).c_str());
  }
}

class SmallVolume : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    volume_ = VolumePath();
    if (volume_.empty()) GTEST_SKIP() << "no small volume (run through small_volume.sh)";
    Empty(volume_);
    ovtest::SetEngineDword(L"OVLZH32", L"UseMFile", GetParam() ? 1 : 0);
    dll_ = std::make_unique<EngineDll>();
    ASSERT_TRUE(dll_->loaded());
    dir_.write(L"big.bin", Noise(2 << 20, 3));  // four times the volume
    dir_.write(L"small.txt", "small member");
  }
  void TearDown() override {
    if (!volume_.empty()) Empty(volume_);
  }
  int Run(const std::wstring& line, std::wstring* log) { return dll_->RunW(L"-gm1 " + line, log); }

  std::wstring volume_;
  TempDir dir_;
  std::unique_ptr<EngineDll> dll_;
};

TEST_P(SmallVolume, TemporaryArchiveOnAFullVolume) {
  std::wstring log;
  ASSERT_EQ(Run(L"a " + dir_.file(L"x.lzh") + L" " + dir_.file(L"small.txt"), &log), 0) << ovtest::Utf8(log);
  const std::string before = dir_.read(L"x.lzh");
  EXPECT_EQ(Run(L"a -w" + volume_ + L"\\ " + dir_.file(L"x.lzh") + L" " + dir_.file(L"big.bin"), &log), 0x8013)
      << ovtest::Utf8(log);
  EXPECT_EQ(dir_.read(L"x.lzh"), before);
  EXPECT_EQ(ovtest::DirectoryNames(volume_), std::vector<std::wstring>{});
}

TEST_P(SmallVolume, ArchiveOnAFullVolume) {
  const std::wstring arc = volume_ + L"\\x.lzh";
  std::wstring log;
  ASSERT_EQ(Run(L"a -w0 " + arc + L" " + dir_.file(L"small.txt"), &log), 0) << ovtest::Utf8(log);
  std::string before;
  {
    HANDLE h = CreateFileW(arc.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[4096];
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    before.assign(buf, got);
    CloseHandle(h);
  }
  EXPECT_EQ(Run(L"a -w0 " + arc + L" " + dir_.file(L"big.bin"), &log), 0x8013) << ovtest::Utf8(log);
  EXPECT_EQ(ovtest::DirectoryNames(volume_), std::vector<std::wstring>{L"x.lzh"});
  HANDLE h = CreateFileW(arc.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4096];
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  EXPECT_EQ(std::string(buf, got), before);
}

TEST_P(SmallVolume, ExtractingWithoutTheSpaceCheck) {
  std::wstring log;
  ASSERT_EQ(Run(L"a " + dir_.file(L"x.lzh") + L" " + dir_.file(L"big.bin") + L" " + dir_.file(L"small.txt"), &log), 0)
      << ovtest::Utf8(log);
  EXPECT_EQ(Run(L"e -jyk " + dir_.file(L"x.lzh") + L" " + volume_ + L"\\ big.bin", &log), 0x8013) << ovtest::Utf8(log);
  EXPECT_EQ(ovtest::DirectoryNames(volume_), std::vector<std::wstring>{});
  // What fits is written whole.
  EXPECT_EQ(Run(L"e " + dir_.file(L"x.lzh") + L" " + volume_ + L"\\ small.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(ovtest::DirectoryNames(volume_), std::vector<std::wstring>{L"small.txt"});
}

// A volume that takes the first views of a mapped file but not the whole of
// it: the mapping grows until the volume is full, then the write fails.
TEST_P(SmallVolume, FillingAVolumeThroughGrowingViews) {
  const std::wstring middle = VolumePath(L"OV_MIDDLE_VOLUME");
  if (middle.empty()) GTEST_SKIP() << "no 80 MiB volume (run through small_volume.sh)";
  Empty(middle);
  dir_.write(L"huge.bin", Noise(100u << 20, 5));
  std::wstring log;
  ASSERT_EQ(Run(L"a -jm0 " + dir_.file(L"h.lzh") + L" " + dir_.file(L"huge.bin"), &log), 0) << ovtest::Utf8(log);
  DeleteFileW(dir_.file(L"huge.bin").c_str());
  EXPECT_EQ(Run(L"e -jyk " + dir_.file(L"h.lzh") + L" " + middle + L"\\", &log), 0x8013) << ovtest::Utf8(log);
  EXPECT_EQ(ovtest::DirectoryNames(middle), std::vector<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(Output, SmallVolume, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Mapped" : "Plain"; });

}  // namespace

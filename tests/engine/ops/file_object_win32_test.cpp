// White-box tests of the file layer; they need the engine's objects linked
// into the test program (OV_ENGINE_LINKED).
#include <windows.h>

#include <gtest/gtest.h>

#if defined(OV_ENGINE_LINKED)

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/command/settings_win32.h"
#include "engine/ops/file_object_win32.h"
#include "support/engine_dll.h"

namespace ov {
namespace {

// Each step is a linear congruential generator whose uint32_t product wraps modulo 2^32, so the
// same n and seed always give the same bytes and a test can compare a file with its source. Bits
// 16 to 23 are taken because the low bits of such a generator repeat after short periods. Seed 1
// becomes 1103527590; shifted right by 16 that is 16838, whose low byte 0xC6 is the first one
// returned.
std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

// Copies unit by unit. wchar_t is 16 bits on Windows, so surrogate pairs pass through unchanged.
u16string u16(const std::wstring& s) { return u16string(s.begin(), s.end()); }

// Runs each test buffered (window of 8 KiB) and mapped.
class FileObjectTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_engine_settings());
    // The copy must be taken after loading and before the two overrides, since TearDown puts it
    // back for the next test.
    saved_ = engine_settings();
    engine_settings().FileBufferSize = 0x2000;
    engine_settings().UseMFile = GetParam() ? 1 : 0;
    // Cleared so that an error left by an earlier test cannot satisfy a check in this one.
    last_error() = {};
  }
  // A failed ASSERT leaves a test before its FileClose, so whatever is still open is closed here.
  // This runs before dir_ is destroyed, and while the settings the files were opened under are
  // still in force.
  void TearDown() override {
    CloseAllFiles();
    engine_settings() = saved_;
    call_state().command = 0;
    call_state().bInError = false;
  }
  bool mapped_mode() const { return GetParam(); }

  std::wstring make_file(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    dir_.write(name, std::string(bytes.begin(), bytes.end()));
    return dir_.file(name);
  }
  // Read access is requested along with write access because a test reads its own data back
  // through the same object. An existing file is truncated. The result can be null, so callers
  // assert on it.
  FileObject* create(const std::wstring& path) {
    return FileOpenSub(u16(path), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  }

  ovtest::TempDir dir_;
  EngineSettings saved_;
};

TEST_P(FileObjectTest, ReadStopsAtTheEndAndThenReportsIt) {
  // 20000 bytes are two full 8192-byte windows and 3616 bytes more.
  const auto data = pattern_bytes(20000, 1);
  FileObject* f = FileOpenRead(u16(make_file(L"r.bin", data)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileIsMapped(f), mapped_mode());
  EXPECT_EQ(FileSize(f), 20000u);

  // Odd pieces across window boundaries give the file back unchanged.
  std::vector<uint8_t> back;
  // 777 does not divide 8192, so pieces straddle the window edges: the eleventh starts at 7770 and
  // runs past 8192. The 26th piece is short, with 575 bytes, and still counts as success; only the
  // next call returns false and ends the loop.
  uint8_t piece[777];
  size_t got = 0;
  while (FileRead(f, piece, sizeof piece, &got)) back.insert(back.end(), piece, piece + got);
  EXPECT_EQ(back, data);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_HANDLE_EOF));

  ASSERT_EQ(FileSeek(f, -5, SeekEnd), 19995u);
  uint8_t ten[10];
  ASSERT_TRUE(FileRead(f, ten, 10, &got));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::memcmp(ten, data.data() + 19995, 5), 0);
  // Cleared so that the end-of-file code checked below can only come from the next read.
  last_error() = {};
  EXPECT_FALSE(FileRead(f, ten, 10, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_HANDLE_EOF));
  // A request for zero bytes succeeds even at the end of the file, where a request for ten has
  // just failed.
  EXPECT_TRUE(FileRead(f, ten, 0, &got));
  EXPECT_TRUE(FileClose(f));
  EXPECT_EQ(OpenFileCount(), 0u);
}

TEST_P(FileObjectTest, SeekRules) {
  const auto data = pattern_bytes(10000, 2);
  FileObject* f = FileOpenRead(u16(make_file(L"s.bin", data)));
  ASSERT_NE(f, nullptr);
  // One seek on a 10000-byte file. The end itself is a valid position, a target before the start
  // gives SYS_NEGATIVE_SEEK, and a target past the end or an unknown origin gives
  // SYS_INVALID_PARAMETER. The INT64 extremes check that the range test holds for the largest
  // offsets.
  struct Case {
    int64_t offset;
    int origin;
    uint64_t want;
    uint32_t error;
  } cases[] = {
      {10000, SeekStart, 10000, 0},
      {10001, SeekStart, kSeekFailed, SYS_INVALID_PARAMETER},
      {-1, SeekStart, kSeekFailed, SYS_NEGATIVE_SEEK},
      {1, SeekEnd, kSeekFailed, SYS_INVALID_PARAMETER},
      {-10001, SeekEnd, kSeekFailed, SYS_NEGATIVE_SEEK},
      {-10000, SeekEnd, 0, 0},
      {INT64_MIN, SeekEnd, kSeekFailed, SYS_NEGATIVE_SEEK},
      {INT64_MAX, SeekStart, kSeekFailed, SYS_INVALID_PARAMETER},
      {0, 3, kSeekFailed, SYS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Reset for each row, because a successful seek is expected to leave the system code at 0.
    last_error() = {};
    EXPECT_EQ(FileSeek(f, c.offset, c.origin), c.want) << c.offset << " " << c.origin;
    EXPECT_EQ(last_error().system, c.error) << c.offset << " " << c.origin;
  }
  ASSERT_EQ(FileSeek(f, 9000, SeekStart), 9000u);
  EXPECT_EQ(FileSeek(f, 1000, SeekCurrent), 10000u);
  EXPECT_EQ(FileSeek(f, 1, SeekCurrent), kSeekFailed);
  // Reaching 0 also proves that the failed seek above did not move the position: from 10001 the
  // same offset would give 1.
  EXPECT_EQ(FileSeek(f, -10000, SeekCurrent), 0u);
  EXPECT_EQ(FileSeek(f, -1, SeekCurrent), kSeekFailed);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_NEGATIVE_SEEK));

  // A seek inside and outside the loaded window lands on the right byte.
  for (uint64_t pos : {uint64_t{8191}, uint64_t{8192}, uint64_t{3}, uint64_t{9999}}) {
    // With 8 KiB windows, 8191 is the last byte of the first and 8192 the first byte of the
    // second. 3 goes back to the first window, and 9999 is the last byte of the file, which leaves
    // the position at the end for the checks after the loop.
    ASSERT_EQ(FileSeek(f, static_cast<int64_t>(pos), SeekStart), pos);
    EXPECT_EQ(FileGetc(f), data[pos]) << pos;
    EXPECT_EQ(FileTell(f), pos + 1);
  }
  EXPECT_EQ(FileGetc(f), -1);
  // 0xFFFF is also what two 0xFF bytes would give, so the return value alone does not tell a
  // caller that the file has ended.
  EXPECT_EQ(FileGetw(f), 0xFFFF);
  FileClose(f);
}

TEST_P(FileObjectTest, ByteReadersCountWhatTheyTake) {
  FileObject* f = FileOpenRead(u16(make_file(L"b.bin", {0x34, 0x12, 0x78})));
  ASSERT_NE(f, nullptr);
  // The low byte comes first: 0x34, 0x12 is read as 0x1234.
  EXPECT_EQ(FileGetw(f), 0x1234);
  EXPECT_EQ(FileGetc(f), 0x78);
  EXPECT_EQ(FileGetc(f), -1);
  // Two bytes from the word and one from the single read; the failed read at the end adds nothing.
  EXPECT_EQ(f->bytesTaken, 3u);
  FileClose(f);
}

TEST_P(FileObjectTest, WritesSeeksAndOverwritesReachTheFile) {
  const std::wstring path = dir_.file(L"w.bin");
  FileObject* f = create(path);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileIsMapped(f), mapped_mode());
  // 25810 bytes, written as 25 pieces of 1000 and a last one of 810, so pieces cross the window
  // edges at 8192, 16384 and 24576.
  std::vector<uint8_t> want = pattern_bytes(3 * 8192 + 1234, 3);
  for (size_t at = 0; at < want.size(); at += 1000) {
    size_t n = want.size() - at < 1000 ? want.size() - at : 1000;
    ASSERT_TRUE(FileWrite(f, want.data() + at, n));
  }
  EXPECT_EQ(FileSize(f), want.size());

  // Overwrite across a window boundary, read it back, then append at the end.
  const auto patch = pattern_bytes(500, 4);
  ASSERT_EQ(FileSeek(f, 8000, SeekStart), 8000u);
  ASSERT_TRUE(FileWrite(f, patch.data(), patch.size()));
  std::copy(patch.begin(), patch.end(), want.begin() + 8000);
  // The patch covers 8000 to 8499. Reading 7990 to 8509 takes in ten bytes on either side, which
  // shows that the overwrite kept its neighbours, and it does so before any flush or close.
  ASSERT_EQ(FileSeek(f, 7990, SeekStart), 7990u);
  std::vector<uint8_t> check(520);
  size_t got = 0;
  ASSERT_TRUE(FileRead(f, check.data(), check.size(), &got));
  ASSERT_EQ(got, check.size());
  EXPECT_TRUE(std::equal(check.begin(), check.end(), want.begin() + 7990));

  ASSERT_EQ(FileSeek(f, 0, SeekEnd), want.size());
  // 9000 bytes are more than one whole 8 KiB window, so a single write has to span windows as it
  // extends the file to 34810 bytes.
  const auto tail = pattern_bytes(9000, 5);
  ASSERT_TRUE(FileWrite(f, tail.data(), tail.size()));
  want.insert(want.end(), tail.begin(), tail.end());
  ASSERT_TRUE(FileFlush(f));
  EXPECT_EQ(FileSize(f), want.size());
  ASSERT_TRUE(FileClose(f));

  // The contents are checked by a separate read after the close, so they must have reached the
  // disk and not just the file object.
  const std::string disk = dir_.read(L"w.bin");
  ASSERT_EQ(disk.size(), want.size());
  EXPECT_EQ(std::memcmp(disk.data(), want.data(), want.size()), 0);
}

TEST_P(FileObjectTest, OneByteInANewFileLeavesOneByte) {
  FileObject* f = create(dir_.file(L"one.bin"));
  ASSERT_NE(f, nullptr);
  const uint8_t b = 0x5A;
  ASSERT_TRUE(FileWrite(f, &b, 1));
  ASSERT_TRUE(FileClose(f));
  // An exact comparison: padding left over from a window or a mapping would make the string
  // longer.
  EXPECT_EQ(dir_.read(L"one.bin"), std::string(1, '\x5A'));

  // A file opened for writing and closed at once stays empty.
  f = create(dir_.file(L"empty.bin"));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(FileClose(f));
  EXPECT_TRUE(dir_.exists(L"empty.bin"));
  EXPECT_EQ(dir_.read(L"empty.bin"), "");
}

TEST_P(FileObjectTest, WriteTimeSetBeforeCloseIsKept) {
  FileObject* f = create(dir_.file(L"t.bin"));
  ASSERT_NE(f, nullptr);
  const auto data = pattern_bytes(10000, 6);
  ASSERT_TRUE(FileWrite(f, data.data(), data.size()));
  FILETIME when;
  when.dwLowDateTime = 0x12345600;  // 2001-02-03 or so
  when.dwHighDateTime = 0x01C08E00;
  // Set after the writes but before the close, so finishing the file, including any data still
  // held back, must not replace this time with the current one.
  ASSERT_TRUE(FileSetTime(f, nullptr, nullptr, &when));
  ASSERT_TRUE(FileClose(f));

  HANDLE h = CreateFileW(dir_.file(L"t.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME got{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  CloseHandle(h);
  EXPECT_EQ(got.dwHighDateTime, when.dwHighDateTime);
  EXPECT_EQ(got.dwLowDateTime, when.dwLowDateTime);
}

TEST_P(FileObjectTest, InvalidUseFailsWithItsCode) {
  FileObject* f = FileOpenRead(u16(make_file(L"ro.bin", {1, 2, 3})));
  ASSERT_NE(f, nullptr);
  last_error() = {};
  EXPECT_FALSE(FileWrite(f, "x", 1));
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_ACCESS_DENIED));
  EXPECT_FALSE(FileRead(nullptr, nullptr, 1, nullptr));
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_INVALID_PARAMETER));
  EXPECT_TRUE(FileClose(f));
  last_error() = {};
  EXPECT_FALSE(FileClose(f));  // no longer open: refused without touching it
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_INVALID_PARAMETER));
  // A pointer that has been closed gives the failure value here too, not a position.
  EXPECT_EQ(FileSeek(f, 0, SeekStart), kSeekFailed);

  EXPECT_EQ(FileOpenRead(u16(dir_.file(L"missing.bin"))), nullptr);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_FILE_NOT_FOUND));
}

TEST_P(FileObjectTest, ReadingSharesWithAWriterOnTheSecondAttempt) {
  const std::wstring path = make_file(L"shared.bin", pattern_bytes(100, 7));
  // Windows refuses a second open that does not share writing while this handle has write access.
  // The open below can therefore succeed only if it ends up sharing both reading and writing.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  FileObject* f = FileOpenRead(u16(path));
  EXPECT_NE(f, nullptr);
  // The null result is tested with EXPECT and this check, so the writer handle is closed even when
  // the open fails.
  if (f) FileClose(f);
  CloseHandle(writer);
}

TEST_P(FileObjectTest, CloseAllClosesEveryFileAndKeepsTheLastError) {
  const auto data = pattern_bytes(100, 8);
  FileObject* a = FileOpenRead(u16(make_file(L"a.bin", data)));
  FileObject* b = create(dir_.file(L"b.bin"));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(FileWrite(b, data.data(), data.size()));
  EXPECT_EQ(OpenFileCount(), 2u);
  // Marker values set just before the call; closing files must not overwrite the error a caller is
  // about to report.
  last_error() = {ERR_CRC, 13};
  CloseAllFiles();
  EXPECT_EQ(OpenFileCount(), 0u);
  EXPECT_EQ(last_error().engine, static_cast<uint32_t>(ERR_CRC));
  EXPECT_EQ(last_error().system, 13u);
  // b was never flushed or closed by the test, so its 100 bytes show that closing all files also
  // writes out pending data.
  EXPECT_EQ(dir_.read(L"b.bin").size(), data.size());
}

TEST_P(FileObjectTest, ByteInterfacesOverAFile) {
  const auto data = pattern_bytes(30000, 9);
  FileObject* w = create(dir_.file(L"io.bin"));
  ASSERT_NE(w, nullptr);
  FileByteSink sink(w);
  ASSERT_TRUE(sink.write(data.data(), data.size()));
  // The sink leaves the file open, so the test closes it, and the sink must not be used
  // afterwards.
  ASSERT_TRUE(FileClose(w));

  FileObject* r = FileOpenRead(u16(dir_.file(L"io.bin")));
  ASSERT_NE(r, nullptr);
  FileByteSource src(r);
  // Ten bytes of spare room make the first read come back short with 30000. The second returns 0
  // while failed() stays false, which is how a caller tells the end of the data from an error.
  std::vector<uint8_t> back(data.size() + 10);
  EXPECT_EQ(src.read(back.data(), back.size()), data.size());
  EXPECT_EQ(src.read(back.data(), 1), 0u);
  EXPECT_FALSE(src.failed());
  back.resize(data.size());
  EXPECT_EQ(back, data);
  FileClose(r);
}

TEST_P(FileObjectTest, ArchiveOpenEndsTheCommandUnlessItIsMadeLater) {
  const u16string missing = u16(dir_.file(L"none.lzh"));
  // For these four commands a missing archive is an ordinary null result; for E below it throws
  // EngineExit.
  for (char16_t cmd : {u'A', u'U', u'M', u'J'}) {
    call_state().command = cmd;
    EXPECT_EQ(myeopen(missing), nullptr);
  }
  call_state().command = u'E';
  call_state().opt.bMessageBox = false;
  try {
    myeopen(missing);
    ADD_FAILURE() << "no fatal exit";
  } catch (const EngineExit& e) {
    EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_CANT_OPEN_ARCHIVE));
  }
  EXPECT_EQ(last_error().engine, static_cast<uint32_t>(ERR_CANT_OPEN_ARCHIVE));
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_FILE_NOT_FOUND));
  // TearDown resets the command and bInError but not this option, so it is put back here.
  call_state().opt.bMessageBox = true;
}

// The generator turns the flag into the test name, giving for example
// Modes/FileObjectTest.SeekRules/Mapped.
INSTANTIATE_TEST_SUITE_P(Modes, FileObjectTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Mapped" : "Buffered"; });

// Mapped writing past one 8 MiB view grows the mapping and still ends at the
// written size.
TEST(FileObjectMapped, GrowsPastOneViewAndCutsBack) {
  ASSERT_TRUE(load_engine_settings());
  // There is no fixture here, so the settings are saved and restored by hand.
  const EngineSettings saved = engine_settings();
  engine_settings().UseMFile = 1;
  ovtest::TempDir dir;
  FileObject* f = FileOpenSub(u16(dir.file(L"big.bin")), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(FileIsMapped(f));
  const size_t total = 2 * kMappedWindow + 4097;
  // 65539 bytes do not divide the view size, so some writes cross a view edge. The byte at file
  // offset p is chunk[p % 65539], which lets the check below work without a copy of the whole
  // file.
  const auto chunk = pattern_bytes(65536 + 3, 10);
  for (size_t done = 0; done < total;) {
    size_t n = total - done < chunk.size() ? total - done : chunk.size();
    ASSERT_TRUE(FileWrite(f, chunk.data(), n));
    done += n;
  }
  // Two bytes before the edge, so the four-byte read takes two from each view. With 8 MiB views
  // the offset is 8388606, and at is 65153.
  ASSERT_EQ(FileSeek(f, kMappedWindow - 2, SeekStart), kMappedWindow - 2);
  uint8_t four[4];
  size_t got = 0;
  ASSERT_TRUE(FileRead(f, four, 4, &got));
  const size_t at = (kMappedWindow - 2) % chunk.size();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four[i], chunk[(at + i) % chunk.size()]) << i;
  ASSERT_TRUE(FileClose(f));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(GetFileAttributesExW(dir.file(L"big.bin").c_str(), GetFileExInfoStandard, &info));
  // The size is queried after the close, when the file must be cut back to exactly the bytes
  // written, with no remainder of the last view.
  EXPECT_EQ(info.nFileSizeLow, total);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  engine_settings() = saved;
}

}  // namespace
}  // namespace ov

#else

// Without the engine objects this one test is reported as skipped, so the absence of the file
// tests shows in the results.
TEST(FileObject, NeedsTheEngineLinked) { GTEST_SKIP() << "engine internals are not linked into this program"; }

#endif

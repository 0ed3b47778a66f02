// The archive check behind command W, through the engine's own command path.
#include <gtest/gtest.h>

#include "support/engine_dll.h"

#ifdef OV_ENGINE_LINKED
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/codec/crc16.h"
#include "engine/command/settings_win32.h"

namespace {

// A level-0 member stored with -lh0-.
std::string StoredMember(const std::string& name, const std::string& data, bool rightCrc = false) {
  std::string h;
  // The size byte leaves out itself and the checksum byte: 22 fixed bytes plus the name, 27 for
  // "a.txt".
  h += static_cast<char>(22 + name.size());
  // Holds the checksum's place until the rest of the header is known.
  h += '\0';
  h += "-lh0-";
  // Writes the low byte first, as the format stores its numbers.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i));
  };
  // Packed and original size are equal because -lh0- stores data as it is.
  put32(static_cast<uint32_t>(data.size()));
  put32(static_cast<uint32_t>(data.size()));
  put32(0x5A6B3C21);  // a DOS date and time
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  // Without rightCrc the field is 0, which is wrong for the data used here but goes unseen as long
  // as nothing is decoded.
  uint16_t crc = rightCrc ? ov::crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()) : 0;
  h += static_cast<char>(crc & 0xFF);
  h += static_cast<char>(crc >> 8);
  unsigned sum = 0;
  // Sums from byte 2, behind size and checksum; the cast below keeps the low eight bits.
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum);
  return h + data;
}

// Runs one command between Init and EndCall and hands back its code. Mode 1 looks at headers, mode
// 2 also decodes the members.
uint32_t RunCheck(const std::wstring& archive, unsigned mode, uint32_t* members) {
  ov::load_engine_settings();
  ov::Init();
  // The quotes keep a path with blanks in one piece. The cast works because wchar_t has 16 bits on
  // Windows.
  std::u16string line = u"W -gm1 \"" + std::u16string(reinterpret_cast<const char16_t*>(archive.c_str())) + u"\"";
  const ov::CommandOutcome run = ov::RunInternalCommand(line.c_str(), mode);
  *members = run.check.members;
  ov::EndCall();
  return run.code;
}

TEST(ArchiveCheckCommand, CountsMembersAndRefusesNonArchives) {
  ovtest::TempDir dir;
  std::string arc = StoredMember("a.txt", "hello") + StoredMember("b.txt", "world!") + std::string(1, '\0');
  dir.write(L"ok.lzh", arc);
  // Puts 3002 bytes in front, so the check has to search for the first header.
  dir.write(L"sfx.exe", "MZ" + std::string(3000, '\x90') + arc);
  dir.write(L"text.lzh", "no archive here, only the word -lh5- in text");
  uint32_t members = 0;
  EXPECT_EQ(RunCheck(dir.file(L"ok.lzh"), 1, &members), 0u);
  EXPECT_EQ(members, 2u);
  EXPECT_EQ(RunCheck(dir.file(L"sfx.exe"), 1, &members), 0u);
  EXPECT_EQ(members, 2u);
  EXPECT_EQ(RunCheck(dir.file(L"text.lzh"), 1, &members), ov::ERR_NOT_ARCHIVE);
  // A damaged second header: the quick check reads only three headers and
  // stops at the damage as the basic check does.
  std::string broken = arc;
  // The first member takes 29 header and 5 data bytes, so the second starts at 34 and its checksum
  // is byte 35.
  broken[StoredMember("a.txt", "hello").size() + 1] ^= 0x55;  // checksum of the second header
  dir.write(L"broken.lzh", broken);
  EXPECT_NE(RunCheck(dir.file(L"broken.lzh"), 1, &members), 0u);
}

TEST(ArchiveCheckCommand, FullCheckDecodesEveryMember) {
  ovtest::TempDir dir;
  dir.write(L"good.lzh", StoredMember("a.txt", "hello", true) + StoredMember("b.txt", "world!", true) + '\0');
  dir.write(L"bad.lzh", StoredMember("a.txt", "hello", true) + StoredMember("b.txt", "world!", false) + '\0');
  uint32_t members = 0;
  EXPECT_EQ(RunCheck(dir.file(L"good.lzh"), 2, &members), 0u);
  EXPECT_EQ(members, 2u);
  // The header of "b.txt" is sound, so its wrong data CRC comes to light only by decoding.
  EXPECT_EQ(RunCheck(dir.file(L"bad.lzh"), 2, &members), ov::ERR_PACKED_BROKEN);
  EXPECT_EQ(RunCheck(dir.file(L"bad.lzh"), 1, &members), 0u);  // headers alone are fine
}

}  // namespace
#endif

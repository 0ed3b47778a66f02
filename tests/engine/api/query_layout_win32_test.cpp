// The member records at the byte level: FindFirst/FindNext fill a raw buffer
// and every field is read back at its published offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/individual_info.h"
#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"

namespace ovtest {
namespace {

// Builds the value byte by byte, little-endian, so it works at unaligned offsets. The top byte is
// widened first, since shifting a promoted int by 24 could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Stops at the first zero unit or after chars units, so a field without a terminator does not run
// into its neighbour.
std::wstring WideAt(const uint8_t* p, size_t chars) {
  std::wstring s;
  for (size_t i = 0; i < chars && U16(p + 2 * i); ++i) s += static_cast<wchar_t>(U16(p + 2 * i));
  return s;
}

// The tests cast raw buffers to the client structs, so their sizes must agree with the engine's.
// The offsets inside are checked by the tests below.
static_assert(sizeof(ClientInfo) == sizeof(ov::INDIVIDUALINFO) && sizeof(ClientInfoW) == sizeof(ov::INDIVIDUALINFOW));

class QueryLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    TestMember m;
    m.path = u"dir/name.txt";
    // 16 characters, stored uncompressed: both size fields read back as 16 and the ratio as 1000
    // thousandths.
    m.data = "some stored data";
    m.attributes = 0x27;  // archive, system, hidden, read-only
    m.fixedCrc = true;
    m.crc = 0xBEEF;
    m.osId = 'w';
    dir.write(L"l.lzh", ArchiveBytes({m}));
    h = api.OpenArchiveW(nullptr, dir.file(L"l.lzh").c_str(), kNoMessageBoxes);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, when h may still be null.
    if (h) api.CloseArchive(h);
  }
  void CheckCommonPart(const uint8_t* r) {
    EXPECT_EQ(U32(r + 0), 16u);
    EXPECT_EQ(U32(r + 4), 16u);
    EXPECT_EQ(U32(r + 8), 0xBEEFu);
    EXPECT_EQ(U32(r + 12), 0u);
    EXPECT_EQ(U32(r + 16), 19u);  // 'w'
    EXPECT_EQ(U16(r + 20), 1000);
    EXPECT_EQ(U16(r + 22), api.GetDate(h));
    EXPECT_EQ(U16(r + 24), api.GetTime(h));
  }

  EngineDll dll;
  QueryApi api{dll};
  TempDir dir;
  HARC h = nullptr;
};

// The offsets leave no gaps: 26 + 513 name bytes = 539, + 3 = 542, + 8 = 550, + 8 = 558. The 0xCC
// fill shows which bytes the call wrote and that nothing after 558 was touched.
TEST_F(QueryLayout, NarrowRecordIs558PackedBytes) {
  uint8_t raw[600];
  std::memset(raw, 0xCC, sizeof raw);
  ASSERT_EQ(api.FindFirst(h, "", reinterpret_cast<ClientInfo*>(raw)), 0);
  CheckCommonPart(raw);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 26), "dir/name.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 539), 3), std::string(3, '\0'));
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 542), "ASHR");
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 550), "-lh0-");
  for (size_t i = 558; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0xCC) << i;
}

// Same order as the narrow record with two-byte units: 26 + 2 * 513 = 1052, + 6 = 1058, + 16 =
// 1074, + 16 = 1090.
TEST_F(QueryLayout, WideRecordIs1090PackedBytes) {
  uint8_t raw[1200];
  std::memset(raw, 0xCC, sizeof raw);
  ASSERT_EQ(api.FindFirstW(h, L"", reinterpret_cast<ClientInfoW*>(raw)), 0);
  CheckCommonPart(raw);
  EXPECT_EQ(WideAt(raw + 26, 513), L"dir/name.txt");
  for (size_t i = 1052; i < 1058; ++i) EXPECT_EQ(raw[i], 0) << i;
  EXPECT_EQ(WideAt(raw + 1058, 8), L"ASHR");
  EXPECT_EQ(WideAt(raw + 1074, 8), L"-lh0-");
  for (size_t i = 1090; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0xCC) << i;
}

TEST(QueryValues, OsTypesRatioAttributeText) {
  const struct {
    char id;
    uint32_t type;
  } os[] = {{'M', 0}, {'U', 2},  {'m', 4},  {'2', 5},  {'9', 11}, {'K', 12}, {'3', 13},
            {'H', 14}, {'C', 15}, {'F', 16}, {'R', 17}, {'W', 18}, {'w', 19}, {'J', 10}, {0, 10}};
  for (const auto& c : os) EXPECT_EQ(ov::os_type_of(static_cast<uint8_t>(c.id)), c.type) << c.id;
  // An empty member has no size to divide by and gives 0.
  EXPECT_EQ(ov::ratio_of(0, 0), 0);
  EXPECT_EQ(ov::ratio_of(10, 5ull << 30), 0);
  EXPECT_EQ(ov::ratio_of(333, 1000), 333);
  // Data that grew gives more than 1000; the result is not capped there.
  EXPECT_EQ(ov::ratio_of(1200, 1000), 1200);
  // 0x37 is 0x27 plus bit 0x10, which adds no letter to the text. The last letter is R or W, not a
  // dash.
  const struct {
    uint32_t attributes;
    const char* text;
  } attrs[] = {{0x00, "---W"}, {0x20, "A--W"}, {0x21, "A--R"}, {0x04, "-S-W"}, {0x02, "--HW"}, {0x37, "ASHR"}};
  for (const auto& c : attrs) EXPECT_STREQ(ov::attribute_text(c.attributes).text, c.text) << c.attributes;
}

}  // namespace
}  // namespace ovtest

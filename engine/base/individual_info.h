// The member record of the common archiver interface as FindFirst/FindNext
// fill it, narrow (558 bytes) and wide (1090 bytes), packed; and the values
// every query derives from a header: OS type number, ratio, attribute string.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ov {

inline constexpr size_t kInfoNameUnits = 513;

#pragma pack(push, 1)
struct INDIVIDUALINFO {
  uint32_t dwOriginalSize;
  uint32_t dwCompressedSize;
  uint32_t dwCRC;
  uint32_t uFlag;
  uint32_t uOSType;
  uint16_t wRatio;
  uint16_t wDate;
  uint16_t wTime;
  char szFileName[kInfoNameUnits];
  char dummy1[3];
  char szAttribute[8];
  char szMode[8];
};

struct INDIVIDUALINFOW {
  uint32_t dwOriginalSize;
  uint32_t dwCompressedSize;
  uint32_t dwCRC;
  uint32_t uFlag;
  uint32_t uOSType;
  uint16_t wRatio;
  uint16_t wDate;
  uint16_t wTime;
  char16_t szFileName[kInfoNameUnits];
  char16_t dummy1[3];
  char16_t szAttribute[8];
  char16_t szMode[8];
};
#pragma pack(pop)

static_assert(sizeof(INDIVIDUALINFO) == 558);
static_assert(offsetof(INDIVIDUALINFO, dwCompressedSize) == 4);
static_assert(offsetof(INDIVIDUALINFO, dwCRC) == 8);
static_assert(offsetof(INDIVIDUALINFO, uFlag) == 12);
static_assert(offsetof(INDIVIDUALINFO, uOSType) == 16);
static_assert(offsetof(INDIVIDUALINFO, wRatio) == 20);
static_assert(offsetof(INDIVIDUALINFO, wDate) == 22);
static_assert(offsetof(INDIVIDUALINFO, wTime) == 24);
static_assert(offsetof(INDIVIDUALINFO, szFileName) == 26);
static_assert(offsetof(INDIVIDUALINFO, dummy1) == 539);
static_assert(offsetof(INDIVIDUALINFO, szAttribute) == 542);
static_assert(offsetof(INDIVIDUALINFO, szMode) == 550);

static_assert(sizeof(INDIVIDUALINFOW) == 1090);
static_assert(offsetof(INDIVIDUALINFOW, wTime) == 24);
static_assert(offsetof(INDIVIDUALINFOW, szFileName) == 26);
static_assert(offsetof(INDIVIDUALINFOW, dummy1) == 1052);
static_assert(offsetof(INDIVIDUALINFOW, szAttribute) == 1058);
static_assert(offsetof(INDIVIDUALINFOW, szMode) == 1074);

// OS type number of a header's OS id byte ('M' 0, 'U' 2, ...); 10 for any
// other id and for none.
constexpr uint32_t os_type_of(uint16_t osId) {
  switch (osId) {
    case 'M': return 0;
    case 'U': return 2;
    case 'm': return 4;
    case '2': return 5;
    case '9': return 11;
    case 'K': return 12;
    case '3': return 13;
    case 'H': return 14;
    case 'C': return 15;
    case 'F': return 16;
    case 'R': return 17;
    case 'W': return 18;
    case 'w': return 19;
    default: return 10;
  }
}

// Packed size per mille of the original size; 0 for an empty original.
constexpr uint16_t ratio_of(uint64_t packed, uint64_t original) {
  if (original == 0) return 0;
  // Both sizes come from a header; keep the product inside 64 bits.
  if (packed > UINT64_MAX / 1000) return static_cast<uint16_t>(packed / (original / 1000 ? original / 1000 : 1));
  return static_cast<uint16_t>(packed * 1000 / original);
}

// "---W" with 'A' (archive 0x20), 'S' (system 0x04), 'H' (hidden 0x02) and
// 'R' (read-only 0x01) in their places, then a terminator.
struct AttributeText {
  char text[5];
};
constexpr AttributeText attribute_text(uint32_t attributes) {
  AttributeText a{{'-', '-', '-', 'W', '\0'}};
  if (attributes & 0x20) a.text[0] = 'A';
  if (attributes & 0x04) a.text[1] = 'S';
  if (attributes & 0x02) a.text[2] = 'H';
  if (attributes & 0x01) a.text[3] = 'R';
  return a;
}

static_assert(os_type_of('M') == 0 && os_type_of('w') == 19 && os_type_of(0) == 10 && os_type_of('Z') == 10);
static_assert(ratio_of(500, 1000) == 500 && ratio_of(5, 0) == 0);
static_assert(attribute_text(0x21).text[0] == 'A' && attribute_text(0x21).text[3] == 'R');

}  // namespace ov

// The version information text: the program's version, the Windows edition
// and one line per archiver library and companion file, in four layouts.
// Plain data in, text out; the dialog gathers the facts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

using VersionString = std::u16string;

enum class VersionLayout : int { kFull = 0, kHeader = 1, kNames = 2, kValues = 3 };

enum class PlatformLine { kWin32s, kWindows9x, kNt };

// What the system reports about itself.
struct SystemFacts {
  PlatformLine line = PlatformLine::kNt;
  uint32_t major = 0, minor = 0;
  uint32_t build = 0;               // low 16 bits are printed
  VersionString servicePackText;    // the version record's service-pack text (9x editions)
  VersionString csdVersion;         // NT: "CSDVersion" of the registry; empty elsewhere
  bool server = false;              // product type other than workstation
  uint32_t suiteMask = 0;
  uint32_t productKind = 0;         // GetProductInfo
  bool mediaCenter = false, tabletPc = false, serverR2 = false, starter = false;
  bool wow64 = false;               // a 32-bit process on 64-bit Windows
  bool wine = false;
};

// One library or companion line. A version of 0 prints the load status.
struct VersionLine {
  VersionString name;
  int32_t version = 0;
  int32_t subVersion = 0;
  int32_t knownVersion = 0;
  int32_t versionStyle = 21;
  int32_t loadStatus = 0;
};

struct VersionFacts {
  bool hasProductVersion = false;
  uint16_t productVersion[4] = {};
  SystemFacts system;
  std::vector<VersionLine> lines;
};

// "installed." lines: a companion found without a version of its own.
inline constexpr int32_t kStyleInstalled = 51;

VersionString EditionName(const SystemFacts& s);
VersionString EditionSuffix(const SystemFacts& s);
VersionString LoadStatusText(int32_t status);
// The version (with the reference in brackets when older) or the status text.
VersionString VersionValueText(const VersionLine& line);

// Appends the text in the layout; `failure` puts the report of a start-up
// without usable library in place of the maker's notice.
void AppendVersionText(VersionString& dest, const VersionFacts& facts, bool failure, VersionLayout layout);

}  // namespace orvel

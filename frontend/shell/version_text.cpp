/*
 * Turns the gathered facts about the system and the libraries into the text of the version dialog.
 * AppendVersionText drives the work: it writes the header where the layout has one, then walks the
 * library lines once and prints name, value or both. The Windows edition is found by narrowing
 * from platform line to major version, then to minor version, suite bits or product kind. Nothing
 * here keeps state or asks the system, so the same facts give the same text, apart from the
 * interface texts used in the failure header.
 */
#include "frontend/shell/version_text.h"

#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

constexpr char16_t kNewLine[] = u"\r\n";
constexpr size_t kNameWidth = 21;

// The interface texts hold only characters of the basic plane.
VersionString FromText(const wchar_t* t) {
  // Copies unit by unit, which is enough because characters of the basic plane need no surrogate
  // pair.
  VersionString out;
  for (; *t; ++t) out += static_cast<char16_t>(*t);
  return out;
}

VersionString Number(uint32_t v) {
  VersionString digits;
  // The test comes after the first digit, so 0 prints as "0". For 907 the digits go in front one
  // by one: "7", "07", "907".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  return digits;
}

VersionString TwoDigits(uint32_t v) {
  VersionString s = Number(v);
  return s.size() < 2 ? u"0" + s : s;
}

// Versions are stored times 100: 105 gives "1.05" padded and "1.5" unpadded. A negative value
// counts as 0.
VersionString DottedPair(int32_t v, bool padMinor) {
  const auto u = static_cast<uint32_t>(v < 0 ? 0 : v);
  return Number(u / 100) + u"." + (padMinor ? TwoDigits(u % 100) : Number(u % 100));
}

char16_t FirstNonBlank(const VersionString& s) {
  for (char16_t c : s)
    if (c != u' ' && c != u'\t') return c;
  // An empty or blank text gives 0, which matches no letter, so the callers fall back to the plain
  // edition name.
  return 0;
}

// These are bits of the suite mask and are tested with &, as several can be set at once. The
// product kinds below are whole values and are compared for equality.
constexpr uint32_t kSuiteEnterprise = 0x0002, kSuiteDatacenter = 0x0080, kSuitePersonal = 0x0200,
                   kSuiteBlade = 0x0400, kSuiteStorageServer = 0x2000, kSuiteComputeServer = 0x4000,
                   kSuiteHomeServer = 0x8000;
constexpr uint32_t kProductUnlicensed = 0xABCDABCD;
constexpr uint32_t kProductProfessional = 0x30;

struct KindName {
  uint32_t kind;
  const char16_t* name;
};

// Vista and 7 workstation editions; 6 and 16 differ between the two.
constexpr KindName kWorkstationKinds[] = {
    {1, u"Ultimate"},      {28, u"Ultimate"},     {2, u"Home Basic"}, {5, u"Home Basic"},
    {3, u"Home Premium"},  {26, u"Home Premium"}, {4, u"Enterprise"}, {27, u"Enterprise"},
    {11, u"Starter"},      {kProductUnlicensed, u"Unlicensed"},
};

constexpr KindName kServerKinds[] = {
    {7, u"Server 2008 Standard"},   {13, u"Server 2008 Standard"},   {36, u"Server 2008 Standard"},
    {40, u"Server 2008 Standard"},  {8, u"Server 2008 Datacenter"},  {12, u"Server 2008 Datacenter"},
    {37, u"Server 2008 Datacenter"}, {39, u"Server 2008 Datacenter"}, {9, u"Small Business Server 2008"},
    {10, u"Server 2008 Enterprise"}, {14, u"Server 2008 Enterprise"}, {15, u"Server 2008 Enterprise"},
    {38, u"Server 2008 Enterprise"}, {41, u"Server 2008 Enterprise"}, {17, u"Web Server 2008"},
    {29, u"Web Server 2008"},       {18, u"Cluster Server 2008"},    {19, u"Home Server 2008"},
    {20, u"Storage Server 2008 Express"}, {21, u"Storage Server 2008 Standard"},
    {22, u"Storage Server 2008 Workgroup"}, {23, u"Storage Server 2008 Enterprise"},
    {24, u"Server 2008 for Small Business"}, {25, u"Small Business Server 2008 Premium"},
    {30, u"Essential Business Server 2008 Management Server"},
    {31, u"Essential Business Server 2008 Security Server"},
    {32, u"Essential Business Server 2008 Messaging Server"},
    {kProductUnlicensed, u"Server 2008 Unlicensed"},
};

// The array goes in by reference, so its length is deduced and a table can grow without a count to
// maintain. The first match wins.
template <size_t N>
const char16_t* FindKind(const KindName (&table)[N], uint32_t kind, const char16_t* otherwise) {
  for (const KindName& k : table)
    if (k.kind == kind) return k.name;
  return otherwise;
}

VersionString Windows95Edition(const SystemFacts& s) {
  // Case matters for one letter: "A" is OSR1 but "a" is SP1.
  switch (FirstNonBlank(s.servicePackText)) {
    case u'A': return u"95 OSR1";
    case u'B':
    // On 9x the high word of the build repeats the version number, so only the low word is
    // compared. 0x040004BE gives 1214 and thus OSR2.1; 0x04000457 gives 1111 and thus OSR2.
    case u'b': return (s.build & 0xFFFF) >= 1200 ? u"95 OSR2.1" : u"95 OSR2";
    case u'C':
    case u'c': return u"95 OSR2.5";
    case u'a': return u"95 SP1";
    default: return u"95";
  }
}

VersionString Edition9x(const SystemFacts& s) {
  if (s.major != 4) return u"Unknown 9X";
  switch (s.minor) {
    case 0: return Windows95Edition(s);
    case 10: return FirstNonBlank(s.servicePackText) == u'A' ? u"98SE" : u"98";
    case 90: return u"Me";
    default: return u"Unknown 9X";
  }
}

VersionString Server2003Edition(uint32_t suite) {
  if (suite & kSuiteEnterprise) return u"Server 2003 Enterprise Edition";
  if (suite & kSuiteDatacenter) return u"Server 2003 Datacenter Edition";
  if (suite & kSuiteBlade) return u"Server 2003 Web Edition";
  if (suite & kSuiteComputeServer) return u"Server 2003 Compute Cluster Edition";
  if (suite & kSuiteStorageServer) return u"Storage Server 2003";
  if (suite & kSuiteHomeServer) return u"Home Server";
  return u"Server 2003 Standard Edition";
}

VersionString EditionNt5(const SystemFacts& s) {
  if (!s.server) {
    if (s.minor == 0) return u"2000 Professional";
    // A workstation with version 5.2 is the 64-bit XP, so it shares the names of 5.1.
    if (s.minor == 1 || s.minor == 2) return s.suiteMask & kSuitePersonal ? u"XP Home Edition" : u"XP Professional";
    return u"NT";
  }
  switch (s.minor) {
    case 0:
      // A mask can hold both bits; 0x0082 has to stop here and not at the Enterprise test.
      if (s.suiteMask & kSuiteDatacenter) return u"2000 Datacenter Server";
      if (s.suiteMask & kSuiteEnterprise) return u"2000 Advanced Server";
      return u"2000 Server";
    case 1: return u"2002 .NET Server";
    case 2: return Server2003Edition(s.suiteMask);
    default: return u"NT";
  }
}

VersionString EditionNt6(const SystemFacts& s) {
  if (s.server) return FindKind(kServerKinds, s.productKind, u"Server 2008 Unknown");
  if (s.minor > 1) return u"NT";
  // The same kind is named per system: 6 becomes "Vista Business" for minor 0 and "7 Professional"
  // for minor 1.
  const bool vista = s.minor == 0;
  VersionString name = vista ? u"Vista " : u"7 ";
  // 0x30 is the kind that Windows 7 Professional itself reports.
  if (s.productKind == 6 || s.productKind == 16 || (!vista && s.productKind == kProductProfessional))
    return name + (vista ? u"Business" : u"Professional");
  return name + FindKind(kWorkstationKinds, s.productKind, u"Unknown");
}

void AppendLine(VersionString& dest, const VersionString& text) {
  dest += text;
  dest += kNewLine;
}

void AppendHeader(VersionString& dest, const VersionFacts& f, bool failure) {
  if (f.hasProductVersion) {
    const uint16_t* v = f.productVersion;
    // Only the second part is padded: {1, 5, 2, 0} prints as 1.05.2.0.
    dest += u"Orveling Ver " + Number(v[0]) + u"." + TwoDigits(v[1]) + u"." + Number(v[2]) + u"." + Number(v[3]) +
            u"\r\n\r\n";
  }
  if (failure)
    dest += FromText(texts().requiresCommon) + kNewLine + FromText(texts().archiverDlls) + u"\r\n\r\n";
  else
    dest += u"Orvel, the archive manager of Orveling.\r\nWritten and maintained by the Orveling team.\r\n\r\n";
  const SystemFacts& s = f.system;
  // Each optional part brings its own leading blank, so absent parts leave no gap.
  dest += u"Windows " + EditionName(s) + EditionSuffix(s) + (s.wow64 ? u" x64" : u"") + (s.wine ? u" on Wine" : u"") +
          kNewLine + Number(s.major) + u"." + Number(s.minor);
  // The service-pack line keeps its line break when empty, so the header has the same number of
  // lines on every platform.
  dest += u" / Build " + Number(s.build & 0xFFFF) + kNewLine +
          (s.line == PlatformLine::kNt ? s.csdVersion : VersionString()) + u"\r\n\r\n";
}

}  // namespace

VersionString EditionName(const SystemFacts& s) {
  switch (s.line) {
    case PlatformLine::kWin32s: return u"32s";
    case PlatformLine::kWindows9x: return Edition9x(s);
    case PlatformLine::kNt: break;
  }
  if (s.major == 5) return EditionNt5(s);
  if (s.major == 6) return EditionNt6(s);
  return u"NT";
}

VersionString EditionSuffix(const SystemFacts& s) {
  // Only 5.1 and 5.2 carry a suffix, and the first flag set decides; two suffixes are never
  // joined.
  if (s.line != PlatformLine::kNt || s.major != 5 || (s.minor != 1 && s.minor != 2)) return {};
  if (s.mediaCenter) return u" (MCE)";
  if (s.tabletPc) return u" (TPE)";
  if (s.serverR2) return u" (R2)";
  if (s.starter) return u" (SE)";
  return {};
}

VersionString LoadStatusText(int32_t status) {
  switch (status) {
    case 0: return u"skipped.";
    case 1: return u"ignored.";
    case 2: return u"not installed.";
    case 3: return u"load error.";
    case 4: return u"unknown dll.";
    case 5: return u"too old.";
    case 6: return u"unrar.dll error.";
    case 8: return u"not required.";
    case 9: return u"denied.";
    // A status without a text, such as 7, leaves the value empty while its line is still printed.
    default: return {};
  }
}

VersionString VersionValueText(const VersionLine& line) {
  if (line.version == 0) return LoadStatusText(line.loadStatus);
  VersionString text;
  // The tens digit of the style picks the form of the version, the units digit the padding of the
  // reference. Style 21 with version 123 and known version 130 gives "1.23 [1.30]"; a units digit
  // of 2 leaves the reference unpadded.
  switch (line.versionStyle / 10) {
    case 1: {
      const auto sub = static_cast<uint32_t>(line.subVersion < 0 ? 0 : line.subVersion);
      text = DottedPair(line.version, true) + u"." + Number(sub / 100) + u"." + Number(sub % 100);
      break;
    }
    case 3: text = DottedPair(line.version, false); break;
    // Returns at once, so no reference is ever added. The version must still be nonzero, or the
    // load status above is printed instead.
    case 5: return u"installed.";
    default: text = DottedPair(line.version, true); break;
  }
  if (line.version < line.knownVersion)
    text += u" [" + DottedPair(line.knownVersion, line.versionStyle % 10 != 2) + u"]";
  return text;
}

void AppendVersionText(VersionString& dest, const VersionFacts& facts, bool failure, VersionLayout layout) {
  if (layout == VersionLayout::kFull || layout == VersionLayout::kHeader) AppendHeader(dest, facts, failure);
  if (layout == VersionLayout::kHeader) return;
  // Names and values are printed by separate calls in the same order with one line per entry, so
  // row n of one column belongs to row n of the other.
  for (const VersionLine& line : facts.lines) {
    switch (layout) {
      case VersionLayout::kFull: {
        VersionString name = line.name;
        // Pads short names so that the colons line up; a name of more than 21 characters is kept
        // whole and pushes its colon right.
        if (name.size() < kNameWidth) name.append(kNameWidth - name.size(), u' ');
        AppendLine(dest, name + u" : " + VersionValueText(line));
        break;
      }
      case VersionLayout::kNames: AppendLine(dest, line.name); break;
      case VersionLayout::kValues: AppendLine(dest, u": " + VersionValueText(line)); break;
      case VersionLayout::kHeader: break;
    }
  }
}

}  // namespace orvel

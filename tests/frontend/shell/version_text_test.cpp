/*
 * Checks the texts of the version display from plain data, with no window or library involved.
 * Small builders fill in facts about a system, and the tests compare the edition name, suffix,
 * version value and whole layouts made from them. Results are converted to UTF-8 first, so
 * expectations are ordinary literals and failures print readably. The layout tests share one set
 * of sample facts and change what they need.
 */
#include "frontend/shell/version_text.h"

#include <gtest/gtest.h>

#include "engine/base/text.h"

namespace {

using orvel::PlatformLine;
using orvel::SystemFacts;
using orvel::VersionFacts;
using orvel::VersionLayout;
using orvel::VersionLine;

std::string Utf8(const std::u16string& s) { return ov::u16_to_utf8(s); }

// Describes an NT-line system. In the table below the product kind decides the 6.x names, while
// the suite bits decide those of 5.x.
SystemFacts Nt(uint32_t major, uint32_t minor, uint32_t kind = 0, bool server = false, uint32_t suite = 0) {
  SystemFacts s;
  s.line = PlatformLine::kNt;
  s.major = major;
  s.minor = minor;
  s.productKind = kind;
  s.server = server;
  s.suiteMask = suite;
  return s;
}

// Describes a 9x system of major version 4. The service pack text carries the letter that tells
// the releases apart; the build matters for the B releases.
SystemFacts Nine(uint32_t minor, const char16_t* sp, uint32_t build = 950) {
  SystemFacts s;
  s.line = PlatformLine::kWindows9x;
  s.major = 4;
  s.minor = minor;
  s.servicePackText = sp;
  s.build = build;
  return s;
}

TEST(VersionText, EditionNamesFollowTheSystemTable) {
  // Rows with two suite bits fix the order of the checks: 0x80 with 0x2 is Datacenter on 2000 but
  // Enterprise on Server 2003. Service pack letters are equally particular: " A" is OSR1 but "a"
  // is SP1, and B turns from OSR2 at build 1111 to OSR2.1 at 1212. Kind 0x30 is known on 6.1 and
  // unknown on 6.0. NT versions the table doesn't hold, such as 5.3 or 10.0, come out as plain
  // "NT".
  struct Case {
    SystemFacts facts;
    const char* name;
  } cases[] = {
      {[] { SystemFacts s; s.line = PlatformLine::kWin32s; return s; }(), "32s"},
      {Nine(0, u""), "95"},
      {Nine(0, u" A"), "95 OSR1"},
      {Nine(0, u" B", 1111), "95 OSR2"},
      {Nine(0, u" b", 1212), "95 OSR2.1"},
      {Nine(0, u"C"), "95 OSR2.5"},
      {Nine(0, u"a"), "95 SP1"},
      {Nine(0, u"X"), "95"},
      {Nine(10, u" A "), "98SE"},
      {Nine(10, u""), "98"},
      {Nine(90, u""), "Me"},
      {Nine(20, u""), "Unknown 9X"},
      {[] { SystemFacts s = Nine(0, u""); s.major = 5; return s; }(), "Unknown 9X"},
      {Nt(4, 0), "NT"},
      {Nt(10, 0), "NT"},
      {Nt(5, 0), "2000 Professional"},
      {Nt(5, 1, 0, false, 0x200), "XP Home Edition"},
      {Nt(5, 2), "XP Professional"},
      {Nt(5, 0, 0, true, 0x80 | 0x2), "2000 Datacenter Server"},
      {Nt(5, 0, 0, true, 0x2), "2000 Advanced Server"},
      {Nt(5, 0, 0, true), "2000 Server"},
      {Nt(5, 1, 0, true), "2002 .NET Server"},
      {Nt(5, 2, 0, true, 0x2 | 0x80), "Server 2003 Enterprise Edition"},
      {Nt(5, 2, 0, true, 0x80), "Server 2003 Datacenter Edition"},
      {Nt(5, 2, 0, true, 0x400), "Server 2003 Web Edition"},
      {Nt(5, 2, 0, true, 0x4000), "Server 2003 Compute Cluster Edition"},
      {Nt(5, 2, 0, true, 0x2000), "Storage Server 2003"},
      {Nt(5, 2, 0, true, 0x8000), "Home Server"},
      {Nt(5, 2, 0, true), "Server 2003 Standard Edition"},
      {Nt(5, 3), "NT"},
      {Nt(6, 0, 1), "Vista Ultimate"},
      {Nt(6, 0, 6), "Vista Business"},
      {Nt(6, 1, 16), "7 Professional"},
      {Nt(6, 1, 0x30), "7 Professional"},
      {Nt(6, 0, 0x30), "Vista Unknown"},
      {Nt(6, 1, 26), "7 Home Premium"},
      {Nt(6, 1, 11), "7 Starter"},
      {Nt(6, 1, 0xABCDABCD), "7 Unlicensed"},
      {Nt(6, 1, 99), "7 Unknown"},
      {Nt(6, 2, 1), "NT"},
      {Nt(6, 0, 40, true), "Server 2008 Standard"},
      {Nt(6, 1, 9, true), "Small Business Server 2008"},
      {Nt(6, 0, 32, true), "Essential Business Server 2008 Messaging Server"},
      {Nt(6, 0, 0xABCDABCD, true), "Server 2008 Unlicensed"},
      {Nt(6, 0, 99, true), "Server 2008 Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8(orvel::EditionName(c.facts)), c.name);
  }
}

TEST(VersionText, EditionSuffixOnlyOnXpAndServer2003InItsOrder) {
  SystemFacts xp = Nt(5, 1);
  // All four marks are on at first and are taken away one by one, so each check shows which mark
  // is next in rank. At most one is ever printed.
  xp.mediaCenter = xp.tabletPc = xp.serverR2 = xp.starter = true;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(xp)), " (MCE)");
  xp.mediaCenter = false;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(xp)), " (TPE)");
  xp.tabletPc = false;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(xp)), " (R2)");
  xp.serverR2 = false;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(xp)), " (SE)");
  xp.starter = false;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(xp)), "");
  // The same mark on 6.1 must add nothing, as suffixes stop with the 5.x systems.
  SystemFacts seven = Nt(6, 1, 6);
  seven.mediaCenter = true;
  EXPECT_EQ(Utf8(orvel::EditionSuffix(seven)), "");
}

TEST(VersionText, VersionStylesReferencesAndStatusTexts) {
  // The numbers in a row are version, sub version, reference version, style and status. Style 11
  // prints four parts, so 265 with 1203 gives 2.65.12.3. Style 21 keeps two digits after the point
  // (5 gives 0.05), while style 32 drops the zero (205 gives 2.5). The reference follows in
  // brackets when the version is below it: 264 against 265 shows [2.65], 265 against 265 shows
  // nothing. With version 0 the status picks the text.
  struct Case {
    VersionLine line;
    const char* value;
  } cases[] = {
      {{u"", 264, 3, 265, 11, 0}, "2.64.0.3 [2.65]"},
      {{u"", 265, 1203, 265, 11, 0}, "2.65.12.3"},
      {{u"", 98, 0, 98, 21, 0}, "0.98"},
      {{u"", 230, 0, 232, 32, 0}, "2.30 [2.32]"},
      {{u"", 205, 0, 232, 32, 0}, "2.5 [2.32]"},
      {{u"", 5, 0, 6, 21, 0}, "0.05 [0.06]"},
      {{u"", 1, 0, 0, orvel::kStyleInstalled, 0}, "installed."},
      {{u"", 0, 0, 265, 11, 0}, "skipped."},
      {{u"", 0, 0, 265, 11, 1}, "ignored."},
      {{u"", 0, 0, 265, 11, 2}, "not installed."},
      {{u"", 0, 0, 265, 11, 3}, "load error."},
      {{u"", 0, 0, 265, 11, 4}, "unknown dll."},
      {{u"", 0, 0, 265, 11, 5}, "too old."},
      {{u"", 0, 0, 265, 11, 6}, "unrar.dll error."},
      {{u"", 0, 0, 265, 11, 8}, "not required."},
      {{u"", 0, 0, 265, 11, 9}, "denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Utf8(orvel::VersionValueText(c.line)), c.value);
  }
}

VersionFacts SampleFacts() {
  VersionFacts f;
  f.hasProductVersion = true;
  f.productVersion[0] = 1;
  f.productVersion[1] = 2;
  f.productVersion[2] = 3;
  f.productVersion[3] = 4;
  f.system = Nt(6, 1, 6);
  f.system.wow64 = true;
  // The upper half is there to be cut off: the build line shows the low 16 bits, 7601.
  f.system.build = 0x10000 + 7601;
  f.system.csdVersion = u"Service Pack 1";
  // One library that is older than its reference and one that is not installed, so both kinds of
  // value appear in the layouts.
  f.lines = {{u"unlha32.dll", 264, 3, 265, 11, 0}, {u"unzip32.dll", 0, 0, 542, 21, 2}};
  return f;
}

// The names and values layouts give one line per library in the same order, which lets the dialog
// set them side by side. The full layout is the header followed by those pairs on joined lines.
TEST(VersionText, FourLayoutsShareTheirLines) {
  const VersionFacts f = SampleFacts();
  const std::string header =
      "Orveling Ver 1.02.3.4\r\n\r\n"
      "Orvel, the archive manager of Orveling.\r\nWritten and maintained by the Orveling team.\r\n\r\n"
      "Windows 7 Professional x64\r\n6.1 / Build 7601\r\nService Pack 1\r\n\r\n";
  std::u16string text;
  orvel::AppendVersionText(text, f, false, VersionLayout::kHeader);
  EXPECT_EQ(Utf8(text), header);
  text.clear();
  orvel::AppendVersionText(text, f, false, VersionLayout::kNames);
  EXPECT_EQ(Utf8(text), "unlha32.dll\r\nunzip32.dll\r\n");
  text.clear();
  orvel::AppendVersionText(text, f, false, VersionLayout::kValues);
  EXPECT_EQ(Utf8(text), ": 2.64.0.3 [2.65]\r\n: not installed.\r\n");
  // The function appends, so text already present must survive in front. That is also why the
  // string is cleared between the calls above.
  text = u"before:";
  orvel::AppendVersionText(text, f, false, VersionLayout::kFull);
  EXPECT_EQ(Utf8(text), "before:" + header +
                            "unlha32.dll           : 2.64.0.3 [2.65]\r\n"
                            "unzip32.dll           : not installed.\r\n");
}

TEST(VersionText, FailureReportReplacesTheNoticeAndWineIsNamed) {
  VersionFacts f = SampleFacts();
  f.hasProductVersion = false;
  // The low half 0x08AE is 2222, the build expected in the report.
  f.system = Nine(10, u"A", 0x040A08AE);
  // This text belongs to NT systems and must not show up here. Its line stays empty instead, which
  // is where the extra line break at the end of the report comes from.
  f.system.csdVersion = u"only on NT";
  f.system.wine = true;
  f.lines.clear();
  std::u16string text;
  orvel::AppendVersionText(text, f, true, VersionLayout::kFull);
  EXPECT_EQ(Utf8(text), "Orvel requires Common\r\nArchiver DLLs\r\n\r\nWindows 98SE on Wine\r\n4.10 / Build 2222\r\n\r\n\r\n");
}

// Names are padded to a column but have no upper limit. One wider than the column pushes its colon
// to the right and still keeps a space before it.
TEST(VersionText, LongNamesAreNotCut) {
  VersionFacts f;
  f.lines = {{u"a-very-long-library-name.dll", 120, 0, 120, 21, 0}};
  std::u16string text;
  f.system = Nt(6, 1, 6);
  orvel::AppendVersionText(text, f, false, VersionLayout::kFull);
  EXPECT_NE(Utf8(text).find("a-very-long-library-name.dll : 1.20\r\n"), std::string::npos);
}

}  // namespace

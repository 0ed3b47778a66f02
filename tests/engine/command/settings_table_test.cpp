/*
 * Tests the rules that decide which stored settings are accepted and what they turn into, working
 * on plain EngineSettings objects without a registry. Numeric values go through a table whose rows
 * name a setting and point to its field; directory, version and old-log entries have parsers of
 * their own. Refused input must leave the earlier or default value in place. The lookups then use
 * the parsed lists, and the last test derives flags from the platform fields.
 */
#include "engine/command/settings_table.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

struct ValueCase {
  const char16_t* name;
  uint32_t raw;
  bool taken;
};

TEST(SettingsTable, ValuesOutsideTheAcceptedSetKeepTheDefault) {
  const ValueCase cases[] = {
      {u"FileBufferSize", 0x1000, false},  {u"FileBufferSize", 0x100000, false},
      {u"FileBufferSize", 0x2000, true},   {u"FileBufferSize", 0x80000, true},
      {u"FileBufferSize", 0xFFFFFFFF, false},
      {u"BadPathLevel", 2, false},         {u"BadPathLevel", 0, true},
      {u"BadPathLevel", 3, true},          {u"TotalBar", 0xFFFFFFFF, true},
      {u"TotalBar", 2, false},             {u"DiskSpaceCheck", 1, false},
      {u"DiskSpaceCheck", 0, true},        {u"UseUnicode", 3, false},
      {u"UseUnicode", 0, true},            {u"MFNoFlush", 0, false},
      {u"OvLzh32Version", 12345, true},    {u"OverWriteMode", 7, true},
      {u"DirectoryMode", 0, true},         {u"HeapCheck", 3, false},
  };
  for (const ValueCase& c : cases) {
    const RegistryValueRow* row = find_registry_value(c.name);
    // Stops the test here, since the row is dereferenced below.
    ASSERT_NE(row, nullptr);
    EngineSettings s, def;
    EXPECT_EQ(apply_registry_value(s, *row, c.raw), c.taken) << u16_to_utf8(c.name) << " " << c.raw;
    // A row points to a signed or an unsigned field, and the check follows whichever is set.
    // TotalBar stores 0xFFFFFFFF as -1; a refused value must equal the field of the untouched def.
    if (row->intField) EXPECT_EQ(s.*row->intField, c.taken ? static_cast<int>(c.raw) : def.*row->intField);
    if (row->uintField) EXPECT_EQ(s.*row->uintField, c.taken ? c.raw : def.*row->uintField);
  }
}

TEST(SettingsTable, ReadingOrderIsCommonThenOwnSection) {
  auto table = registry_value_table();
  // Rows 0 to 4 belong to the common section and rows 5 to 27 to the engine's own.
  ASSERT_EQ(table.size(), 28u);
  EXPECT_EQ(u16string(table.front().name), u"DirectoryMode");
  EXPECT_EQ(u16string(table[5].name), u"OvLzh32Version");
  EXPECT_EQ(u16string(table.back().name), u"HeapCheck");
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(table[i].section, i < 5 ? SettingsSection::Common : SettingsSection::Ovlzh32) << i;
}

TEST(SettingsTable, DefaultDirUsesForwardSlashesAndIsLimited) {
  EngineSettings s;
  EXPECT_TRUE(apply_default_dir(s, u"C:\\Users\\x\\Out\\"));
  EXPECT_EQ(s.DefaultDir, u"C:/Users/x/Out/");
  EXPECT_TRUE(apply_default_dir(s, u16string(512, u'a')));
  // 512 characters are the most that is accepted. One more is refused, and the directory from the
  // call before stays.
  EXPECT_FALSE(apply_default_dir(s, u16string(513, u'b')));
  EXPECT_EQ(s.DefaultDir, u16string(512, u'a'));
}

TEST(SettingsTable, VersionEntries) {
  struct Case {
    const char16_t* entry;
    bool ok;
    const char* name;
    uint32_t version;
  } cases[] = {
      {u"ABC,300", true, "ABC", 300},      {u"abc,300", true, "ABC", 300},
      {u"Abcdefgh,12", true, "ABCDEFGH", 12},
      {u"ABCDEFGHI,12", false, "", 0},     {u"ABC,0", false, "", 0},
      {u"ABC", false, "", 0},              {u",5", false, "", 0},
      {u"ABC,", false, "", 0},             {u"ABC,x1", false, "", 0},
      {u"ABC, 77", true, "ABC", 77},       {u"ABC,99999999999", false, "", 0},
  };
  // Names are upper-cased and may have up to eight characters. A version of zero, without leading
  // digits or beyond 32 bits is refused, while a blank after the comma is allowed.
  for (const Case& c : cases) {
    ProgramVersion v;
    EXPECT_EQ(parse_version_entry(c.entry, 1252, v), c.ok) << u16_to_utf8(c.entry);
    if (c.ok) {
      EXPECT_EQ(v.program, c.name);
      EXPECT_EQ(v.version, c.version);
    }
  }
}

TEST(SettingsTable, VersionLookupIsCaseSensitiveOnTheBaseName) {
  EngineSettings s;
  for (const char16_t* e : {u"abc,300", u"ABC,400", u"XYZ,0"}) {
    ProgramVersion v;
    // The first two entries both become ABC, and the lookup below returns 300, so the earlier one
    // wins. XYZ,0 does not parse, which leaves XYZ with the default of 267.
    if (parse_version_entry(e, 1252, v)) s.versionList.push_back(v);
  }
  auto base = [](const char16_t* path) { return u16_to_utf8(program_base_name(path)); };
  EXPECT_EQ(lookup_version(s, base(u"C:\\Tools\\ABC.EXE")), 300u);
  EXPECT_EQ(lookup_version(s, base(u"C:\\Tools\\abc.exe")), 267u);
  // The dot in the folder name must not cut the base name; within the file name, the cut is at the
  // first dot, so ABC.TAR.EXE gives ABC.
  EXPECT_EQ(lookup_version(s, base(u"C:\\v1.2\\ABC")), 300u);
  EXPECT_EQ(lookup_version(s, base(u"XYZ.EXE")), 267u);
  EXPECT_EQ(base(u"D:\\a\\ABC.TAR.EXE"), "ABC");
}

TEST(SettingsTable, OldLogListHasItsBuiltInClient) {
  EngineSettings s;
  std::string name;
  EXPECT_TRUE(parse_old_log_entry(u"myprog", 1252, name));
  EXPECT_EQ(name, "MYPROG");
  s.oldLogList.push_back(name);
  EXPECT_FALSE(parse_old_log_entry(u"TOOLONGNAME", 1252, name));
  EXPECT_FALSE(parse_old_log_entry(u"", 1252, name));
  EXPECT_TRUE(on_old_log_list(s, "MYPROG"));
  // Found although only MYPROG was added to the list.
  EXPECT_TRUE(on_old_log_list(s, kBuiltInOldLogClient));
  EXPECT_FALSE(on_old_log_list(s, "myprog"));
  EXPECT_FALSE(on_old_log_list(s, ""));
}

TEST(SettingsTable, ConversionAndFlushDefaultsFollowThePlatform) {
  EngineSettings s;
  s.bNewPlatform = true;
  s.UseDefaultChar = 0;
  apply_conversion_settings(s);
  EXPECT_TRUE(s.bNoBestFit);
  EXPECT_FALSE(s.bSystemDefaultChar);
  s.UseDefaultChar = 1;
  // The same object is converted again, so the call has to set both flags afresh: value 1 adds the
  // system's default character, and value 2 allows best fit.
  apply_conversion_settings(s);
  EXPECT_TRUE(s.bNoBestFit);
  EXPECT_TRUE(s.bSystemDefaultChar);
  s.UseDefaultChar = 2;
  apply_conversion_settings(s);
  EXPECT_FALSE(s.bNoBestFit);

  s.platform = PlatformClass::NT4;
  s.bNT6 = false;
  s.bWow64 = false;
  // The result is 1 only when both bNT6 and bWow64 are off; either one alone raises it to 2.
  EXPECT_EQ(default_mf_no_flush(s), 1);
  s.bWow64 = true;
  EXPECT_EQ(default_mf_no_flush(s), 2);
  s.bWow64 = false;
  s.bNT6 = true;
  EXPECT_EQ(default_mf_no_flush(s), 2);
}

}  // namespace
}  // namespace ov

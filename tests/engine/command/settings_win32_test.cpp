// White-box tests of loading the engine settings and of the Win32 system
// hooks; they need the engine's objects linked (OV_ENGINE_LINKED).
#include <windows.h>

#include <gtest/gtest.h>

#if defined(OV_ENGINE_LINKED)

#include <string>

#include "engine/base/system_hooks.h"
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/command/settings_win32.h"

namespace ov {
namespace {

// Values below HKCU\Software\DodavudaDur (the test program's HKCU is a
// volatile throwaway key, so every key made below it is volatile too).
HKEY engine_key(const std::wstring& section) {
  // Stays null when the key can't be created, which the callers check; they also close the key. A
  // section may be nested, such as OVLZH32\Version, since RegCreateKeyExW makes the missing levels
  // too. The volatile option is required: Windows refuses a non-volatile key below a volatile one.
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\DodavudaDur\\" + section).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

void set_dword(const std::wstring& section, const wchar_t* name, DWORD value) {
  HKEY key = engine_key(section);
  // A fatal assertion only leaves this helper, so the calling test runs on without the value.
  ASSERT_NE(key, nullptr);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void set_string(const std::wstring& section, const wchar_t* name, const std::wstring& value) {
  HKEY key = engine_key(section);
  ASSERT_NE(key, nullptr);
  // REG_SZ data is counted in bytes with its terminator: "0" is stored as 2 characters, 4 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The loaded settings are shared by the whole process, so each test starts with an empty registry
// branch and must load after writing its values.
class EngineSettingsLoad : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DodavudaDur"); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DodavudaDur");
    // Loading after the delete puts the defaults back; otherwise later tests in this process would
    // run with this test's values.
    load_engine_settings();
  }
};

TEST_F(EngineSettingsLoad, DefaultsWithoutRegistryValues) {
  ASSERT_TRUE(load_engine_settings());
  const EngineSettings& s = engine_settings();
  EXPECT_EQ(s.platform, PlatformClass::NT4);
  EXPECT_TRUE(s.bNewPlatform);
  // The default depends on the system: 2 on NT6 or under WOW64, otherwise 1.
  EXPECT_EQ(s.MFNoFlush, s.bNT6 || s.bWow64 ? 2 : 1);
  EXPECT_EQ(s.OvLzh32Version, 267u);
  EXPECT_EQ(s.UseUnicode, 1);
  EXPECT_EQ(s.FileBufferSize, 0x40000u);
  EXPECT_EQ(s.BadPathLevel, 1);
  EXPECT_EQ(s.UseMFile, 1);
  EXPECT_TRUE(s.DefaultDir.empty());
  EXPECT_TRUE(s.bNoBestFit);
  EXPECT_FALSE(s.bSystemDefaultChar);
  EXPECT_NE(s.systemCodePage, 0u);
  EXPECT_TRUE(s.bHasDiskFreeSpaceEx);
  TIME_ZONE_INFORMATION tzi{};
  GetTimeZoneInformation(&tzi);
  EXPECT_EQ(s.tzBiasMinutes, tzi.Bias);
  // One minute is 60 * 10,000,000 units of 100 ns. A bias of -60 gives -36,000,000,000, which
  // doesn't fit in 32 bits, so the widening comes before the multiplication.
  EXPECT_EQ(s.tzBias100ns, int64_t{tzi.Bias} * 600000000);
  EXPECT_EQ(version_for_caller(), 267u);
}

TEST_F(EngineSettingsLoad, RegistryValuesWithinTheirSets) {
  // Refused as a buffer size, so the default 0x40000 stays; 0x2000 is accepted further down.
  set_dword(L"OVLZH32", L"FileBufferSize", 0x1000);
  set_dword(L"Common", L"BadPathLevel", 2);
  set_dword(L"Common", L"OverWriteMode", 0);
  // Read back as a signed number, this is -1, the value that turns the total bar on even without
  // bUseRegistry.
  set_dword(L"OVLZH32", L"TotalBar", 0xFFFFFFFF);
  set_dword(L"OVLZH32", L"OvLzh32Version", 300);
  set_dword(L"OVLZH32", L"MFNoFlush", 1);
  set_dword(L"OVLZH32", L"UseDefaultChar", 2);
  set_string(L"OVLZH32", L"UseMFile", L"0");  // not a number: ignored
  set_string(L"Common", L"DefaultDir", L"C:\\Out\\Dir\\");
  ASSERT_TRUE(load_engine_settings());
  const EngineSettings& s = engine_settings();
  EXPECT_EQ(s.FileBufferSize, 0x40000u);
  EXPECT_EQ(s.BadPathLevel, 1);
  EXPECT_EQ(path_check_state().nBadPathLevel, 1);
  EXPECT_EQ(s.OverWriteMode, 0);
  EXPECT_EQ(s.TotalBar, -1);
  EXPECT_EQ(s.OvLzh32Version, 300u);
  EXPECT_EQ(s.MFNoFlush, 1);
  EXPECT_EQ(s.UseMFile, 1);
  EXPECT_TRUE(s.bSystemDefaultChar);
  EXPECT_FALSE(s.bNoBestFit);
  // Backslashes are turned into slashes, and the trailing one is kept.
  EXPECT_EQ(s.DefaultDir, u"C:/Out/Dir/");

  // The reference s is not fetched again: a new load refills the same object. It also replaces the
  // level in path_check_state(), from 1 to 3.
  set_dword(L"OVLZH32", L"FileBufferSize", 0x2000);
  set_dword(L"Common", L"BadPathLevel", 3);
  // A folder of 513 characters is too long and gives an empty DefaultDir, neither a shortened one
  // nor the one loaded before.
  set_string(L"Common", L"DefaultDir", std::wstring(513, L'd'));
  ASSERT_TRUE(load_engine_settings());
  EXPECT_EQ(s.FileBufferSize, 0x2000u);
  EXPECT_EQ(path_check_state().nBadPathLevel, 3);
  EXPECT_TRUE(s.DefaultDir.empty());
}

TEST_F(EngineSettingsLoad, ProgramListsAreUpperCasedAndChecked) {
  // Of these five entries two remain. Versions 5 and 0 are dropped, and the value named 32 lies
  // past the last one read, 31. The gap between 0 and 31 doesn't end the list.
  set_string(L"OVLZH32\\Version", L"0", L"abc,300");
  set_string(L"OVLZH32\\Version", L"5", L"ov_win32_tests,5");
  set_string(L"OVLZH32\\Version", L"7", L"XYZ,0");
  set_string(L"OVLZH32\\Version", L"31", L"LAST,31");
  set_string(L"OVLZH32\\Version", L"32", L"PAST,32");
  set_string(L"OVLZH32\\UseOldLogList", L"1", L"oldprog");
  ASSERT_TRUE(load_engine_settings());
  const EngineSettings& s = engine_settings();
  ASSERT_EQ(s.versionList.size(), 2u);
  EXPECT_EQ(s.versionList[0].program, "ABC");
  EXPECT_EQ(s.versionList[0].version, 300u);
  EXPECT_EQ(s.versionList[1].program, "LAST");
  ASSERT_EQ(s.oldLogList.size(), 1u);
  EXPECT_EQ(s.oldLogList[0], "OLDPROG");

  // This program's file name is in lower case: no upper-cased entry matches.
  EXPECT_EQ(caller_base_name(), "ov_win32_tests");
  EXPECT_EQ(version_for_caller(), 267u);
  EXPECT_FALSE(caller_on_old_log_list());
}

TEST_F(EngineSettingsLoad, ForceUseAllPathIsReadAgain) {
  ASSERT_TRUE(load_engine_settings());
  EXPECT_EQ(reload_force_use_all_path(), 0);
  // The new value is seen without another load_engine_settings. Only 1 turns it on; the 2 below
  // gives 0 and doesn't keep the earlier 1.
  set_dword(L"OVLZH32", L"ForceUseAllPath", 1);
  EXPECT_EQ(reload_force_use_all_path(), 1);
  set_dword(L"OVLZH32", L"ForceUseAllPath", 2);
  EXPECT_EQ(reload_force_use_all_path(), 0);
}

TEST_F(EngineSettingsLoad, LocaleValuesForACall) {
  ASSERT_TRUE(load_engine_settings());
  EXPECT_NE(archive_code_page(), 0u);
  // 0 and 1 are the Win32 placeholders CP_ACP and CP_OEMCP; callers must get a real code page
  // number.
  EXPECT_NE(archive_code_page(), 1u);
  char16_t dec = 0, thou = 0;
  read_number_format(dec, thou);
  EXPECT_NE(dec, 0);
  EXPECT_NE(thou, 0);
  EXPECT_NE(dec, thou);
}

TEST_F(EngineSettingsLoad, SystemHooksConvertWithTheNameSettings) {
  ASSERT_TRUE(load_engine_settings());
  const SystemHooks& h = system_hooks();
  EXPECT_EQ(h.upper(u'a'), u'A');
  EXPECT_EQ(h.upper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(h.upper(u'\u03B1'), u'\u0391');
  EXPECT_EQ(h.upper(0), 0);

  std::string out;
  bool lossy = false;
  // U+00E9 exists in code page 1252 as E9, U+65E5 doesn't and becomes '_'. A loss is reported
  // through lossy, while the call itself still succeeds.
  ASSERT_TRUE(h.from_utf16(1252, u"a\u00E9\u65E5", out, &lossy));
  EXPECT_EQ(out, "a\xE9_");
  EXPECT_TRUE(lossy);
  ASSERT_TRUE(h.from_utf16(1252, u"\u0100", out, &lossy));  // no best fit to 'A'
  EXPECT_EQ(out, "_");
  // lossy is still true from the call before, so the false expected below shows that a call resets
  // it.
  ASSERT_TRUE(h.from_utf16(932, u"\u3042", out, &lossy));
  EXPECT_EQ(out, "\x82\xA0");
  EXPECT_FALSE(lossy);
  ASSERT_TRUE(h.from_utf16(65001, u"\u3042", out, &lossy));
  EXPECT_EQ(out, "\xE3\x81\x82");
  EXPECT_FALSE(lossy);
  // A lone surrogate has no valid UTF-8 form, so it counts as a loss and not as a failure.
  ASSERT_TRUE(h.from_utf16(65001, u16string(1, char16_t{0xD800}), out, &lossy));
  EXPECT_TRUE(lossy);

  u16string wide;
  EXPECT_TRUE(h.to_utf16(932, "\x82\xA0", wide));
  EXPECT_EQ(wide, u"\u3042");
  // Decoding is strict, unlike the other direction: FF can't occur in UTF-8, so the call fails
  // instead of substituting.
  EXPECT_FALSE(h.to_utf16(65001, "a\xFF", wide));
  EXPECT_TRUE(h.to_utf16(1252, "", wide));
  EXPECT_TRUE(wide.empty());

  // The hooks follow the settings of the latest load, so the same h now writes the system's '?'
  // where it wrote '_' before.
  set_dword(L"OVLZH32", L"UseDefaultChar", 1);
  ASSERT_TRUE(load_engine_settings());
  ASSERT_TRUE(h.from_utf16(1252, u"\u65E5", out, &lossy));
  EXPECT_EQ(out, "?");
  EXPECT_TRUE(lossy);

  // Best fit allowed: U+0100 may become 'A', which still counts as a loss.
  set_dword(L"OVLZH32", L"UseDefaultChar", 2);
  ASSERT_TRUE(load_engine_settings());
  ASSERT_TRUE(h.from_utf16(1252, u"\u0100b", out, &lossy));
  EXPECT_TRUE(lossy) << out;
  // Text that fits the code page must not be reported as lossy under this setting either.
  ASSERT_TRUE(h.from_utf16(1252, u"plain", out, &lossy));
  EXPECT_FALSE(lossy);
}

}  // namespace
}  // namespace ov

#else

// Shows up as a skipped test, so a run without the engine's objects doesn't pass silently. A plain
// TEST can share the suite name only because the fixture is compiled out here; GoogleTest rejects
// mixing both in one suite.
TEST(EngineSettingsLoad, NeedsTheEngineLinked) { GTEST_SKIP() << "engine internals are not linked into this program"; }

#endif

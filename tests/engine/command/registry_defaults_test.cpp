/*
 * Checks how apply_registry_defaults turns an EngineSettings into the starting EngineOptions of a
 * command, and how switches then change them. The fixture's apply builds fresh options, sets
 * bUseRegistry by hand and returns the result, so a test compares option fields directly. The
 * bad-path level takes another way: it lands in path_check_state(), which outlives a call, so the
 * fixture resets it around each test. The last test runs the pre-scan, the defaults and the switch
 * parser in sequence on whole command lines.
 */
#include "engine/command/registry_defaults.h"

#include <gtest/gtest.h>

#include "engine/base/log_output.h"
#include "engine/command/switch_parser.h"
#include "engine/command/tokenizer.h"

namespace ov {
namespace {

class RegistryDefaults : public ::testing::Test {
 protected:
  // Without the reset, a level taken by one test would still count as taken in the next, and that
  // test's own BadPathLevel would be ignored.
  void SetUp() override { path_check_state() = PathCheckState{}; }
  void TearDown() override { path_check_state() = PathCheckState{}; }

  EngineOptions apply(const EngineSettings& s, bool useRegistry) {
    EngineOptions opt;
    opt.bUseRegistry = useRegistry;
    apply_registry_defaults(opt, s);
    return opt;
  }
};

TEST_F(RegistryDefaults, NoRegistryValuesKeepTheInitDefaults) {
  const EngineSettings s;
  for (bool use : {true, false}) {
    const EngineOptions opt = apply(s, use);
    const EngineOptions init;
    EXPECT_EQ(opt.nRootMode, 1);
    EXPECT_FALSE(opt.bUseDefaultDir);
    EXPECT_EQ(opt.bNoAskOverwrite, init.bNoAskOverwrite);
    EXPECT_FALSE(opt.bSkipExisting);
    EXPECT_FALSE(opt.bNoAskMkdir);
    EXPECT_EQ(opt.nAttrMode, 0);
    EXPECT_TRUE(opt.bDiskSpaceCheck);
    EXPECT_FALSE(opt.bJunkDirectory);
    EXPECT_FALSE(opt.bTotalProgress);
    EXPECT_FALSE(opt.bFVMode);
    EXPECT_FALSE(opt.bBeep);
  }
  EXPECT_EQ(path_check_state().nBadPathLevel, 1);
}

TEST_F(RegistryDefaults, ValuesApplyOnlyWithUseRegistry) {
  EngineSettings s;
  s.DirectoryMode = 0;
  s.OverWriteMode = 0;
  s.ExtractAttribute = 1;
  s.JunkDirectory = 1;
  s.DiskSpaceCheck = 0;
  s.MakeDirectoryMode = 1;
  s.TotalBar = 1;
  s.FVMode = 1;

  const EngineOptions on = apply(s, true);
  EXPECT_EQ(on.nRootMode, 0);
  EXPECT_TRUE(on.bUseDefaultDir);
  EXPECT_TRUE(on.bNoAskOverwrite);
  EXPECT_FALSE(on.bSkipExisting);
  EXPECT_EQ(on.nAttrMode, 1);
  EXPECT_TRUE(on.bJunkDirectory);
  EXPECT_FALSE(on.bDiskSpaceCheck);
  EXPECT_TRUE(on.bNoAskMkdir);
  EXPECT_TRUE(on.bTotalProgress);
  EXPECT_TRUE(on.bFVMode);

  // Same settings, registry off: the options asserted from here on come out opposite to the ones
  // above, so a value that leaks through shows at once.
  const EngineOptions off = apply(s, false);
  EXPECT_EQ(off.nRootMode, 1);
  EXPECT_FALSE(off.bUseDefaultDir);
  EXPECT_FALSE(off.bNoAskOverwrite);
  EXPECT_EQ(off.nAttrMode, 0);
  EXPECT_FALSE(off.bJunkDirectory);
  EXPECT_TRUE(off.bDiskSpaceCheck);
  EXPECT_FALSE(off.bNoAskMkdir);
  EXPECT_FALSE(off.bTotalProgress);
  EXPECT_FALSE(off.bFVMode);
}

TEST_F(RegistryDefaults, OverwriteModes) {
  struct Case {
    int mode;
    bool noAsk;
    bool skip;
  };
  // Mode 0 overwrites without asking and 2 skips existing files. The unknown 7 gives the same as
  // 1: neither flag.
  for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, false, true}, Case{7, false, false}}) {
    EngineSettings s;
    s.OverWriteMode = c.mode;
    const EngineOptions opt = apply(s, true);
    EXPECT_EQ(opt.bNoAskOverwrite, c.noAsk) << c.mode;
    EXPECT_EQ(opt.bSkipExisting, c.skip) << c.mode;
  }
}

TEST_F(RegistryDefaults, MinusOneProgressValuesApplyEvenWithoutUseRegistry) {
  EngineSettings s;
  s.TotalBar = -1;
  s.FVMode = -1;
  for (bool use : {true, false}) {
    const EngineOptions opt = apply(s, use);
    EXPECT_TRUE(opt.bTotalProgress);
    EXPECT_TRUE(opt.bFVMode);
  }
  // Only -1 passes without the registry; 0 leaves the option off, and so does 1 in
  // ValuesApplyOnlyWithUseRegistry.
  s.FVMode = 0;
  EXPECT_FALSE(apply(s, false).bFVMode);
}

TEST_F(RegistryDefaults, BeepDefaultFollowsUseMsgBeepAlways) {
  EngineSettings s;
  s.UseMsgBeep = 1;
  EXPECT_TRUE(apply(s, true).bBeep);
  EXPECT_TRUE(apply(s, false).bBeep);
}

TEST_F(RegistryDefaults, BadPathLevelIsTakenOncePerProcess) {
  EngineSettings s;
  s.BadPathLevel = 3;
  // The level is taken although useRegistry is false; that flag does not gate it.
  apply(s, false);
  EXPECT_EQ(path_check_state().nBadPathLevel, 3);
  // Bit 1 set later in the process (the invalid-path answer) survives the next call.
  path_check_state().nBadPathLevel |= 2;
  // 3 already contains bit 1, so the OR with 2 leaves 3. Taking the setting a second time would
  // show as 0.
  s.BadPathLevel = 0;
  apply(s, true);
  EXPECT_EQ(path_check_state().nBadPathLevel, 3);
}

// The accepted levels have a gap and are no plain range: 3 is taken as it is above, while 2
// becomes 1.
TEST_F(RegistryDefaults, BadPathLevelOutsideItsSetGivesOne) {
  EngineSettings s;
  s.BadPathLevel = 2;
  apply(s, true);
  EXPECT_EQ(path_check_state().nBadPathLevel, 1);
}

TEST_F(RegistryDefaults, BadPathLevelSetBySwitchIsKept) {
  path_check_state().nBadPathLevel = 7;
  path_check_state().bSetBySwitch = true;
  EngineSettings s;
  // With bSetBySwitch true this 0 must not replace the 7.
  s.BadPathLevel = 0;
  apply(s, true);
  EXPECT_EQ(path_check_state().nBadPathLevel, 7);
}

// The order a call uses: pre-scan, registry defaults, then switches override.
struct NullLog final : LogWriter {
  void write(u16view) override {}
  u16view line_end() const override { return u"\r\n"; }
  bool active() const override { return false; }
};

TEST_F(RegistryDefaults, SwitchesOverrideAndMinusPlusTurnsThemOff) {
  EngineSettings s;
  s.OverWriteMode = 0;
  s.MakeDirectoryMode = 1;
  NullLog log;
  // Each run starts from new options, so nothing carries over between command lines. The pre-scan
  // has to come first because apply_registry_defaults reads bUseRegistry, and the switches last
  // because -jyo toggles the value it finds.
  auto run = [&](u16view line) {
    const std::vector<u16string> tokens = setarg(line);
    EngineOptions opt;
    opt.bUseRegistry = prescan_use_registry(tokens, opt.bUseRegistry);
    apply_registry_defaults(opt, s);
    for (const u16string& t : tokens) ParseSwitchArgument(t, opt, log);
    return opt;
  };
  EngineOptions opt = run(u"x arc.lzh");
  EXPECT_TRUE(opt.bNoAskOverwrite);
  EXPECT_TRUE(opt.bNoAskMkdir);
  opt = run(u"x -jyo arc.lzh");  // toggles the registry's value off
  EXPECT_FALSE(opt.bNoAskOverwrite);
  opt = run(u"x arc.lzh -+1");  // the pre-scan sees it before the defaults
  EXPECT_FALSE(opt.bUseRegistry);
  EXPECT_FALSE(opt.bNoAskOverwrite);
  EXPECT_FALSE(opt.bNoAskMkdir);
}

}  // namespace
}  // namespace ov

/*
 * Tests the parser that turns command-line switches into engine options. parse() feeds a list of
 * arguments one by one into a single EngineOptions and keeps the return value for each along with
 * the log text, and the tests compare these with tables of expected results. State carries over
 * from one argument to the next: toggles flip what an earlier switch set, and the first switch
 * decides which character starts later ones. The bad path level is kept in process-wide state, so
 * the fixture resets it. The final test checks the switch table itself against the letter sets.
 */
#include "engine/command/switch_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/command/switch_table.h"

namespace ov {
namespace {

struct TestLog final : LogWriter {
  // Appends, so several messages of one run stay together in order.
  void write(u16view t) override { text += t; }
  u16view line_end() const override { return u"\r\n"; }
  // Reports an active log, so that messages for invalid switches can be expected in text.
  bool active() const override { return true; }
  u16string text;
};

using R = SwitchResult;

// results has one entry for each argument, in the same order.
struct Parsed {
  EngineOptions opt;
  std::vector<R> results;
  std::string log;
};

Parsed parse(const std::vector<u16string>& args) {
  Parsed p;
  TestLog log;
  // p.opt is passed on from argument to argument and never reset, so the order of the list
  // matters: -jyo given twice ends where it began.
  for (const u16string& a : args) p.results.push_back(ParseSwitchArgument(a, p.opt, log));
  p.log = u16_to_utf8(log.text);
  return p;
}

// Builds the label for failure messages, so a failing row can be found in the long tables.
std::string describe(const std::vector<u16string>& args) {
  std::string s;
  for (const u16string& a : args) s += u16_to_utf8(a) + " ";
  return s;
}

class SwitchParser : public ::testing::Test {
 protected:
  // -jsp writes to state outside EngineOptions, which would otherwise leak into the next test.
  void SetUp() override { path_check_state() = PathCheckState{}; }
  void TearDown() override { path_check_state() = PathCheckState{}; }
};

// holds looks at the options after the whole list has been parsed, so a row can set up a value
// with one argument and change it with the next.
struct FieldCase {
  std::vector<u16string> args;
  std::function<bool(const EngineOptions&)> holds;
};

// A switch letter takes the value that follows it, if any, and the next letter starts another
// switch: -x1r2h0 sets bUseDirNames, nRecurse 2 and nHeaderLevel 0. Text switches take the rest of
// the argument instead, so in -xjbx-r the base path is x-r and no recursion is switched on. In
// -jyojr, the second j leaves the j family, and r is the plain recursion switch; in -jyojjr a
// third j enters the family again, and r sets bNoNewFiles.
TEST_F(SwitchParser, SwitchValuesSetTheirFields) {
  // Numbers saturate instead of wrapping: 99999999999999999K would be about 10^20, above the
  // 64-bit maximum of about 1.8 * 10^19, and gives UINT64_MAX. A priority of -10 or -14 is clamped
  // to -2 and 5 to 2, while -15 and anything below it stay at -15. Missing or unknown values fall
  // back to a fixed result, as -h9 does to header level 1 and -jm8 to Lh5. A work directory is cut
  // to 512 characters, and an empty one leaves the old path in place.
  const FieldCase cases[] = {
      // Toggles without a value, fixed values with one.
      {{u"-jyo"}, [](const EngineOptions& o) { return o.bNoAskOverwrite; }},
      {{u"-jyo", u"-jyo"}, [](const EngineOptions& o) { return !o.bNoAskOverwrite; }},
      {{u"-jyo1", u"-jyo1"}, [](const EngineOptions& o) { return o.bNoAskOverwrite; }},
      {{u"-jyd"}, [](const EngineOptions& o) { return !o.bNoAskDelete; }},
      {{u"-jyn0"}, [](const EngineOptions& o) { return !o.bNoAskRename; }},
      {{u"-jyk-"}, [](const EngineOptions& o) { return !o.bDiskSpaceCheck; }},
      {{u"-jyc+"}, [](const EngineOptions& o) { return o.bNoAskMkdir; }},
      {{u"-jsm"}, [](const EngineOptions& o) { return o.bBeep; }},
      {{u"-jss1", u"-jsz"}, [](const EngineOptions& o) { return o.bSkipShareError && o.bLowerCase; }},
      // Header level: a digit above the maximum counts as no value.
      {{u"-h"}, [](const EngineOptions& o) { return o.nHeaderLevel == 1; }},
      {{u"-h9"}, [](const EngineOptions& o) { return o.nHeaderLevel == 1; }},
      {{u"-h0"}, [](const EngineOptions& o) { return o.nHeaderLevel == 0; }},
      {{u"-h3"}, [](const EngineOptions& o) { return o.nHeaderLevel == 3; }},
      {{u"-a"}, [](const EngineOptions& o) { return o.nAttrMode == 1; }},
      {{u"-a2"}, [](const EngineOptions& o) { return o.nAttrMode == 2; }},
      {{u"-c"}, [](const EngineOptions& o) { return !o.bTimeCheck; }},
      {{u"-c0"}, [](const EngineOptions& o) { return o.bTimeCheck; }},
      {{u"-n"}, [](const EngineOptions& o) { return !o.bProgress; }},
      {{u"-n0"}, [](const EngineOptions& o) { return o.bProgress; }},
      {{u"-gm"}, [](const EngineOptions& o) { return !o.bMessageBox; }},
      {{u"-gm0"}, [](const EngineOptions& o) { return o.bMessageBox; }},
      {{u"-gq"}, [](const EngineOptions& o) { return o.bProgressToFront; }},
      {{u"-p"}, [](const EngineOptions& o) { return o.bMatchFullPath && o.nRecurse == 0; }},
      {{u"-p2"}, [](const EngineOptions& o) { return o.bMatchFullPath && o.nRecurse == 2; }},
      {{u"-p1", u"-p0"}, [](const EngineOptions& o) { return !o.bMatchFullPath; }},
      {{u"-r"}, [](const EngineOptions& o) { return o.nRecurse == 1; }},
      {{u"-r2"}, [](const EngineOptions& o) { return o.nRecurse == 2; }},
      {{u"-r1", u"-r0"}, [](const EngineOptions& o) { return o.nRecurse == 0; }},
      {{u"-t"}, [](const EngineOptions& o) { return o.bArcTimeNewest; }},
      {{u"-x"}, [](const EngineOptions& o) { return o.bUseDirNames; }},
      {{u"-x5"}, [](const EngineOptions& o) { return o.bUseDirNames; }},
      {{u"-x", u"-x-"}, [](const EngineOptions& o) { return !o.bUseDirNames; }},
      {{u"-jr"}, [](const EngineOptions& o) { return o.bNoNewFiles; }},
      {{u"-jf"}, [](const EngineOptions& o) { return o.nRootMode == 1; }},
      {{u"-jf0"}, [](const EngineOptions& o) { return o.nRootMode == 0; }},
      {{u"-jf2"}, [](const EngineOptions& o) { return o.nRootMode == 2; }},
      {{u"-jc"}, [](const EngineOptions& o) { return o.bSkipBadHeader && o.bStrictHeader; }},
      {{u"-jc2"}, [](const EngineOptions& o) { return !o.bSkipBadHeader && !o.bStrictHeader; }},
      {{u"-jc3"}, [](const EngineOptions& o) { return o.bSkipBadHeader && !o.bStrictHeader; }},
      {{u"-jc1", u"-jc0"}, [](const EngineOptions& o) { return !o.bSkipBadHeader && o.bStrictHeader; }},
      // Search limit: K is 1000, '+' and '-' alone are fixed values.
      {{u"-gs10K"}, [](const EngineOptions& o) { return o.qwSearchLimit == 10000; }},
      {{u"-gs7k"}, [](const EngineOptions& o) { return o.qwSearchLimit == 7000; }},
      {{u"-gs123"}, [](const EngineOptions& o) { return o.qwSearchLimit == 123; }},
      {{u"-gs+"}, [](const EngineOptions& o) { return o.qwSearchLimit == 131072; }},
      {{u"-gs5", u"-gs-"}, [](const EngineOptions& o) { return o.qwSearchLimit == 0; }},
      {{u"-gs5", u"-gs"}, [](const EngineOptions& o) { return o.qwSearchLimit == 0; }},
      {{u"-gs18446744073709551615"}, [](const EngineOptions& o) { return o.qwSearchLimit == UINT64_MAX; }},
      {{u"-gs99999999999999999999999"}, [](const EngineOptions& o) { return o.qwSearchLimit == UINT64_MAX; }},
      {{u"-gs99999999999999999K"}, [](const EngineOptions& o) { return o.qwSearchLimit == UINT64_MAX; }},
      // Methods.
      {{u"-jma"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Auto; }},
      {{u"-jm0"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh0; }},
      {{u"-jm1"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh1; }},
      {{u"-jm0", u"-jm2"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh5; }},
      {{u"-jm3"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh6; }},
      {{u"-jm4"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh7; }},
      {{u"-jm0", u"-jm8"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh5; }},
      {{u"-jm0", u"-jm"}, [](const EngineOptions& o) { return o.nMethod == PackMethod::Lh5; }},
      // Texts.
      {{u"-wC:\\My Temp"}, [](const EngineOptions& o) { return o.wszWorkDir == u"C:\\My Temp"; }},
      {{u"-w\u65e5\u672c"}, [](const EngineOptions& o) { return o.wszWorkDir == u"\u65e5\u672c"; }},
      {{u"-wC:\\t", u"-w0"}, [](const EngineOptions& o) { return o.wszWorkDir.empty(); }},
      {{u"-wC:\\t", u"-w1"}, [](const EngineOptions& o) { return o.wszWorkDir == u"C:\\t"; }},
      {{u"-wC:\\t", u"-w"}, [](const EngineOptions& o) { return o.wszWorkDir == u"C:\\t"; }},
      {{u"-w" + u16string(600, u'd')}, [](const EngineOptions& o) { return o.wszWorkDir == u16string(512, u'd'); }},
      {{u"-jbC:\\src\\"}, [](const EngineOptions& o) { return o.pwszBasePath == u"C:\\src\\"; }},
      {{u"-xjbx-r"}, [](const EngineOptions& o) { return o.pwszBasePath == u"x-r" && o.nRecurse == 0; }},
      // Several switches in one argument; the j family lasts until a further j.
      {{u"-x1r2h0"}, [](const EngineOptions& o) { return o.bUseDirNames && o.nRecurse == 2 && o.nHeaderLevel == 0; }},
      {{u"-jrf2"}, [](const EngineOptions& o) { return o.bNoNewFiles && o.nRootMode == 2; }},
      {{u"-jyojr"}, [](const EngineOptions& o) { return o.bNoAskOverwrite && !o.bNoNewFiles && o.nRecurse == 1; }},
      {{u"-jyojjr"}, [](const EngineOptions& o) { return o.bNoAskOverwrite && o.bNoNewFiles; }},
      {{u"-jrjx"}, [](const EngineOptions& o) { return o.bNoNewFiles && o.bUseDirNames; }},
      {{u"-jr0j0x"}, [](const EngineOptions& o) { return !o.bNoNewFiles && o.bUseDirNames; }},
      {{u"-j1j1r"}, [](const EngineOptions& o) { return o.bNoNewFiles; }},
      {{u"-j0x"}, [](const EngineOptions& o) { return o.bUseDirNames; }},
      {{u"-gm1x"}, [](const EngineOptions& o) { return !o.bMessageBox && o.bUseDirNames; }},
      {{u"-jcn0"}, [](const EngineOptions& o) { return o.bSkipBadHeader && o.bStrictHeader; }},
      // Letters fold to lower case.
      {{u"-X", u"-JYO", u"-GS2K"},
       [](const EngineOptions& o) { return o.bUseDirNames && o.bNoAskOverwrite && o.qwSearchLimit == 2000; }},
      // A character above 254 ends the argument like a space.
      {{u"-x\u3042r"}, [](const EngineOptions& o) { return o.bUseDirNames && o.nRecurse == 0; }},
      {{u"-x r"}, [](const EngineOptions& o) { return o.bUseDirNames && o.nRecurse == 0; }},
      // Priority: clamped, then mapped to the yield factor.
      {{u"-jtp-10"}, [](const EngineOptions& o) { return o.nPriority == -2 && o.nYieldFactor == 16; }},
      {{u"-jtp5"}, [](const EngineOptions& o) { return o.nPriority == 2 && o.nYieldFactor == 4; }},
      {{u"-jtp-15"}, [](const EngineOptions& o) { return o.nPriority == -15 && o.nYieldFactor == 24; }},
      {{u"-jtp-99999999999999999999"}, [](const EngineOptions& o) { return o.nPriority == -15; }},
      {{u"-jtp-14"}, [](const EngineOptions& o) { return o.nPriority == -2; }},
      {{u"-jtp-1"}, [](const EngineOptions& o) { return o.nPriority == -1 && o.nYieldFactor == 14; }},
      {{u"-jtp0"}, [](const EngineOptions& o) { return o.nPriority == 0 && o.nYieldFactor == 8; }},
      {{u"-jtp1"}, [](const EngineOptions& o) { return o.nPriority == 1 && o.nYieldFactor == 4; }},
      {{u"-jtp+2"}, [](const EngineOptions& o) { return o.nPriority == 2 && o.nYieldFactor == 4; }},
      {{u"-jtp"}, [](const EngineOptions& o) { return o.nPriority == 0 && o.nYieldFactor == 8; }},
      // Response prefix and switch character.
      {{u"--#"}, [](const EngineOptions& o) { return o.wResponsePrefix == u'#' && o.wSwitchChar == u'-'; }},
      {{u"--"}, [](const EngineOptions& o) { return o.wResponsePrefix == 0; }},
      {{u"--1"}, [](const EngineOptions& o) { return o.wResponsePrefix == 0; }},
      {{u"--#", u"--0"}, [](const EngineOptions& o) { return o.wResponsePrefix == u'@' && o.wSwitchChar == 0; }},
      {{u"--2"}, [](const EngineOptions& o) { return o.wResponsePrefix == 0 && o.wSwitchChar == u'/'; }},
      {{u"--3"}, [](const EngineOptions& o) { return o.wResponsePrefix == u'@' && o.wSwitchChar == u'/'; }},
      {{u"-+1x"}, [](const EngineOptions& o) { return o.bUseRegistry && o.bUseDirNames; }},
      // Letters of a set without a switch eat a digit and have no effect.
      {{u"-d1x"}, [](const EngineOptions& o) { return o.bUseDirNames; }},
      {{u"-jz9r"}, [](const EngineOptions& o) { return o.bNoNewFiles; }},
  };
  for (const FieldCase& c : cases) {
    // A fresh run for each row, so the rows do not influence one another.
    const Parsed p = parse(c.args);
    EXPECT_TRUE(c.holds(p.opt)) << describe(c.args);
    // These rows are all valid, so a single logged message means that a letter was rejected even
    // if the field came out right.
    EXPECT_EQ(p.log, "") << describe(c.args);
    // A switch without effect, such as -d1, still has to be consumed as a switch and not be taken
    // for a file name.
    for (R r : p.results) EXPECT_EQ(r, R::Switch) << describe(c.args);
  }
}

TEST_F(SwitchParser, UntouchedFieldsKeepTheirDefaults) {
  const Parsed p = parse({u"-jyo"});
  // Fresh options serve as the reference, so the test holds whatever the defaults are; it only
  // shows that -jyo touches none of these fields.
  const EngineOptions def;
  EXPECT_EQ(p.opt.nHeaderLevel, def.nHeaderLevel);
  EXPECT_EQ(p.opt.bNoAskMkdir, def.bNoAskMkdir);
  EXPECT_EQ(p.opt.wResponsePrefix, def.wResponsePrefix);
  EXPECT_EQ(p.opt.nPriority, def.nPriority);
}

TEST_F(SwitchParser, InvalidLettersAreLoggedAndEndTheArgument) {
  struct Case {
    u16string arg;
    std::string log;
  };
  // The message names the rejected letter with its family, not the whole argument: -xq logs '-q'
  // and -jrq logs '-jq'. It is written with '-' even when the argument began with '/'. In -j1-,
  // the value of j is already taken by the 1, so the '-' is read as a letter of the j family and
  // rejected.
  const Case cases[] = {
      {u"-q", "invalid switch : '-q'\r\n"},
      {u"-qx", "invalid switch : '-q'\r\n"},
      {u"-xq", "invalid switch : '-q'\r\n"},
      {u"/q", "invalid switch : '-q'\r\n"},
      {u"-jq", "invalid switch : '-jq'\r\n"},
      {u"-jrq", "invalid switch : '-jq'\r\n"},
      {u"-jsq", "invalid switch : '-jsq'\r\n"},
      {u"-jtx", "invalid switch : '-jtx'\r\n"},
      {u"-jyx", "invalid switch : '-jyx'\r\n"},
      {u"-gz", "invalid switch : '-gz'\r\n"},
      {u"-j-x", ""},  // '-' is j's value: leave the j family
      {u"-j1-", "invalid switch : '-j-'\r\n"},
      {u"-x=", "invalid switch : '-='\r\n"},
      {u"-h0h9h", ""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse({c.arg});
    // A bad letter does not turn the argument into a file name; the log is the only sign of the
    // error.
    EXPECT_EQ(p.results[0], R::Switch) << u16_to_utf8(c.arg);
    EXPECT_EQ(p.log, c.log) << u16_to_utf8(c.arg);
  }
  // The rest of the argument is skipped; the next argument is parsed again.
  const Parsed p = parse({u"-qx", u"-r"});
  // The x stood behind the rejected q and must not have been applied.
  EXPECT_FALSE(p.opt.bUseDirNames);
  EXPECT_EQ(p.opt.nRecurse, 1);
}

TEST_F(SwitchParser, WhatIsASwitch) {
  struct Case {
    std::vector<u16string> args;
    std::vector<R> results;
  };
  // A leading '/' is ambiguous. /usr/src holds a further slash and is a file, but /x=a/b shows
  // that a later slash is not enough by itself. Being a file, /usr/src also leaves the switch
  // character open, so -x still works after it. In the last row, -x fixes '-', --0 clears it, /r
  // fixes '/', and the second -x is therefore no switch. -gc and -gb introduce a literal name only
  // if text follows; alone they are ordinary switches.
  const Case cases[] = {
      {{u"arc.lzh"}, {R::NotSwitch}},
      {{u""}, {R::NotSwitch}},
      {{u"-"}, {R::Switch}},
      {{u"/r", u"/x"}, {R::Switch, R::Switch}},
      // The first switch fixes the switch character.
      {{u"-r", u"/x"}, {R::Switch, R::NotSwitch}},
      {{u"/r", u"-x"}, {R::Switch, R::NotSwitch}},
      // An absolute path written with '/' is a file.
      {{u"/usr/src"}, {R::NotSwitch}},
      {{u"/usr/src", u"-x"}, {R::NotSwitch, R::Switch}},
      {{u"/x=a/b"}, {R::Switch}},
      {{u"/\u65e5\u672c/src"}, {R::NotSwitch}},
      // Literal names.
      {{u"-gc-name"}, {R::LiteralName}},
      {{u"-gcdir\\"}, {R::LiteralName}},
      {{u"-GBx"}, {R::LiteralName}},
      {{u"/gcname"}, {R::LiteralName}},
      {{u"-gc"}, {R::Switch}},
      {{u"-gb"}, {R::Switch}},
      {{u"-gc-x", u"/x"}, {R::LiteralName, R::Switch}},  // a literal name fixes nothing
      {{u"-r", u"/gcname"}, {R::Switch, R::NotSwitch}},
      // Above 254 counts as a space, so such a first character is no switch character.
      {{u"\uff0dx"}, {R::NotSwitch}},
      // After --2 or --3 only '/' starts a switch; --0 lets both in again.
      {{u"--2", u"-x", u"/x"}, {R::Switch, R::NotSwitch, R::Switch}},
      {{u"-x", u"--0", u"/r", u"-x"}, {R::Switch, R::Switch, R::Switch, R::NotSwitch}},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors also checks that there is one result for each argument.
    EXPECT_EQ(parse(c.args).results, c.results) << describe(c.args);
  }
}

TEST_F(SwitchParser, NotASwitchLeavesTheOptionsAlone) {
  // -r fixes '-' as the switch character, so /x is refused and bUseDirNames must stay off; neither
  // the path nor the literal name may change the character afterwards.
  const Parsed p = parse({u"-r", u"/x", u"/usr/src", u"-gcname"});
  EXPECT_FALSE(p.opt.bUseDirNames);
  EXPECT_EQ(p.opt.wSwitchChar, u'-');
  const Parsed q = parse({u"-gcname"});
  // 0 means that no switch character is fixed yet, so a later argument may still begin with either
  // one.
  EXPECT_EQ(q.opt.wSwitchChar, 0);
}

TEST_F(SwitchParser, BadPathLevelIsProcessWide) {
  struct Case {
    u16string arg;
    int level;
  };
  // 0 to 31 is the accepted range. 32, a negative number, a missing value and a number with K all
  // give 1 instead of being cut to fit.
  for (const Case& c : {Case{u"-jsp5", 5}, Case{u"-jsp0", 0}, Case{u"-jsp31", 31}, Case{u"-jsp32", 1},
                        Case{u"-jsp-3", 1}, Case{u"-jsp", 1}, Case{u"-jsp1K", 1}}) {
    path_check_state() = PathCheckState{};
    // 9 is none of the expected levels, so a match proves that the switch wrote the value, even
    // where the result is the usual 1.
    path_check_state().nBadPathLevel = 9;
    parse({c.arg});
    EXPECT_EQ(path_check_state().nBadPathLevel, c.level) << u16_to_utf8(c.arg);
    // Set even when the value was out of range. apply_registry_defaults() leaves the level alone
    // once this flag is on, so the switch outlasts later calls in the process.
    EXPECT_TRUE(path_check_state().bSetBySwitch);
  }
}

TEST(SwitchTable, EveryRowBelongsToItsLetterSet) {
  for (SwitchFamily f : {SwitchFamily::Top, SwitchFamily::J, SwitchFamily::JS, SwitchFamily::JT, SwitchFamily::JY,
                         SwitchFamily::G}) {
    // Walks the zero-terminated letter string of the family, including letters that have no
    // switch.
    for (const char* p = letter_set(f).letters; *p; ++p) {
      const SwitchRow* row = find_switch(f, static_cast<char16_t>(*p));
      // A letter without a row is allowed: it is consumed with its digit and does nothing, like
      // -d1.
      if (row) {
        EXPECT_EQ(row->family, f);
        // A row that only opens a family has no apply function, and any other row must have one.
        // The comparison covers both directions.
        EXPECT_EQ(row->kind == ValueKind::Family, row->apply == nullptr) << *p;
      }
    }
    // The reverse check: any ASCII character with a row must also be in the letter set, or the
    // parser would have a switch for a letter that its set calls invalid. Zero is left out because
    // it ends the letter string.
    for (char16_t c = 1; c < 128; ++c)
      if (find_switch(f, c)) EXPECT_TRUE(in_letter_set(f, c)) << static_cast<int>(f) << " " << char(c);
  }
}

}  // namespace
}  // namespace ov

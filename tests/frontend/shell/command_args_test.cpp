/*
 * Checks how a command line is split into items and how those items become startup settings. The
 * splitter is given raw strings, while the parser is given ready-made item lists with the program
 * name first and a function that says whether a file exists. In the options test one variable
 * takes each new parse result whole, so no setting carries over from the case before.
 */
#include "frontend/shell/command_args.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<std::wstring>;

// Fixed answers for the parser's file check, so the -k cases do not depend on what is on the disk.
bool NothingExists(const std::wstring&) { return false; }
bool EverythingExists(const std::wstring&) { return true; }

TEST(CommandLine, SplitsOnBlanksAndQuotes) {
  EXPECT_EQ(orvel::SplitCommandLine(L"orvel.exe  a.lzh\tb"), (Items{L"orvel.exe", L"a.lzh", L"b"}));
  // Quotes are dropped and only hold blanks together: x"y z" is one item, xy z, as a quote in
  // mid-item does not start a new one.
  EXPECT_EQ(orvel::SplitCommandLine(L"\"C:\\Program Files\\orvel.exe\" \"my archive.lzh\" x\"y z\""),
            (Items{L"C:\\Program Files\\orvel.exe", L"my archive.lzh", L"xy z"}));
  // Inside quotes a control character ends the item.
  EXPECT_EQ(orvel::SplitCommandLine(L"p \"a b\nc\" d"), (Items{L"p", L"a b", L"c d"}));
  // Blanks alone give an empty list, not one empty item.
  EXPECT_EQ(orvel::SplitCommandLine(L"   "), Items{});
  std::wstring many;
  // 9000 one-letter items run the splitter into its limit, where the list is cut to
  // kMaxArgumentItems.
  for (int i = 0; i < 9000; ++i) many += L"x ";
  EXPECT_EQ(orvel::SplitCommandLine(many).size(), orvel::kMaxArgumentItems);
}

TEST(CommandLine, OptionsAndPositionalArguments) {
  auto a = orvel::ParseStartupArguments({L"orvel.exe", L"a.lzh", L"f1", L"f2"}, NothingExists);
  EXPECT_EQ(a.archive, L"a.lzh");
  // The program name counts too, so four items without an option give 4.
  EXPECT_EQ(a.positionalCount, 4u);
  EXPECT_FALSE(a.directMode);

  a = orvel::ParseStartupArguments({L"orvel.exe", L"-e", L"-n", L"-V-", L"x.lzh", L"out\\"}, NothingExists);
  EXPECT_TRUE(a.directMode);
  EXPECT_TRUE(a.hide);
  // -e selects operation x.
  EXPECT_EQ(a.directOperation, L'x');
  EXPECT_EQ(a.overrides.noDialog, true);
  EXPECT_EQ(a.overrides.showProgress, false);
  // An option leaves an empty string in its place, so later items keep their index: x.lzh stays at
  // 4.
  EXPECT_EQ(a.items, (Items{L"orvel.exe", L"", L"", L"", L"x.lzh", L"out\\"}));

  // -n and -v only after a direct option; -r only in adding mode.
  a = orvel::ParseStartupArguments({L"p", L"-n", L"-v", L"-r", L"-a", L"-r-"}, NothingExists);
  // An ignored option leaves its override without a value, which is not the same as false.
  EXPECT_FALSE(a.overrides.noDialog.has_value());
  EXPECT_FALSE(a.overrides.showProgress.has_value());
  EXPECT_EQ(a.overrides.recursive, false);
  EXPECT_TRUE(a.addingMode);

  a = orvel::ParseStartupArguments({L"p", L"-!u", L"-q-"}, NothingExists);
  EXPECT_TRUE(a.directMode);
  EXPECT_TRUE(a.addingMode);
  EXPECT_EQ(a.directOperation, L'u');
  a = orvel::ParseStartupArguments({L"p", L"-q", L"-!z"}, NothingExists);
  EXPECT_TRUE(a.directMode);
  // The unknown letter z gives operation 0, yet the run stays direct.
  EXPECT_EQ(a.directOperation, 0);
  // -q- takes back a plain -q, but above it did not take back the direct mode of -!u.
  a = orvel::ParseStartupArguments({L"p", L"-q", L"-q-"}, NothingExists);
  EXPECT_FALSE(a.directMode);

  // -f replaces the positional archive; -k only for a missing file.
  a = orvel::ParseStartupArguments({L"p", L"first.lzh", L"-fnew.zip", L"-kz", L"-s C:\\base", L"-B-", L"-c",
                                    L"-i-", L"-o", L"-p-", L"-x", L"-y"},
                                   NothingExists);
  EXPECT_EQ(a.archive, L"new.zip");
  EXPECT_EQ(a.newArchiveType, L"z");
  // The value is everything after the option letter, so the blank behind -s is kept.
  EXPECT_EQ(a.baseDirectory, L" C:\\base");
  EXPECT_EQ(a.overrides.attributes, false);
  EXPECT_EQ(a.overrides.ignoreTime, true);
  EXPECT_EQ(a.overrides.invalidPathCheck, false);
  EXPECT_EQ(a.overrides.overwriteAsk, true);
  EXPECT_EQ(a.overrides.baseDirMode, false);
  EXPECT_EQ(a.overrides.directoryPaths, true);
  a = orvel::ParseStartupArguments({L"p", L"-fold.zip", L"-kz"}, EverythingExists);
  EXPECT_EQ(a.newArchiveType, L"");

  // In adding mode the second item is a file, not the archive.
  a = orvel::ParseStartupArguments({L"p", L"-a", L"file.txt"}, NothingExists);
  EXPECT_EQ(a.archive, L"");
  // Both the quotes and the control character are removed.
  EXPECT_EQ(orvel::CleanArchivePath(L"\"a\tb.lzh\""), L"ab.lzh");
  EXPECT_EQ(orvel::ParseStartupArguments({L"p", std::wstring(600, L'a')}, NothingExists).archive.size(), 512u);
}

}  // namespace

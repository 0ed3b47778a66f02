// The stored programs for extensions and the history of chosen programs in
// the registry of the (redirected) current user.
#include <windows.h>

#include <gtest/gtest.h>

#include "frontend/ops/program_table.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

class ProgramTable : public ::testing::Test {
 protected:
  // Runs before and after each test, so neither list starts with entries of another test.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\vandry\\Orvel\\Executable"); }
  void TearDown() override { SetUp(); }
};

TEST_F(ProgramTable, ExtensionEntriesKeepTheirMode) {
  EXPECT_TRUE(StoredProgramFor(L"txt").program.empty());
  StoreProgramFor(L"txt", {L"C:\\Tools\\edit.exe", kLaunchShortPath});
  // Program and mode share one string: kLaunchShortPath is written as ",2" after the path.
  EXPECT_EQ(ReadSettingString(kSectionExecutable, L"txt", L"", 100), L"C:\\Tools\\edit.exe,2");
  const ProgramEntry e = StoredProgramFor(L"txt");
  EXPECT_EQ(e.program, L"C:\\Tools\\edit.exe");
  EXPECT_EQ(e.mode, kLaunchShortPath);
  // Emptied, the value stays, empty.
  StoreProgramFor(L"txt", {L"", kLaunchQuoted});
  // An absent value would return the default "(missing)", so getting an empty string proves that
  // the value exists.
  EXPECT_EQ(ReadSettingString(kSectionExecutable, L"txt", L"(missing)", 100), L"");
}

TEST_F(ProgramTable, HistoryOfTenNewestFirst) {
  std::vector<std::wstring> h;
  // Eleven entries go in, p0 to p10, each at the front. The limit of ten drops p0, which leaves
  // p10 in Prog0 and p1 in Prog9.
  for (int i = 0; i < 11; ++i) h = PushProgramHistory(h, L"C:\\p" + std::to_wstring(i) + L".exe,0");
  SaveProgramHistory(h);
  const std::vector<std::wstring> read = ReadProgramHistory();
  ASSERT_EQ(read.size(), 10u);
  EXPECT_EQ(read.front(), L"C:\\p10.exe,0");
  EXPECT_EQ(ReadSettingString(kSectionExecutable, L"Prog0", L"", 100), L"C:\\p10.exe,0");
  EXPECT_EQ(ReadSettingString(kSectionExecutable, L"Prog9", L"", 100), L"C:\\p1.exe,0");
  // Saving one entry over ten must also retire the other nine, or they would be read back.
  SaveProgramHistory({L"C:\\only.exe,1"});
  EXPECT_EQ(ReadProgramHistory(), std::vector<std::wstring>{L"C:\\only.exe,1"});
}

}  // namespace
}  // namespace orvel

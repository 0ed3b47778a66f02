#include "frontend/window/help_file.h"

#include <gtest/gtest.h>

#include "frontend/shell/platform_info.h"

namespace orvel {
namespace {

TEST(HelpFile, CompiledHelpByPlatformAndSetting) {
  const struct {
    SystemVersion v;
    bool useHtmlHelp;
    bool compiled;
  } cases[] = {
      {{2, 6, 1}, false, true},   // Vista and later: always
      {{2, 5, 1}, true, true},    // XP: as the setting says
      {{2, 5, 1}, false, false},  //
      {{1, 4, 10}, true, true},   // 98
      {{1, 4, 90}, true, true},   // Me
      {{1, 4, 0}, true, false},   // 95: never
      {{2, 4, 0}, true, false},   // NT 4: never
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.platformId << " " << c.v.major << "." << c.v.minor);
    EXPECT_EQ(UsesCompiledHelp(HtmlHelpSupportOf(ClassifyPlatform(c.v, false)), c.useHtmlHelp), c.compiled);
  }
}

TEST(HelpFile, BesideTheProgram) {
  EXPECT_EQ(HelpFilePath(L"C:\\Tools\\Orvel\\orvel.exe", true), L"C:\\Tools\\Orvel\\ORVEL.CHM");
  EXPECT_EQ(HelpFilePath(L"C:\\Tools\\Orvel\\orvel.exe", false), L"C:\\Tools\\Orvel\\ORVEL.HLP");
}

}  // namespace
}  // namespace orvel

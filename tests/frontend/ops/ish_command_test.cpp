// The ISH executor's command lines.
#include "frontend/ops/ish_command.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// Builds ISH command lines from one request that is refilled between cases, so the path and
// options set first carry on into the later ones. Reading gives a single line with a /y for each
// member, encoding one line for each file.
TEST(IshCommand, ReadingAndEncodingLines) {
  IshRequest r;
  r.code = L'x';
  r.ishPath = L"C:\\a.ish";
  r.targetDirectory = L"C:\\out\\";
  r.restoreParam = L"/m";
  r.options = L"-q ";
  EXPECT_EQ(IshReadingCommand(r), L"/m /r C:\\a.ish /f=C:\\out\\ -q ");
  r.code = L't';
  r.ignoreTimestamp = true;
  r.partial = true;
  r.members = {L"one.txt", L"two.txt"};
  EXPECT_EQ(IshReadingCommand(r), L"/m /a C:\\a.ish -q /y one.txt /y two.txt ");

  r.code = L'u';
  r.storeParam = L"/m /sn";
  r.files = {L"f1.txt", L"f2.txt"};
  EXPECT_EQ(IshEncodeCommands(r),
            (std::vector<std::wstring>{L"/m /sn -q f1.txt /ya C:\\a.ish ", L"/m /sn -q f2.txt /ya C:\\a.ish "}));
}

}  // namespace
}  // namespace orvel

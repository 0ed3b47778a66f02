/*
 * Checks the two decisions taken when files are dropped: whether to add them, open the first or
 * ask, and where a new archive goes. Both functions depend on their arguments alone, so the cases
 * need no window.
 */
#include "frontend/window/drop_rule.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(DropRule, AddOpenOrAsk) {
  // The set function changes a default DropFacts, so a row names just what differs from one
  // unknown file. Rows that combine facts fix their priority: minimized beats a count of three,
  // and shift beats an archive extension.
  struct Case {
    const char* name;
    void (*set)(DropFacts&);
    DropChoice choice;
  } cases[] = {
      {"one unknown file", [](DropFacts&) {}, DropChoice::kAsk},
      {"one archive", [](DropFacts& f) { f.firstHasArchiveExtension = true; }, DropChoice::kOpen},
      {"ctrl", [](DropFacts& f) { f.ctrl = true; }, DropChoice::kOpen},
      {"two files", [](DropFacts& f) { f.count = 2; }, DropChoice::kAdd},
      {"two archives", [](DropFacts& f) { f.count = 2; f.firstHasArchiveExtension = true; }, DropChoice::kAdd},
      {"a directory", [](DropFacts& f) { f.firstIsDirectory = true; }, DropChoice::kAdd},
      {"shift on an archive", [](DropFacts& f) { f.shift = true; f.firstHasArchiveExtension = true; }, DropChoice::kAdd},
      {"minimised", [](DropFacts& f) { f.minimized = true; f.count = 3; }, DropChoice::kOpen},
      {"writer cannot create", [](DropFacts& f) { f.writerCanCreate = false; f.shift = true; }, DropChoice::kOpen},
      {"read-only archive shown", [](DropFacts& f) { f.archiveReadOnly = true; f.count = 2; }, DropChoice::kOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFacts f;
    c.set(f);
    EXPECT_EQ(ChooseDropAction(f), c.choice);
  }
}

TEST(DropRule, NewArchivePlace) {
  // Flag 0x01 picks the first file's folder and 0x02 the desktop. With the first argument true,
  // the row whose second argument is false stays unchanged despite 0x01.
  EXPECT_EQ(ChooseNewArchivePlace(false, false, 0x01, true), NewArchivePlace::kFirstFilesFolder);
  EXPECT_EQ(ChooseNewArchivePlace(false, false, 0x02, true), NewArchivePlace::kDesktop);
  EXPECT_EQ(ChooseNewArchivePlace(true, true, 0x01, false), NewArchivePlace::kFirstFilesFolder);
  EXPECT_EQ(ChooseNewArchivePlace(true, false, 0x01, true), NewArchivePlace::kUnchanged);
  EXPECT_EQ(ChooseNewArchivePlace(false, false, 0, false), NewArchivePlace::kUnchanged);
}

}  // namespace
}  // namespace orvel

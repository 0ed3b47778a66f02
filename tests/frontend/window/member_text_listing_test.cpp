/*
 * Runs raw text listings through two parsers and checks the members that come back, then the
 * fixed-width lines built from them. The inputs mix good rows with ones that must be dropped. In
 * both tests the name has to start exactly at kNameColumn.
 */
#include "frontend/window/member_text_listing.h"

#include <gtest/gtest.h>

namespace {

TEST(TextListing, VerboseListingOfAnOldZipLibrary) {
  const char16_t* text =
      u"Archive:  x.zip\r\n"
      u" Length   Method    Size  Ratio   Date   Time   CRC-32    Name\r\n"
      u" --------  ------  ------- -----   ----   ----   ------    ----\r\n"
      u"     1000  Defl:N      450  55%  05-12-31 12:34  1234abcd  dir/name with blanks.txt\r\n"
      u"        0  Stored        0   0%  95-12-31 01:02  00000000  dir/\r\n"
      u"   garbage line\r\n"
      u"       10  Stored       10   0%  38-01-01 00:00  00000000  a\r\n"
      u" --------          -------  ---                            -------\r\n"
      u"     1010              460  54%                            3 files\r\n";
  // The garbage line is skipped without ending the list. Two-digit years split between centuries:
  // 95 gives 1995, while 05 and 38 give 2005 and 2038.
  auto members = orvel::ParseVerboseListing(text);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, u"dir/name with blanks.txt");
  EXPECT_EQ(members[0].method, u"Defl:N");
  EXPECT_EQ(members[0].date, u"2005/12/31");
  EXPECT_EQ(members[1].date, u"1995/12/31");
  EXPECT_EQ(members[2].date, u"2038/01/01");
  orvel::Text line = orvel::VerboseListingLine(members[0], 1);
  // The ratio is packed over original size, 450 / 1000 = 45.0%, not the 55% saved that the listing
  // prints.
  EXPECT_EQ(line, u"             1,000 2005/12/31 12:34     45.0% Defl:N                   1 ---w-  dir/name with blanks.txt");
  EXPECT_EQ(line.substr(orvel::kNameColumn), u"dir/name with blanks.txt");
  EXPECT_TRUE(orvel::ParseVerboseListing(u" --\r\nEmpty zipfile.\r\n 1 x 1 0% 05-01-01 00:00 0 n\r\n").empty());
}

TEST(TextListing, IshFileList) {
  const char16_t* text =
      u"ish file list\r\n"
      u"----------\r\n"
      u"dir/a.txt   extra\r\n"
      u"            1234  105-12-31 12:34:56\r\n"
      u"\r\n"
      u"/\r\n"
      u"            1  95-01-02 00:00:00\r\n"
      u"old.doc\r\n"
      u"            77  95-01-02 01:02:03\r\n"
      u"----------\r\n"
      u"after\r\n"
      u"            1  95-01-02 00:00:00\r\n";
  auto members = orvel::ParseIshListing(text);
  // Only rows between the two dashed rules count, and the bare "/" entry is dropped, which leaves
  // a.txt and old.doc.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, u"dir\\a.txt");
  EXPECT_EQ(members[0].size, 1234u);
  // The year counts from 1900 here, so 105 gives 2005 and 95 gives 1995.
  EXPECT_EQ(members[0].date, u"2005/12/31");
  EXPECT_EQ(members[1].date, u"1995/01/02");
  orvel::Text line = orvel::IshListingLine(members[1], 2);
  EXPECT_EQ(line, u"                77 1995/01/02 01:02:03        -Ish-                    2 ---w-  old.doc");
  EXPECT_EQ(line.substr(orvel::kNameColumn), u"old.doc");
}

}  // namespace

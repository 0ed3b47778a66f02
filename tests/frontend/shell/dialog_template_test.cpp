#include "frontend/shell/dialog_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
void PutText(Bytes& b, const std::u16string& t) {
  for (char16_t c : t) Put16(b, c);
  Put16(b, 0);
}
void Pad(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// A DLGTEMPLATE with a title and one item; with a font when given.
Bytes Template(bool withFont, bool extended = false) {
  Bytes b;
  uint32_t style = 0x80C80000u | (withFont ? 0x40u : 0u);
  if (extended) {
    Put16(b, 1);
    Put16(b, 0xFFFF);
    Put32(b, 0);  // help id
    Put32(b, 0);  // extended style
    Put32(b, style);
  } else {
    Put32(b, style);
    Put32(b, 0);
  }
  Put16(b, 1);  // items
  for (int i = 0; i < 4; ++i) Put16(b, 10);
  Put16(b, 0);           // no menu
  Put16(b, 0xFFFF);      // class by ordinal
  Put16(b, 0x8002);
  PutText(b, u"Title");  // title
  if (withFont) {
    Put16(b, 12);
    if (extended) {
      Put16(b, 700);
      Put16(b, 0x0101);
    }
    PutText(b, u"Old Face");
  }
  Pad(b);
  for (int i = 0; i < 20; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));  // the item, copied as it is
  return b;
}

TEST(DialogTemplate, EveryTemplateGetsTheDialogFont) {
  const orvel::DialogFont font{u"Tahoma", 9};
  for (bool extended : {false, true})
    for (bool withFont : {false, true}) {
      SCOPED_TRACE(extended * 10 + withFont);
      Bytes in = Template(withFont, extended);
      Bytes out = orvel::AdjustDialogTemplate(in.data(), in.size(), font, false);
      ASSERT_FALSE(out.empty());
      uint32_t style;
      std::memcpy(&style, out.data() + (extended ? 12 : 0), 4);
      EXPECT_TRUE(style & 0x40);
      // Header, menu, class and title as they were; then the new font.
      size_t header = extended ? 26 : 18;
      size_t fontAt = header + 2 + 4 + 12;
      ASSERT_GT(out.size(), fontAt + 2);
      long styleAt = extended ? 12 : 0;
      EXPECT_EQ(Bytes(out.begin(), out.begin() + styleAt), Bytes(in.begin(), in.begin() + styleAt));
      EXPECT_EQ(Bytes(out.begin() + styleAt + 4, out.begin() + static_cast<long>(fontAt)),
                Bytes(in.begin() + styleAt + 4, in.begin() + static_cast<long>(fontAt)));
      EXPECT_EQ(out[fontAt], 9);
      size_t faceAt = fontAt + 2 + (extended ? 4 : 0);
      std::u16string face;
      for (size_t i = faceAt; i + 1 < out.size() && (out[i] | out[i + 1]); i += 2)
        face += static_cast<char16_t>(out[i] | (out[i + 1] << 8));
      EXPECT_EQ(face, u"Tahoma");
      EXPECT_EQ(Bytes(out.end() - 20, out.end()), Bytes(in.end() - 20, in.end()));
      EXPECT_EQ((out.size() - 20) % 4, 0u);
    }
  // Keeping the template's own font (the old system) copies it unchanged.
  Bytes own = Template(true);
  EXPECT_EQ(orvel::AdjustDialogTemplate(own.data(), own.size(), font, true), own);
  // A template cut inside its title gives no copy.
  EXPECT_TRUE(orvel::AdjustDialogTemplate(own.data(), 27, font, false).empty());
  EXPECT_TRUE(orvel::AdjustDialogTemplate(own.data(), 10, font, false).empty());
}

TEST(DialogTemplate, PointSizeFromTheFontHeight) {
  EXPECT_EQ(orvel::DialogPointSize(-11, 96), 9);  // a character height gives 9
  EXPECT_EQ(orvel::DialogPointSize(16, 96), 12);
  EXPECT_EQ(orvel::DialogPointSize(10, 96), 9);
  EXPECT_EQ(orvel::DialogPointSize(20, 120), 12);
}

}  // namespace

// Text listings are untrusted library output: every field is read within the
// line, and a line that does not fit the pattern is skipped.
#include "frontend/window/member_text_listing.h"

#include <algorithm>

namespace orvel {
namespace {

// Parses two kinds of text listing into TextListedMember records and builds display lines from
// such records. Each parser splits the text into lines, skips to the first dashed rule and reads
// members up to the next one, using a Cursor that stays within its line. The two line builders put
// their fields into the same columns, with the name starting at offset 80, so code that reads
// lines back need not know which listing they came from.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Lines separated by any run of control characters.
std::vector<TextView> ControlSeparatedLines(TextView text) {
  std::vector<TextView> lines;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] < u' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] >= u' ') ++i;
    if (i > start) lines.push_back(text.substr(start, i - start));
  }
  return lines;
}

// Lines separated by line ends; empty lines kept.
std::vector<TextView> PlainLines(TextView text) {
  std::vector<TextView> lines;
  size_t start = 0;
  // The comparison includes the end, so text that ends in a line feed yields one last empty line.
  // "a\r\n\nb" gives "a", an empty line and "b".
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == TextView::npos) end = text.size();
    TextView line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Reads fields from left to right and does not move past the end of the text. Words are views into
// that text and come back empty once it is used up.
struct Cursor {
  TextView t;
  size_t i = 0;
  void Blanks() {
    while (i < t.size() && t[i] == u' ') ++i;
  }
  TextView Word() {
    Blanks();
    size_t s = i;
    while (i < t.size() && t[i] > u' ') ++i;
    return t.substr(s, i - s);
  }
  // False means there was no digit, with the value set to 0. Digits beyond the limit stay unread
  // for the next field.
  bool Number(uint64_t* v, size_t maxDigits = 20) {
    Blanks();
    size_t s = i;
    *v = 0;
    while (i < t.size() && IsDigit(t[i]) && i - s < maxDigits) *v = *v * 10 + static_cast<uint64_t>(t[i++] - u'0');
    return i > s;
  }
};

// Always adds exactly width characters, which keeps the columns aligned: "123" in 5 becomes two
// blanks and "123", and "12345" in 3 is cut to "123". The left flag puts the text first and the
// blanks after it.
void PutPadded(Text& out, TextView text, size_t width, bool left) {
  TextView cut = text.substr(0, std::min(width, text.size()));
  if (!left) out.append(width - cut.size(), u' ');
  out.append(cut);
  if (left) out.append(width - cut.size(), u' ');
}

void PutUnsigned(Text& out, uint64_t v, size_t width) {
  Text digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  PutPadded(out, digits, width, false);
}

}  // namespace

std::vector<TextListedMember> ParseVerboseListing(TextView text) {
  std::vector<TextListedMember> members;
  std::vector<TextView> lines = ControlSeparatedLines(text);
  size_t i = 0;
  while (i < lines.size() && !(lines[i].size() > 1 && lines[i][1] == u'-')) ++i;
  // Starts after the rule. If none was found the index is already past the end and the result is
  // empty.
  for (++i; i < lines.size(); ++i) {
    TextView line = lines[i];
    if (line.size() > 1 && line[1] == u'-') break;
    if (line.substr(0, 5) == u"Empty") break;
    Cursor c{line};
    c.Blanks();
    if (c.i >= line.size() || !IsDigit(line[c.i])) continue;
    TextListedMember m{};
    c.Number(&m.size);
    c.Blanks();
    // For "1200 Defl:N 600 50% 21-05-03 10:20 1a2b3c4d a b.txt" this takes "Defl:N", after which
    // 600 is the compressed size. The name is the whole rest of the line, so its blanks survive.
    size_t ms = c.i;
    while (c.i < line.size() && line[c.i] != u' ' && !IsDigit(line[c.i])) ++c.i;
    m.method = Text(line.substr(ms, c.i - ms));
    if (!c.Number(&m.compressedSize)) continue;
    c.Word();  // ratio
    TextView date = c.Word();
    TextView time = c.Word();
    c.Word();  // check value
    c.Blanks();
    m.name = Text(line.substr(c.i));
    if (date.size() < 2 || m.name.empty()) continue;
    // Years 00 to 38 belong to 20xx and the rest to 19xx: "21-05-03" becomes "2021/05/03" and
    // "98-01-02" becomes "1998/01/02".
    bool twentyFirst = IsDigit(date[0]) && IsDigit(date[1]) && (date[0] - u'0') * 10 + (date[1] - u'0') < 39;
    m.date = (twentyFirst ? u"20" : u"19") + Text(date);
    if (m.date.size() > 4) m.date[4] = u'/';
    if (m.date.size() > 7) m.date[7] = u'/';
    m.time = Text(time);
    members.push_back(std::move(m));
  }
  return members;
}

std::vector<TextListedMember> ParseIshListing(TextView text) {
  std::vector<TextListedMember> members;
  std::vector<TextView> lines = PlainLines(text);
  size_t i = 0;
  while (i < lines.size() && !(!lines[i].empty() && lines[i][0] == u'-')) ++i;
  for (++i; i < lines.size(); ++i) {
    TextView line = lines[i];
    if (!line.empty() && line[0] == u'-') break;
    if (line.empty() || line[0] < u' ') continue;
    Cursor nameCursor{line};
    TextView name = nameCursor.Word();
    if (name.size() == 1 && (name[0] == u'/' || name[0] == u'\\' || name[0] == u':')) name = TextView();
    // Each member takes two lines, name and details. The detail line is consumed before the name
    // is judged, so a skipped entry does not shift the pairs that follow.
    TextView detail = i + 1 < lines.size() ? lines[++i] : TextView();
    if (name.empty()) continue;
    TextListedMember m{};
    Cursor c{detail.size() > 12 ? detail.substr(12) : TextView()};
    c.Number(&m.size, 12);
    TextView date = c.Word();
    TextView time = c.Word().substr(0, 8);
    // A letter or digit in third place means the date carries an extra leading character, which is
    // dropped: "121-05-03" becomes "2021/05/03", while "98-01-02" becomes "1998/01/02".
    bool twentyFirst = (date.size() > 2 && IsAlnum(date[2])) || (!date.empty() && date[0] <= u'3');
    Text d(date);
    if (twentyFirst && !d.empty()) d.erase(0, 1);
    if (d.size() > 2) d[2] = u'/';
    if (d.size() > 5) d[5] = u'/';
    m.date = (twentyFirst ? u"20" : u"19") + d;
    m.time = Text(time);
    m.method = u"-Ish-";
    m.name = Text(name);
    std::replace(m.name.begin(), m.name.end(), u'/', u'\\');
    members.push_back(std::move(m));
  }
  return members;
}

Text VerboseListingLine(const TextListedMember& m, uint32_t sequence) {
  // Per mille of the original size, 0 for an empty member: 600 of 1200 gives 500, printed as
  // 50.0%. The cap of 9999 keeps the number within its three digits and one decimal.
  uint64_t ratio = m.size ? m.compressedSize * 1000 / m.size : 0;
  ratio = std::min<uint64_t>(ratio, 9999);
  Text line;
  PutPadded(line, NumberText(m.size), 18, false);
  line += u' ';
  PutPadded(line, m.date, 10, true);
  line += u' ';
  PutPadded(line, m.time, 8, true);
  line += u' ';
  PutUnsigned(line, ratio / 10, 3);
  line += u'.';
  PutUnsigned(line, ratio % 10, 1);
  line += u"% ";
  PutPadded(line, m.method, 18, true);
  line += u' ';
  PutUnsigned(line, std::min<uint32_t>(sequence, 9999999), 7);
  line += u" ---w-  ";
  line += m.name;
  return line;
}

Text IshListingLine(const TextListedMember& m, uint32_t sequence) {
  Text line;
  PutPadded(line, NumberText(m.size), 18, false);
  line += u' ';
  // Century and date share the 10 columns of the time-stamp date.
  PutPadded(line, m.date, 10, true);
  line += u' ';
  PutPadded(line, m.time, 8, true);
  // Eight blanks fill the place of the ratio field and the blank before it, so the method starts
  // at offset 46 as in the verbose line.
  line.append(8, u' ');
  PutPadded(line, m.method, 18, true);
  line += u' ';
  PutUnsigned(line, std::min<uint32_t>(sequence, 9999999), 7);
  line += u" ---w-  ";
  line += m.name;
  return line;
}

}  // namespace orvel

// MemberEntry lines: building, reading back, comparing and sorting. Every
// operation takes the member name from column 80, the size from column 0 and
// the time stamp from column 19, so the widths here never change.
#include "frontend/window/member_line.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <utility>

namespace orvel {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Right-aligned decimal in at least width characters.
void PutNumber(Text& out, uint64_t value, size_t width, char16_t fill = u' ') {
  char16_t digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = n; i < width; ++i) out += fill;
  while (n) out += digits[--n];
}

// "%-w.ws": cut to w characters, padded with blanks on the right.
void PutLeft(Text& out, TextView text, size_t width) {
  TextView cut = text.substr(0, std::min(width, text.size()));
  out.append(cut);
  out.append(width - cut.size(), u' ');
}

// "%w.ws": cut to w characters, padded with blanks on the left.
void PutRight(Text& out, TextView text, size_t width) {
  TextView cut = text.substr(0, std::min(width, text.size()));
  out.append(width - cut.size(), u' ');
  out.append(cut);
}

// The built-in order when no system comparison is installed: width folded,
// then punctuation before digits before letters, case folded unless asked.
char16_t FoldWidth(char16_t c) { return (c >= 0xFF01 && c <= 0xFF5E) ? static_cast<char16_t>(c - 0xFEE0) : c; }

uint32_t CollationWeight(char16_t c, bool foldCase) {
  c = FoldWidth(c);
  if (foldCase && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  uint32_t group = 0;
  if (c >= u'0' && c <= u'9') group = 1;
  else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) group = 2;
  else if (c >= 0x80) group = 3;
  uint32_t primary = c;
  if (group == 2) primary = (c | 0x20) * 2u + (c >= u'a' ? 0u : 1u);
  return (group << 20) | primary;
}

int BuiltInCompare(TextView a, TextView b, bool ignoreCase) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = CollationWeight(a[i], true), y = CollationWeight(b[i], true);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (ignoreCase) return 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = CollationWeight(a[i], false), y = CollationWeight(b[i], false);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Digits from the first character above a blank, skipping group separators.
uint64_t ReadGroupedNumber(TextView text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  const Text& sep = textServices().thousandsSeparator;
  uint64_t value = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + static_cast<uint64_t>(c - u'0');
      ++i;
    } else if (c == u',') {
      ++i;
    } else if (!sep.empty() && text.substr(i, sep.size()) == sep) {
      i += sep.size();
    } else {
      break;
    }
  }
  return value;
}

TextView From(TextView line, size_t column) { return column < line.size() ? line.substr(column) : TextView(); }

// (date key, time key) read from column 19; zeros for a blank column.
struct TimeKey {
  uint32_t date[3];
  uint32_t time[3];
};

TimeKey ReadTime(TextView line) {
  TimeKey key{};
  TextView t = From(line, kTimeColumn);
  uint32_t fields[6] = {};
  size_t pos = 0;
  const size_t widths[6] = {4, 2, 2, 2, 2, 2};
  for (int f = 0; f < 6; ++f) {
    if (f > 0) ++pos;  // the '/', ' ' or ':' between fields
    size_t end = pos + widths[f];
    uint32_t v = 0;
    bool any = false;
    for (; pos < end && pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9'; ++pos) {
      v = v * 10 + static_cast<uint32_t>(t[pos] - u'0');
      any = true;
    }
    if (!any) break;
    fields[f] = v;
    pos = end;
  }
  key.date[0] = (fields[0] - 1980u) % 128u;
  if (fields[0] == 0) key.date[0] = 0;
  key.date[1] = fields[1];
  key.date[2] = fields[2];
  key.time[0] = fields[3];
  key.time[1] = fields[4];
  key.time[2] = fields[5];
  return key;
}

int CompareTime(TextView a, TextView b) {
  TimeKey x = ReadTime(a), y = ReadTime(b);
  for (int i = 0; i < 3; ++i)
    if (x.date[i] != y.date[i]) return x.date[i] < y.date[i] ? -1 : 1;
  for (int i = 0; i < 3; ++i)
    if (x.time[i] != y.time[i]) return x.time[i] < y.time[i] ? -1 : 1;
  return 0;
}

int CompareNumbers(TextView a, TextView b) {
  uint64_t x = ReadGroupedNumber(a), y = ReadGroupedNumber(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Position of the extension's '.', or npos.
size_t ExtensionStart(TextView name) { return name.rfind(u'.'); }

int CompareFinalNames(TextView x, TextView y, int32_t key) {
  if (key != kSortName) {
    size_t ex = ExtensionStart(x), ey = ExtensionStart(y);
    if (ex != TextView::npos || ey != TextView::npos) {
      if (ex == TextView::npos) return -1;
      if (ey == TextView::npos) return 1;
      int r = CompareText(x.substr(ex), y.substr(ey), true);
      if (r != 0) return r;
    }
  }
  return CompareText(x, y, true);
}

void UpperAscii(Text& t) {
  for (char16_t& c : t)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
}

TextView AfterLastOf(TextView t, TextView set) {
  size_t p = t.find_last_of(set);
  return p == TextView::npos ? t : t.substr(p + 1);
}

size_t FindSeparator(TextView t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (IsSeparator(t[i])) return i;
  return TextView::npos;
}

int ComparePaths(TextView a, TextView b, int32_t key, bool ignorePath, bool negate) {
  Text xs(a), ys(b);
  UpperAscii(xs);
  UpperAscii(ys);
  TextView x = xs, y = ys;
  if (ignorePath) {
    x = AfterLastOf(x, u":\\/");
    y = AfterLastOf(y, u":\\/");
  }
  int r = 0;
  for (;;) {
    size_t sx = FindSeparator(x), sy = FindSeparator(y);
    if (sx != TextView::npos && sy == TextView::npos) { r = -1; break; }
    if (sx == TextView::npos && sy != TextView::npos) { r = 1; break; }
    if (sx == TextView::npos) { r = CompareFinalNames(x, y, key); break; }
    // Over the longer component, so the shorter one's separator takes part.
    size_t span = std::max(sx, sy);
    r = CompareText(x.substr(0, std::min(span, x.size())), y.substr(0, std::min(span, y.size())), false);
    if (r != 0) break;
    x = x.substr(sx + 1);
    y = y.substr(sy + 1);
  }
  return negate ? -r : r;
}


// Path keys of one line for a sort: the path (reduced to its final name when
// paths are ignored), its components, and the sort keys of each upper-cased
// component, of the final name and of its extension. Two components of equal
// length compare by their keys; unequal lengths take the shorter one's
// separator into the comparison, so they are compared as texts, as without
// keys.
struct PathKeys {
  struct Folder {
    uint32_t start, length;
    const std::string* key;  // in the cache
  };
  TextView name;  // in the line
  std::vector<Folder> folders;
  std::string finalKey;
  // The extension's key in the cache, or (weights) the tail of finalKey.
  const std::string* extensionKey = nullptr;
  uint32_t extensionAt = 0;
  bool hasExtension = false;
  std::string_view extension() const {
    return extensionKey ? std::string_view(*extensionKey) : std::string_view(finalKey).substr(extensionAt);
  }
};

// The keys of one sort: all from the ASCII weights when every name has
// weighted characters only, else all from the locale, so that the two kinds
// never meet in one comparison. The weights of a-z are those of A-Z, as the
// texts are compared upper-cased.
struct KeyMaker {
  bool fast = false;
  bool backslashes = false, slashes = false;  // the separators the names use
  uint8_t weights[2][128] = {};  // case kept, case ignored
  std::string operator()(TextView text, bool ignoreCase) const {
    if (fast) {
      std::string key;
      AsciiWeightKey(text, weights[ignoreCase], &key);
      return key;
    }
    return textServices().sortKey(text, ignoreCase);
  }
};

// Folder names and extensions repeat across an archive: their keys are made
// once, and the map keeps each key in place for the lines that point to it.
struct KeyCache {
  const KeyMaker& make;
  std::unordered_map<Text, std::string> folders, extensions;
  const std::string* Get(std::unordered_map<Text, std::string>& map, TextView text, bool ignoreCase) {
    auto [it, fresh] = map.try_emplace(Text(text));
    if (fresh) it->second = make(text, ignoreCase);
    return &it->second;
  }
};

PathKeys MakePathKeys(TextView name, bool ignorePath, KeyCache& cache) {
  PathKeys k;
  if (ignorePath) name = AfterLastOf(name, u":\\/");
  k.name = name;
  Text upper;
  if (!cache.make.fast) {
    upper = Text(name);
    UpperAscii(upper);
    name = upper;
  }
  TextView rest = name;
  size_t offset = 0;
  for (size_t sep; (sep = FindSeparator(rest)) != TextView::npos;) {
    k.folders.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(sep),
                         cache.Get(cache.folders, rest.substr(0, sep), false)});
    rest = rest.substr(sep + 1);
    offset += sep + 1;
  }
  k.finalKey = cache.make(rest, true);
  size_t dot = ExtensionStart(rest);
  k.hasExtension = dot != TextView::npos;
  if (k.hasExtension && cache.make.fast) k.extensionAt = static_cast<uint32_t>(dot);
  else if (k.hasExtension) k.extensionKey = cache.Get(cache.extensions, rest.substr(dot), true);
  return k;
}

int CompareKeys(std::string_view a, std::string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareKeyedPaths(const PathKeys& x, const PathKeys& y, int32_t key, bool negate) {
  int r = 0;
  size_t i = 0;
  for (;; ++i) {
    bool fx = i < x.folders.size(), fy = i < y.folders.size();
    if (fx && !fy) { r = -1; break; }
    if (!fx && fy) { r = 1; break; }
    if (!fx) {
      if (key != kSortName && (x.hasExtension || y.hasExtension)) {
        if (!x.hasExtension) { r = -1; break; }
        if (!y.hasExtension) { r = 1; break; }
        r = CompareKeys(x.extension(), y.extension());
        if (r != 0) break;
      }
      r = CompareKeys(x.finalKey, y.finalKey);
      break;
    }
    const PathKeys::Folder& fa = x.folders[i];
    const PathKeys::Folder& fb = y.folders[i];
    size_t xs = fa.start, xl = fa.length, ys = fb.start, yl = fb.length;
    if (xl == yl) {
      r = CompareKeys(*fa.key, *fb.key);
    } else {
      Text a(x.name.substr(xs)), b(y.name.substr(ys));
      UpperAscii(a);
      UpperAscii(b);
      size_t span = std::max(xl, yl);
      r = CompareText(TextView(a).substr(0, std::min(span, a.size())), TextView(b).substr(0, std::min(span, b.size())),
                      false);
    }
    if (r != 0) break;
  }
  return negate ? -r : r;
}

}  // namespace

TextServices& textServices() {
  static TextServices services;
  return services;
}

int CompareText(TextView a, TextView b, bool ignoreCase) {
  auto* system = textServices().compare;
  return system ? system(a, b, ignoreCase) : BuiltInCompare(a, b, ignoreCase);
}

bool AsciiWeightKey(TextView text, const uint8_t* weights, std::string* key) {
  key->resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 128 || !weights[c]) return false;
    (*key)[i] = static_cast<char>(weights[c]);
  }
  return true;
}

Text NumberText(uint64_t value) {
  Text digits;
  PutNumber(digits, value, 0);
  const Text& sep = textServices().thousandsSeparator;
  Text out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

bool SplitDosTime(uint16_t date, uint16_t time, MemberTime* out) {
  if (date == 0) return false;
  out->year = static_cast<uint16_t>(1980 + (date >> 9));
  out->month = static_cast<uint16_t>((date >> 5) & 15);
  out->day = static_cast<uint16_t>(date & 31);
  out->hour = static_cast<uint16_t>(time >> 11);
  out->minute = static_cast<uint16_t>((time >> 5) & 63);
  out->second = static_cast<uint16_t>(2 * (time & 31));
  return true;
}

Text AttributeText(int32_t attributes, bool lzhSlot, TextView attributeString) {
  Text text;
  if (attributes != -1) {
    text = u"---w-";
    if (attributes & 0x01) text[3] = u'r';
    if (attributes & 0x02) text[2] = u'h';
    if (attributes & 0x04) text[1] = u's';
    if (attributes & 0x08) text[0] = u'-';
    if (attributes & 0x10) text[0] = u'-';
    if (attributes & 0x20) text[0] = u'a';
    if (lzhSlot) {
      char16_t extra = static_cast<char16_t>((static_cast<uint32_t>(attributes) >> 8) & 0xFF);
      if (extra) text += extra;
    }
    return text;
  }
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = i < attributeString.size() ? attributeString[i] : u' ';
    if (c == 0) c = u' ';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    text += c;
  }
  return text + u"--";
}

Text BuildMemberLine(const MemberFields& f) {
  Text line;
  line.reserve(kNameColumn + f.name.size() + 1);
  PutRight(line, NumberText(f.size), 18);
  line += u' ';
  if (f.hasTime) {
    const MemberTime& t = f.time;
    auto two = [&](uint32_t v) { PutNumber(line, std::min<uint32_t>(v, 99), 2, u'0'); };
    PutNumber(line, std::min<uint32_t>(t.year, 9999), 4, u'0');
    line += u'/';
    two(t.month);
    line += u'/';
    two(t.day);
    line += u' ';
    two(t.hour);
    line += u':';
    two(t.minute);
    line += u':';
    two(t.second);
  } else {
    line.append(19, u' ');
  }
  line += u' ';
  if (f.showRatio) {
    // 999.9% at most, so the name stays at column 80.
    uint32_t p = std::min<uint32_t>(f.perMille, 9999);
    PutNumber(line, p / 10, 3);
    line += u'.';
    PutNumber(line, p % 10, 1);
    line += u'%';
  } else {
    line.append(6, u' ');
  }
  line += u' ';
  PutLeft(line, f.method, 18);
  line += u' ';
  PutNumber(line, std::min<uint32_t>(f.sequence, 9999999), 7);
  line += u' ';
  PutLeft(line, f.attributes, 6);
  line += u' ';
  line.append(f.name);
  return line;
}

uint64_t LineSize(TextView line) { return ReadGroupedNumber(line); }

int64_t LineSignedSize(TextView line) {
  size_t i = 0;
  while (i < line.size() && line[i] <= u' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == u'-' || line[i] == u'+')) negative = line[i++] == u'-';
  uint64_t v = ReadGroupedNumber(line.substr(i));
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

TextView LineName(TextView line) { return From(line, kNameColumn); }

int CompareMembers(TextView a, TextView b, const SortOrder& order) {
  int r = 0;
  switch (order.key) {
    case kSortName:
    case kSortExtension:
      return ComparePaths(LineName(a), LineName(b), order.key, order.ignorePath, order.reverse);
    case kSortTimeStamp:
      r = CompareTime(a, b);
      break;
    case kSortSize:
      r = CompareNumbers(a, b);
      break;
    default:
      r = CompareNumbers(From(a, kSequenceColumn), From(b, kSequenceColumn));
      return order.reverse ? -r : r;
  }
  if (r != 0) return order.reverse ? -r : r;
  // Ties keep ascending path order, also under reverse.
  return ComparePaths(LineName(a), LineName(b), order.key, order.ignorePath, false);
}

// --- Chain and sort.

bool MemberChain::Append(TextView line) {
  size_t bytes = offsetof(MemberNode, line) + (line.size() + 1) * sizeof(char16_t);
  auto* node = static_cast<MemberNode*>(std::malloc(bytes));
  if (!node) return false;
  node->next = nullptr;
  node->length = static_cast<uint32_t>(line.size());
  std::copy(line.begin(), line.end(), node->line);
  node->line[line.size()] = 0;
  if (tail_) tail_->next = node;
  else head_ = node;
  tail_ = node;
  ++count_;
  return true;
}

void MemberChain::Clear() {
  for (MemberNode* n = head_; n;) {
    MemberNode* next = n->next;
    std::free(n);
    n = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

namespace {

using NodePtr = const MemberNode*;

// The path keys of an entry, made when a comparison first needs them.
struct LazyKeys {
  bool ready = false;
  PathKeys keys;
};

// With a weight for every character the whole path comparison of two lines is
// one comparison of bytes. Each component starts with 1 (a folder) or 2 (the
// final name), so folders come first; a folder's weights end in the weight of
// a separator, which decides where a shorter folder meets a longer one's
// character (both separators weigh alike against every other character). The
// final name has, for the extension key, 1 (none) or 2 and the extension's
// weights ended by 0, then the name's own weights.
struct FlatKeys {
  const KeyMaker& make;
  uint8_t separator;
  std::string bytes;
  std::vector<uint32_t> start, length;  // start kNone: not made yet
  static constexpr uint32_t kNone = UINT32_MAX;

  void Put(uint8_t b) { bytes += static_cast<char>(b); }
  void Make(TextView name, bool ignorePath, int32_t key) {
    if (ignorePath) name = AfterLastOf(name, u":\\/");
    for (size_t sep; (sep = FindSeparator(name)) != TextView::npos; name = name.substr(sep + 1)) {
      Put(1);
      for (char16_t c : name.substr(0, sep)) Put(make.weights[0][c]);
      Put(separator);
    }
    Put(2);
    if (key != kSortName) {
      size_t dot = ExtensionStart(name);
      Put(dot == TextView::npos ? 1 : 2);
      if (dot != TextView::npos) {
        for (char16_t c : name.substr(dot)) Put(make.weights[1][c]);
        Put(0);
      }
    }
    for (char16_t c : name) Put(make.weights[1][c]);
  }
};

// The separator byte: the weight of the one separator the names use, or of
// either when both order alike against every other weighted character; 0
// when neither works.
uint8_t SeparatorWeight(const KeyMaker& make) {
  const uint8_t* w = make.weights[0];
  uint8_t back = w[u'\\'], slash = w[u'/'];
  if (!make.slashes) return make.backslashes ? back : 1;
  if (!make.backslashes) return slash;
  if (!back || !slash) return 0;
  for (char16_t c = 0; c < 128; ++c)
    if (w[c] && c != u'\\' && c != u'/' && (w[c] < back) != (w[c] < slash)) return 0;
  return back;
}

struct KeyedSort {
  const SortOrder& order;
  std::vector<LazyKeys>& keys;
  KeyCache& cache;
  FlatKeys* flat;
  const PathKeys& Of(NodePtr node, uint32_t index) const {
    LazyKeys& k = keys[index];
    if (!k.ready) {
      k.keys = MakePathKeys(LineName(node->view()), order.ignorePath, cache);
      k.ready = true;
    }
    return k.keys;
  }
  void MakeFlat(NodePtr node, uint32_t index) const {
    if (flat->start[index] != FlatKeys::kNone) return;
    flat->start[index] = static_cast<uint32_t>(flat->bytes.size());
    flat->Make(LineName(node->view()), order.ignorePath, order.key);
    flat->length[index] = static_cast<uint32_t>(flat->bytes.size() - flat->start[index]);
  }
  std::string_view FlatOf(uint32_t index) const {
    return std::string_view(flat->bytes).substr(flat->start[index], flat->length[index]);
  }
  int Compare(NodePtr a, uint32_t ia, NodePtr b, uint32_t ib, bool negate) const {
    if (!flat) return CompareKeyedPaths(Of(a, ia), Of(b, ib), order.key, negate);
    // Both made first: making one may move the bytes.
    MakeFlat(a, ia);
    MakeFlat(b, ib);
    int r = FlatOf(ia).compare(FlatOf(ib));
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    return negate ? -r : r;
  }
};

struct Entry {
  NodePtr node;
  uint32_t index;
  uint64_t primary[2];  // time stamp (date, time), size or sequence, read once
  uint32_t keyStart, keyLength;  // the whole path key, when made before the sort
};

uint64_t PrimaryDate(const TimeKey& t) { return (uint64_t{t.date[0]} << 40) | (uint64_t{t.date[1]} << 20) | t.date[2]; }
uint64_t PrimaryTime(const TimeKey& t) { return (uint64_t{t.time[0]} << 40) | (uint64_t{t.time[1]} << 20) | t.time[2]; }

void ReadPrimary(Entry& e, int32_t key) {
  TextView line = e.node->view();
  if (key == kSortTimeStamp) {
    TimeKey t = ReadTime(line);
    e.primary[0] = PrimaryDate(t);
    e.primary[1] = PrimaryTime(t);
  } else if (key == kSortSize) {
    e.primary[0] = ReadGroupedNumber(line);
  } else {
    e.primary[0] = ReadGroupedNumber(From(line, kSequenceColumn));
  }
}

int ComparePrimary(const Entry& a, const Entry& b) {
  for (int i = 0; i < 2; ++i)
    if (a.primary[i] != b.primary[i]) return a.primary[i] < b.primary[i] ? -1 : 1;
  return 0;
}

int CompareMadeKeys(const Entry& a, const Entry& b, std::string_view bytes) {
  int r = bytes.substr(a.keyStart, a.keyLength).compare(bytes.substr(b.keyStart, b.keyLength));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// CompareMembers over entries: primaries read once, path keys made once.
int CompareEntries(const Entry& a, const Entry& b, const SortOrder& order, const KeyedSort* keyed) {
  if (order.key == kSortName || order.key == kSortExtension) {
    if (!keyed) return CompareMembers(a.node->view(), b.node->view(), order);
    if (keyed->flat) {
      // The primaries hold the first bytes of the keys.
      int r = ComparePrimary(a, b);
      if (r == 0) r = CompareMadeKeys(a, b, keyed->flat->bytes);
      return order.reverse ? -r : r;
    }
    return keyed->Compare(a.node, a.index, b.node, b.index, order.reverse);
  }
  int r = ComparePrimary(a, b);
  if (order.key != kSortTimeStamp && order.key != kSortSize) return order.reverse ? -r : r;
  if (r != 0) return order.reverse ? -r : r;
  if (!keyed) return ComparePaths(LineName(a.node->view()), LineName(b.node->view()), order.key, order.ignorePath, false);
  if (a.keyLength) return CompareMadeKeys(a, b, keyed->flat->bytes);
  return keyed->Compare(a.node, a.index, b.node, b.index, false);
}

struct Sorter {
  const SortOrder& order;
  const KeyedSort* keyed;
  Entry* buffer;
  bool Greater(const Entry& a, const Entry& b) const { return CompareEntries(a, b, order, keyed) > 0; }

  void Insertion(Entry* v, size_t start, size_t end) const {
    for (size_t i = start + 1; i < end; ++i) {
      Entry x = v[i];
      size_t j = i;
      while (j > start && Greater(v[j - 1], x)) {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = x;
    }
  }

  void Merge(Entry* v, size_t start, size_t end) const {
    if (end - start <= 10) {
      Insertion(v, start, end);
      return;
    }
    size_t mid = (start + end) / 2;
    Merge(v, start, mid);
    Merge(v, mid, end);
    size_t leftCount = mid - start;
    std::copy(v + start, v + mid, buffer);
    size_t l = 0, r = mid, out = start;
    while (l < leftCount && r < end) v[out++] = Greater(buffer[l], v[r]) ? v[r++] : buffer[l++];
    while (l < leftCount) v[out++] = buffer[l++];
  }
};

// The ASCII weights when they cover every character of every name in both
// tables (separators aside).
void ChooseAsciiWeights(const std::vector<NodePtr>& nodes, KeyMaker* make) {
  auto* table = textServices().asciiWeights;
  if (!table) return;
  for (int t = 0; t < 2; ++t) {
    const uint8_t* w = table(t == 1);
    if (!w) return;
    for (char16_t c = 0; c < 128; ++c) make->weights[t][c] = w[c >= u'a' && c <= u'z' ? c - 32 : c];
  }
  bool back = false, slash = false;
  for (NodePtr node : nodes)
    for (char16_t c : LineName(node->view())) {
      if (c == u'\\') back = true;
      else if (c == u'/') slash = true;
      else if (c >= 128 || !make->weights[0][c] || !make->weights[1][c]) return;
    }
  make->fast = true;
  make->backslashes = back;
  make->slashes = slash;
}

}  // namespace

bool SortLines(std::vector<NodePtr>& nodes, const SortOrder& order) {
  if (nodes.size() < 2) return true;
  try {
    std::vector<Entry> entries(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      entries[i] = {nodes[i], static_cast<uint32_t>(i), {0, 0}, 0, 0};
      ReadPrimary(entries[i], order.key);
    }
    // With a system sort key each name's key is made once instead of at
    // every comparison.
    std::vector<LazyKeys> keys;
    bool keyed = textServices().sortKey && order.key >= kSortName && order.key <= kSortSize;
    KeyMaker make;
    if (keyed) ChooseAsciiWeights(nodes, &make);
    KeyCache cache{make, {}, {}};
    FlatKeys flat{make, make.fast ? SeparatorWeight(make) : uint8_t{0}, {}, {}, {}};
    if (flat.separator) {
      flat.start.assign(nodes.size(), FlatKeys::kNone);
      flat.length.resize(nodes.size());
      flat.bytes.reserve(nodes.size() * 24);
    }
    if (keyed && !flat.separator) keys.resize(nodes.size());
    KeyedSort keyedSort{order, keys, cache, flat.separator ? &flat : nullptr};
    // Made first where most comparisons need them: time stamps tie often.
    const bool pathKey = order.key == kSortName || order.key == kSortExtension;
    if (flat.separator && (pathKey || order.key == kSortTimeStamp))
      for (size_t i = 0; i < nodes.size(); ++i) {
        keyedSort.MakeFlat(nodes[i], static_cast<uint32_t>(i));
        entries[i].keyStart = flat.start[i];
        entries[i].keyLength = flat.length[i];
        if (!pathKey) continue;
        // Zeros after a short key order as its end does.
        std::string_view k = keyedSort.FlatOf(static_cast<uint32_t>(i));
        for (size_t b = 0; b < 16; ++b)
          entries[i].primary[b / 8] = (entries[i].primary[b / 8] << 8) | (b < k.size() ? static_cast<uint8_t>(k[b]) : 0u);
      }
    std::vector<Entry> buffer(nodes.size() / 2 + 1);
    Sorter{order, keyed ? &keyedSort : nullptr, buffer.data()}.Merge(entries.data(), 0, entries.size());
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = entries[i].node;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool MemberChain::Sort(const SortOrder& order) {
  if (!head_) return true;
  std::vector<NodePtr> nodes;
  try {
    nodes.reserve(count_);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (MemberNode* n = head_; n; n = n->next) nodes.push_back(n);
  bool sorted = SortLines(nodes, order);
  head_ = const_cast<MemberNode*>(nodes.front());
  for (size_t i = 0; i + 1 < nodes.size(); ++i) const_cast<MemberNode*>(nodes[i])->next = const_cast<MemberNode*>(nodes[i + 1]);
  tail_ = const_cast<MemberNode*>(nodes.back());
  tail_->next = nullptr;
  return sorted;
}

bool SortByCommand(int32_t key, SortOrder* order) {
  if (order->key == key) return false;
  order->key = key;
  return true;
}

bool DontSortCommand(SortOrder* order) {
  if (order->key == kSortNone) return false;
  order->key = kSortNone;
  return true;
}

bool HeaderSortStep(int column, SortOrder* o) {
  switch (column) {
    case 1:
      if (o->key != kSortName && o->key != kSortExtension) *o = {kSortName, false, o->ignorePath};
      else if (!o->reverse) o->reverse = true;
      else if (o->key == kSortName) *o = {kSortExtension, false, o->ignorePath};
      else *o = {kSortNone, false, o->ignorePath};
      return true;
    case 2:
    case 3: {
      int32_t key = column == 2 ? kSortSize : kSortTimeStamp;
      if (o->key != key) *o = {key, false, o->ignorePath};
      else if (!o->reverse) o->reverse = true;
      else *o = {kSortNone, false, o->ignorePath};
      return true;
    }
    default:
      return false;
  }
}

TextView FolderOf(TextView name) {
  size_t p = name.find_last_of(u"\\/");
  return p == TextView::npos ? TextView() : name.substr(0, p + 1);
}

TextView LastComponent(TextView path) { return AfterLastOf(path, u"\\/"); }

FolderFilter NextFolderFilter(TextView folder, TextView currentFilter, TextView allFilesPattern) {
  constexpr size_t kMaxFilter = 512;
  FolderFilter f;
  if (folder.empty()) f = {u"*.*", false};
  else f = {Text(folder.substr(0, std::min(folder.size(), kMaxFilter))), true};
  // Bounded: each pass either stops, appends once, or restarts from "*.*".
  for (int pass = 0; pass < 8; ++pass) {
    TextView last = LastComponent(f.filter);
    if (last == u"*.*") f.filter = Text(FolderOf(f.filter)) + Text(allFilesPattern);
    if (FindSeparator(f.filter) == TextView::npos) break;
    if (f.filter == currentFilter) {
      f = {u"*.*", false};
      continue;
    }
    if (IsSeparator(f.filter.back())) {
      f.filter += u"*.*";
      f.active = true;
      continue;
    }
    break;
  }
  return f;
}

bool IsAbsoluteMemberPath(TextView path) {
  return (!path.empty() && IsSeparator(path[0])) || (path.size() > 1 && path[1] == u':');
}

bool IsInvalidMemberPath(TextView path, int32_t check) {
  size_t i = 0;
  if (i < path.size() && IsSeparator(path[i])) ++i;
  int depth = 0;
  bool first = true;
  while (i <= path.size()) {
    size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    TextView comp = path.substr(i, end - i);
    // A component ends at a control character.
    for (size_t k = 0; k < comp.size(); ++k)
      if (comp[k] < u' ') {
        comp = comp.substr(0, k);
        break;
      }
    if (comp.find(u':') != TextView::npos) return true;
    bool allDots = !comp.empty() && comp.find_first_not_of(u'.') == TextView::npos;
    if (allDots && comp.size() >= 3) return true;
    if (comp == u"..") {
      if ((check & 4) || (first && (check & 1))) return true;
      if (depth == 0) return true;
      --depth;
    } else if (!comp.empty() && comp != u".") {
      ++depth;
    }
    if (!comp.empty()) first = false;
    if (end >= path.size()) break;
    i = end + 1;
  }
  return false;
}

int32_t MemberPathFlags(TextView path, int32_t invalidPathCheck) {
  if (invalidPathCheck == 0) return 0;
  if (IsInvalidMemberPath(path, invalidPathCheck)) return kPathInvalid;
  return IsAbsoluteMemberPath(path) ? kPathAbsolute : 0;
}

TextView FirstComponent(TextView path) {
  size_t i = 0;
  if (path.size() >= 2 && path[1] == u':') {
    i = 2;
    if (i < path.size() && IsSeparator(path[i])) ++i;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: the separator after it stays with the component.
    i = 2;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    if (i < path.size()) ++i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
  } else if (!path.empty() && IsSeparator(path[0])) {
    i = 1;
  }
  size_t end = i;
  while (end < path.size() && !IsSeparator(path[end])) ++end;
  if (end < path.size()) ++end;
  return path.substr(i, end - i);
}

bool TopLevelDiffers(TextView path, Text* reference) {
  TextView comp = FirstComponent(path);
  if (reference->empty()) {
    *reference = Text(comp.substr(0, std::min<size_t>(comp.size(), 512)));
    return false;
  }
  if (CompareText(comp, *reference, true) == 0) return false;
  *reference = Text(comp.substr(0, std::min<size_t>(comp.size(), 512)));
  return true;
}

}  // namespace orvel

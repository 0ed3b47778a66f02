#include "frontend/ops/add_names.h"

#include <cwchar>

#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool EndsInSeparator(const std::wstring& p) { return !p.empty() && IsSeparator(p.back()); }
bool HasDrive(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}
std::wstring Text(const wchar_t* t) { return t ? t : L""; }
// Changes ASCII letters only, so comparisons and extensions do not depend on the locale.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool EndsWithNoCase(const std::wstring& s, const std::wstring& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (Lower(s[s.size() - tail.size() + i]) != Lower(tail[i])) return false;
  return true;
}

// "X:" or "\\server\share\" (missing parts named nulhost, nulshare); *rest
// is what follows it.
std::wstring Prefix(const std::wstring& path, std::wstring* rest) {
  if (HasDrive(path)) {
    *rest = path.substr(2);
    return path.substr(0, 2);
  }
  // For "\\srv\data\x\y" the parts are "srv" and "data", the prefix is "\\srv\data" and the rest
  // "\x\y". The rest of a share path starts with a backslash even when nothing follows the share.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t i = 2;
    std::wstring parts[2];
    for (std::wstring& part : parts) {
      while (i < path.size() && !IsSeparator(path[i])) part += path[i++];
      if (i < path.size()) ++i;
    }
    *rest = L"\\" + path.substr(i < path.size() ? i : path.size());
    return L"\\\\" + (parts[0].empty() ? std::wstring(L"nulhost/") : parts[0] + L"\\") +
           (parts[1].empty() ? std::wstring(L"nulshare/") : parts[1]);
  }
  *rest = path;
  return L"";
}

// Starts at `from` to pass over the byte order mark. An odd last byte has no partner and is
// dropped.
std::wstring DecodeUtf16(const std::string& b, size_t from, bool bigEndian) {
  std::wstring out;
  for (size_t i = from; i + 1 < b.size(); i += 2) {
    const unsigned char lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
    const unsigned char hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
    out += static_cast<wchar_t>(lo | (hi << 8));
  }
  return out;
}

std::wstring DecodeUtf8(const std::string& b, size_t from) {
  std::wstring out;
  for (size_t i = from; i < b.size();) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    unsigned cp = c;
    // The lead byte gives the number of bytes that must follow. A stray continuation byte or a
    // lead of 0xF8 and above gives -1 and becomes one U+FFFD.
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0) {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F for one following byte, 0x0F for
    // two and 0x07 for three.
    cp = more == 0 ? c : c & (0x3F >> more);
    size_t j = 1;
    for (; j <= static_cast<size_t>(more) && i + j < b.size(); ++j) {
      const unsigned char t = static_cast<unsigned char>(b[i + j]);
      if ((t & 0xC0) != 0x80) break;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Advances just past the bytes accepted, so a broken sequence costs one U+FFFD and decoding
    // resumes at the byte that broke it: C3 41 gives U+FFFD and then "A".
    i += j;
    if (j != static_cast<size_t>(more) + 1) {
      out += L'\xFFFD';
    } else if (cp >= 0x10000) {
      // wchar_t has 16 bits here, so higher code points need a surrogate pair: U+1F600 leaves
      // 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

}  // namespace

// Base and stored name together make up the path. "C:\a\b\c.txt" gives "C:\a\b\" and "c.txt"; with
// baseDirMode "C:\a\" and "b\c.txt"; with addDirInfo and useAbsDirectory "C:\" and "a\b\c.txt".
SplitName SplitAddPath(const std::wstring& path, const OperationSnapshot& s) {
  // Trailing separators are trimmed below so that a directory "C:\a\dir\" yields the name "dir"
  // rather than an empty one. "C:\" keeps its separator, as it would otherwise stop being a root.
  std::wstring p = path;
  while (p.size() > 1 && EndsInSeparator(p) && !(p.size() == 3 && HasDrive(p))) p.pop_back();
  std::wstring rest;
  const std::wstring prefix = Prefix(p, &rest);
  size_t from = 0;
  while (from < rest.size() && IsSeparator(rest[from])) ++from;
  const bool rooted = from > 0 || !prefix.empty();
  rest.erase(0, from);
  SplitName out;
  const std::wstring root = prefix + (rooted ? L"\\" : L"");
  if (s.addDirInfo && s.useAbsDirectory) {
    out.base = root;
    out.stored = rest;
    return out;
  }
  size_t cut = rest.find_last_of(L"\\/");
  std::wstring dir = cut == std::wstring::npos ? L"" : rest.substr(0, cut);
  out.stored = cut == std::wstring::npos ? rest : rest.substr(cut + 1);
  if (s.baseDirMode && !dir.empty()) {
    const size_t up = dir.find_last_of(L"\\/");
    out.stored = (up == std::wstring::npos ? dir : dir.substr(up + 1)) + L"\\" + out.stored;
    dir = up == std::wstring::npos ? L"" : dir.substr(0, up);
  }
  out.base = root + dir;
  // A base that is not empty ends in a separator, so a stored name can be appended to it directly.
  if (!out.base.empty() && !EndsInSeparator(out.base)) out.base += L'\\';
  return out;
}

CollectedNames CollectAddNames(const std::vector<AddSource>& sources, const ArchiverDriver& w, int slot,
                               const OperationSnapshot& s) {
  CollectedNames out;
  const std::wstring allFiles = Text(w.pathSeparator) + Text(w.allFilesPattern);
  for (const AddSource& src : sources) {
    const SplitName split = SplitAddPath(src.path, s);
    std::vector<std::wstring> names;
    if (src.directory) {
      out.recursive = true;
      // Here a directory is passed as a pattern for its contents: "dir" with separator "\" and
      // pattern "*" becomes "dir\*". In the other case the directory itself is named, and the
      // pattern is added only for makeLhd with an explicit file list.
      if (slot == kSlotCab || !s.addDirInfo) {
        names.push_back(split.stored + allFiles);
      } else {
        names.push_back(split.stored);
        if (s.makeLhd && w.explicitFileList) names.push_back(split.stored + allFiles);
      }
    } else {
      names.push_back(split.stored);
    }
    // Compares with the last group only, which keeps the order of the sources: bases A, B, A make
    // three groups, not two.
    if (out.groups.empty() || out.groups.back().base != split.base)
      out.groups.push_back(AddGroup{split.base, {}, false});
    AddGroup& g = out.groups.back();
    for (const std::wstring& n : names) {
      if (n.find_first_of(L"*?") != std::wstring::npos) g.wildcard = true;
      g.names.push_back(n);
    }
  }
  return out;
}

AddList AddResponseList(const std::vector<AddGroup>& groups, const ArchiverDriver& w, const OperationSnapshot& s,
                        bool freshening) {
  AddList out;
  if (groups.empty()) return out;
  const bool absolute = s.useAbsDirectory && w.supportsAbsolutePaths && !s.causeRelative;
  // Names get their base in front in two cases: no directory information is wanted but the driver
  // stores paths without being told to, or absolute paths are in force and this is not a freshen
  // run.
  const bool joined = (!s.addDirInfo && w.pathsWithoutSwitch) || (absolute && !freshening);
  // A driver that does not list base directories gets the first group alone, so names with other
  // bases do not reach this list.
  const size_t used = w.listsBaseDirectories ? groups.size() : 1;
  for (size_t i = 0; i < used; ++i) {
    const AddGroup& g = groups[i];
    if (w.listsBaseDirectories) {
      if (!(s.addDirInfo && absolute)) out.lines.push_back(g.base);
    } else if (w.addFromCurrentDirectory && i == 0) {
      out.currentDirectory = g.base;
      // Roots keep their trailing separator: "C:\" without it would mean the current directory of
      // that drive. A bare "\\srv\" counts as a root too, while "\\srv\data\" does not and loses
      // its last separator.
      const bool root = g.base.size() <= 3 || (g.base.size() >= 2 && IsSeparator(g.base[0]) && IsSeparator(g.base[1]) &&
                                               g.base.find_first_of(L"\\/", 2) + 1 >= g.base.size());
      if (!root && EndsInSeparator(out.currentDirectory)) out.currentDirectory.pop_back();
    }
    for (const std::wstring& n : g.names)
      out.lines.push_back(joined ? g.base + (EndsInSeparator(g.base) || g.base.empty() ? L"" : L"/") + n : n);
  }
  if (!w.listsBaseDirectories && !w.addFromCurrentDirectory) out.targetDirectory = groups[0].base;
  return out;
}

// The byte order mark picks the decoding, and text without one goes to the caller's ANSI decoder.
// Names are separated by blanks or control characters, line ends included.
std::vector<std::wstring> ParseNameList(const std::string& b, AnsiDecoder ansi) {
  std::wstring text;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
    text = DecodeUtf16(b, 2, false);
  else if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF)
    text = DecodeUtf16(b, 2, true);
  else if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = DecodeUtf8(b, 3);
  else
    text = ansi(b);
  std::vector<std::wstring> names;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] <= L' ') {
      ++i;
      continue;
    }
    std::wstring name;
    // Quotes let a name contain blanks. A missing closing quote takes the rest of the text into
    // the name, and an empty pair adds nothing.
    if (text[i] == L'"') {
      for (++i; i < text.size() && text[i] != L'"'; ++i) name += text[i];
      ++i;
    } else {
      for (; i < text.size() && text[i] > L' '; ++i) name += text[i];
    }
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<std::wstring> CommandLineAddNames(const std::vector<std::wstring>& args, const std::wstring& currentDir,
                                              ListFileReader read, AnsiDecoder ansi) {
  std::vector<std::wstring> raw;
  for (const std::wstring& a : args) {
    // Arguments starting with "-" are switches, not names. This test covers the command line
    // itself; an entry read from a list file is kept even if it starts with "-" or "@".
    if (a.empty() || a[0] == L'-') continue;
    if (a[0] != L'@') {
      raw.push_back(a);
      continue;
    }
    std::string bytes;
    // A list file that cannot be read adds no names, and the other arguments are still used.
    if (read(a.substr(1), &bytes))
      for (std::wstring& n : ParseNameList(bytes, ansi)) raw.push_back(std::move(n));
  }
  std::vector<std::wstring> names;
  for (const std::wstring& n : raw) {
    // Names ending in a separator or colon name no file and are dropped. back() and n[0] are valid
    // because empty arguments were skipped and ParseNameList returns no empty names.
    if (EndsInSeparator(n) || n.back() == L':') continue;
    const bool full = HasDrive(n) || IsSeparator(n[0]);
    names.push_back(full ? n : currentDir + (EndsInSeparator(currentDir) ? L"" : L"\\") + n);
  }
  return names;
}

// The method picks an entry of the driver's extension list: for tar, method 0 takes the second, 1
// the third and others the first; for kSlotBga, method 1 takes the second. smallCapital set gives
// lower case, otherwise upper.
std::wstring SlotExtension(const ArchiverDriver& d, int slot, int32_t tarMethod, int32_t bgaMethod, bool smallCapital) {
  size_t index = 0;
  if (slot == kSlotTar) index = tarMethod == 0 ? 1 : tarMethod == 1 ? 2 : 0;
  if (slot == kSlotBga) index = bgaMethod == 1 ? 1 : 0;
  const wchar_t* entry = d.extensions;
  for (size_t i = 0; entry && *entry && i < index; ++i) entry += std::wcslen(entry) + 1;
  // A list shorter than the index falls back to its first entry; a driver without a list yields
  // just ".".
  if (!entry || !*entry) entry = d.extensions ? d.extensions : L"";
  std::wstring ext = std::wstring(entry).substr(0, 11);
  for (wchar_t& c : ext) c = smallCapital ? Lower(c) : Upper(c);
  return L"." + ext;
}

// Only ".exe" is replaced: with ".lzh", "setup.exe" becomes "setup.lzh" but "a.b" becomes
// "a.b.lzh".
std::wstring WithArchiveExtension(const std::wstring& name, const std::wstring& extension, bool recognised) {
  if (recognised) return name;
  if (EndsWithNoCase(name, L".exe")) return name.substr(0, name.size() - 4) + extension;
  return name + extension;
}

VolumeStyle VolumeStyleOf(const ArchiverDriver& d, int slot) {
  if (slot == kSlotCab && !d.sevenZipBased)
    return d.version < 90 ? VolumeStyle::kCabOneDigit : VolumeStyle::kCabTwoDigits;
  return VolumeStyle::kNumbered;
}

// Returns the index where the volume number starts, or where it would be inserted. In "disk01.cab"
// the dot is at 6, so two digits give 4 and one digit gives 5; "disk.cab" has no number and gives
// the dot, 4.
size_t VolumeSuffixStart(const std::wstring& name, VolumeStyle style) {
  if (style == VolumeStyle::kNumbered) return EndsWithNoCase(name, L".001") ? name.size() - 4 : name.size();
  const size_t sep = name.find_last_of(L"\\/:");
  const size_t fileStart = sep == std::wstring::npos ? 0 : sep + 1;
  // The first dot of the file name counts, not the last, and dots in directories are passed over.
  size_t dot = name.find(L'.', fileStart);
  if (dot == std::wstring::npos) dot = name.size();
  const size_t digits = style == VolumeStyle::kCabOneDigit ? 1 : 2;
  if (dot < fileStart + digits) return dot;
  for (size_t i = dot - digits; i < dot; ++i)
    if (name[i] < L'0' || name[i] > L'9') return dot;
  return dot - digits;
}

// Any volume of a set leads to its first: with two digits, "disk03.cab" and "disk.cab" both give
// "disk01.cab".
std::wstring FirstVolumeName(const std::wstring& name, VolumeStyle style) {
  if (style == VolumeStyle::kNumbered) return EndsWithNoCase(name, L".001") ? name : name + L".001";
  return name.substr(0, VolumeSuffixStart(name, style)) + (style == VolumeStyle::kCabOneDigit ? L"1.cab" : L"01.cab");
}

std::wstring VolumeName(const std::wstring& name, VolumeStyle style, int n, bool always) {
  const size_t start = VolumeSuffixStart(name, style);
  // Large enough for the longest int together with ".CAB" and the null: 11 + 4 + 1 = 16.
  wchar_t number[16];
  if (style == VolumeStyle::kNumbered) {
    std::swprintf(number, 16, L".%03d", n);
    return name.substr(0, start) + number;
  }
  const bool digits = start < name.size() && name[start] >= L'0' && name[start] <= L'9';
  // Without `always`, a cabinet name that carries no number is left alone, so "disk.cab" stays as
  // it is while "disk01.cab" with n = 3 becomes "disk03.CAB".
  if (!always && !digits) return name;
  std::swprintf(number, 16, style == VolumeStyle::kCabOneDigit ? L"%d.CAB" : L"%02d.CAB", n);
  return name.substr(0, start) + number;
}

bool IsFirstVolume(const std::wstring& name, VolumeStyle style) {
  return EndsWithNoCase(name, style == VolumeStyle::kNumbered ? L".001" : L"01.CAB");
}

namespace {

// Mask lists run together, the last ';' turned into '|'.
std::wstring JoinedMasks(const std::wstring& head, const std::vector<const ArchiverDriver*>& formats) {
  // Relies on each driver's mask list ending in ";", so that they can be joined without adding
  // separators: "*.a;" and "*.b;" give "*.a;*.b|".
  std::wstring masks = head;
  for (const ArchiverDriver* d : formats) masks += Text(d->maskList);
  if (!masks.empty() && masks.back() == L';')
    masks.back() = L'|';
  else
    masks += L'|';
  return masks;
}

}  // namespace

std::wstring ArchiveFilterList(const ArchiverDriver* const* slots, int slotCount, int32_t formatMask) {
  std::vector<const ArchiverDriver*> formats;
  for (int i = 0; i < slotCount; ++i)
    if (slots[i] && (slots[i]->formatBit & formatMask)) formats.push_back(slots[i]);
  const InterfaceTexts& t = texts();
  auto entry = [&t](const std::wstring& name, const std::wstring& pattern) {
    return name + t.filesSuffix + L" (" + pattern + L")|";
  };
  std::wstring list = entry(t.archiveFilterName, L"*.*") + JoinedMasks(L"", formats);
  for (const ArchiverDriver* d : formats) list += entry(Text(d->formatName), Text(d->maskPattern)) + JoinedMasks(L"", {d});
  list += JoinedMasks(t.sfxFilter, formats);
  return list + t.allFilesFilter;
}

std::wstring AddFilterList(const std::wstring& previousFilter) {
  std::wstring list;
  if (!previousFilter.empty()) list = FormatText(texts().previousFilter, previousFilter.c_str());
  return list + texts().allFilesFilter;
}

}  // namespace orvel

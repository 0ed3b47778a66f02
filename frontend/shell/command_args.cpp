// Orvel's command line. Unknown options are ignored; option items are
// blanked so that only names remain for the operation.
#include "frontend/shell/command_args.h"

#include <cwchar>

namespace orvel {

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  std::vector<std::wstring> items;
  size_t i = 0, n = line.size();
  // Text after the last permitted item is dropped.
  while (i < n && items.size() < kMaxArgumentItems) {
    while (i < n && line[i] <= L' ') ++i;
    if (i >= n) break;
    std::wstring item;
    bool quoted = false;
    for (; i < n; ++i) {
      wchar_t c = line[i];
      if (c == L'"') {
        quoted = !quoted;
        continue;
      }
      // Quotes may open and close within an item: a"b c"d gives the single item ab cd.
      if (quoted ? c < L' ' : c <= L' ') break;
      item += c;
    }
    // A bare pair of quotes yields an empty item, which is kept here and skipped by the option
    // parser.
    items.push_back(item);
  }
  return items;
}

std::wstring CleanArchivePath(const std::wstring& path) {
  std::wstring out;
  for (wchar_t c : path)
    if (c != L'"' && c >= L' ') out += c;
  return out;
}

namespace {

std::wstring Bounded(const std::wstring& text) { return text.substr(0, kArgumentPathChars); }

wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// The test for zero is needed because wcschr also finds the string's terminator.
bool IsDirectLetter(wchar_t c) { return c && std::wcschr(L"xdlnptu", c) != nullptr; }

}  // namespace

// Handles the items from left to right in one pass, so an option that depends on a mode takes
// effect only when the mode was set earlier on the line.
StartupArguments ParseStartupArguments(std::vector<std::wstring> items, bool (*fileExists)(const std::wstring&)) {
  StartupArguments a;
  bool fNamesMissingFile = false;
  for (std::wstring& item : items) {
    if (item.empty() || item[0] != L'-') {
      if (item.empty()) continue;
      ++a.positionalCount;
      // The first positional is the program path, the second the archive. An earlier -f or adding
      // mode prevents this, and a later -f replaces the value.
      if (a.positionalCount == 2 && !a.addingMode && !a.archiveFromOption) a.archive = Bounded(item);
      continue;
    }
    wchar_t letter = item.size() > 1 ? static_cast<wchar_t>(Lower(item[1])) : 0;
    // A minus after the letter switches off: "-b-" gives false, "-b" gives true.
    bool on = !(item.size() > 2 && item[2] == L'-');
    std::wstring rest = item.size() > 2 ? item.substr(2) : std::wstring();
    switch (letter) {
      case L'!':
        if (item.size() > 2 && IsDirectLetter(static_cast<wchar_t>(Lower(item[2])))) {
          a.directMode = true;
          a.directOperation = item[2];
          a.hide = true;
          if (Lower(item[2]) == L'u') a.addingMode = true;
        }
        break;
      case L'a': a.addingMode = true; break;
      case L'b': a.overrides.attributes = on; break;
      case L'c': a.overrides.ignoreTime = on; break;
      case L'e':
        a.directMode = true;
        a.directOperation = L'x';
        a.hide = true;
        break;
      case L'f':
        a.archive = Bounded(rest);
        a.archiveFromOption = true;
        // Without a callback or a name the file is not considered missing, so a following -k has
        // no effect.
        fNamesMissingFile = !rest.empty() && fileExists && !fileExists(a.archive);
        break;
      case L'i': a.overrides.invalidPathCheck = on; break;
      case L'k':
        if (fNamesMissingFile && rest.size() == 1 && std::wcschr(L"7bciltz", Lower(rest[0])))
          a.newArchiveType = std::wstring(1, static_cast<wchar_t>(Lower(rest[0])));
        break;
      case L'n':
        // "-e -n" sets the override, "-n -e" ignores it.
        if (a.directMode) a.overrides.noDialog = on;
        break;
      case L'o': a.overrides.overwriteAsk = on; break;
      case L'p': a.overrides.baseDirMode = on; break;
      case L'q':
        // "-q-" leaves direct mode on once -e or -! has chosen an operation.
        if (on) a.directMode = true;
        else if (!a.directOperation) a.directMode = false;
        break;
      case L'r':
        if (a.addingMode) a.overrides.recursive = on;
        break;
      case L's': a.baseDirectory = Bounded(rest); break;
      case L'v':
        if (a.directMode) a.overrides.showProgress = on;
        break;
      case L'x': a.overrides.directoryPaths = on; break;
      default: break;
    }
    // Emptied rather than erased, so the remaining names keep their positions; unknown options are
    // blanked too.
    item.clear();
  }
  a.items = std::move(items);
  return a;
}

}  // namespace orvel

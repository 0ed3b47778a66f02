// Orvel's own command line: splitting it into items and applying the options.
// Option items are blanked after use; what remains are the archive and the
// member or file names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

inline constexpr size_t kMaxArgumentItems = 8192;
inline constexpr size_t kArgumentPathChars = 512;

// Characters at or below a blank separate items; double quotes switch quoting
// and are removed; inside quotes a control character ends the item.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line);

// Settings changed for this run only (the operations' snapshot applies them).
struct RunOverrides {
  std::optional<bool> attributes;     // -b: MeltingAttribute and AddingAttribute
  std::optional<bool> ignoreTime;     // -c: opposite of MeltingTimeCheck / AddingTimeCheck
  std::optional<bool> invalidPathCheck;  // -i
  std::optional<bool> noDialog;       // -n (direct mode only)
  std::optional<bool> overwriteAsk;   // -o: OverWriteMode
  std::optional<bool> baseDirMode;    // -p: BaseDirMode
  std::optional<bool> recursive;      // -r (adding mode only)
  std::optional<bool> showProgress;   // -v (direct mode only)
  std::optional<bool> directoryPaths; // -x: ExtractDir and AddDirInfo
};

struct StartupArguments {
  bool directMode = false;
  wchar_t directOperation = 0;
  bool addingMode = false;
  bool hide = false;                  // the show command becomes SW_HIDE
  bool archiveFromOption = false;     // -f named the archive
  std::wstring archive;               // at most 512 characters
  std::wstring newArchiveType;        // -k letter, only after -f naming a missing file
  std::wstring baseDirectory;         // -s
  size_t positionalCount = 0;         // non-option items, the program path included
  RunOverrides overrides;
  std::vector<std::wstring> items;    // options blanked
};

// Applies every option and the positional archive argument. fileExists tells
// whether -f names an existing file (-k applies only to a missing one).
StartupArguments ParseStartupArguments(std::vector<std::wstring> items, bool (*fileExists)(const std::wstring&));

// The archive path with quote and control characters removed.
std::wstring CleanArchivePath(const std::wstring& path);

}  // namespace orvel

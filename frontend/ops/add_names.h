// Text rules of adding: splitting the files to add into a base directory and
// a stored part, grouping them, the list lines the library receives, name
// lists from the command line, the extension of a new archive and the names
// of volumes. No system calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/drivers/archiver_driver.h"
#include "frontend/ops/operation_snapshot.h"

namespace orvel {

struct SplitName {
  std::wstring base;    // ends in a separator
  std::wstring stored;  // the part the archive keeps
};
SplitName SplitAddPath(const std::wstring& path, const OperationSnapshot& s);

struct AddGroup {
  std::wstring base;
  std::vector<std::wstring> names;
  bool wildcard = false;
};

struct AddSource {
  std::wstring path;
  bool directory = false;  // a dropped directory
};

struct CollectedNames {
  std::vector<AddGroup> groups;
  bool recursive = false;  // a directory was among the files
};
// Groups in collection order; a name joins the group before it when their
// bases are the same. Nothing removes duplicates.
CollectedNames CollectAddNames(const std::vector<AddSource>& sources, const ArchiverDriver& w, int slot,
                               const OperationSnapshot& s);

// What the executor receives for u: the list texts, the directory after the
// archive name (drivers that take the base there) and the directory to make
// current (drivers that add from it).
struct AddList {
  std::vector<std::wstring> lines;
  std::wstring targetDirectory;
  std::wstring currentDirectory;
};
AddList AddResponseList(const std::vector<AddGroup>& groups, const ArchiverDriver& w, const OperationSnapshot& s,
                        bool freshening);

// Names of a list file ("@file" on the command line): decoded by its byte
// order mark (UTF-16 either way, UTF-8), else by `ansi`; separated by blanks
// or control characters, double quotes group.
using AnsiDecoder = std::wstring (*)(const std::string& bytes);
std::vector<std::wstring> ParseNameList(const std::string& bytes, AnsiDecoder ansi);
// Every argument after the archive that is a name: list files expanded,
// relative names made full, names ending in a separator or ':' skipped.
using ListFileReader = bool (*)(const std::wstring& path, std::string* bytes);
std::vector<std::wstring> CommandLineAddNames(const std::vector<std::wstring>& args, const std::wstring& currentDir,
                                              ListFileReader read, AnsiDecoder ansi);

// The extension of a slot for a new archive: "." and the first entry of its
// list (TAR and BGA by the compression method), lower case when
// `smallCapital`.
std::wstring SlotExtension(const ArchiverDriver& d, int slot, int32_t tarMethod, int32_t bgaMethod, bool smallCapital);
// `name` with `extension`: kept when it already ends in a recognised
// extension, ".exe" replaced, else appended.
std::wstring WithArchiveExtension(const std::wstring& name, const std::wstring& extension, bool recognised);

// Volume names: 7z-style ".001", CAB before 0.90 "1.CAB", CAB "01.CAB".
enum class VolumeStyle { kNumbered, kCabOneDigit, kCabTwoDigits };
VolumeStyle VolumeStyleOf(const ArchiverDriver& d, int slot);
size_t VolumeSuffixStart(const std::wstring& name, VolumeStyle style);
std::wstring FirstVolumeName(const std::wstring& name, VolumeStyle style);
// The name of volume n; `always` replaces the suffix even without digits (the destination of a save).
std::wstring VolumeName(const std::wstring& name, VolumeStyle style, int n, bool always);
bool IsFirstVolume(const std::wstring& name, VolumeStyle style);

// The filter list of the archive dialogs for the formats of `formatMask`
// (slot records in slot order, null for a missing slot), '|' separated.
std::wstring ArchiveFilterList(const ArchiverDriver* const* slots, int slotCount, int32_t formatMask);
// The filter list of the adding chooser: the previous filter first when given.
std::wstring AddFilterList(const std::wstring& previousFilter);

}  // namespace orvel

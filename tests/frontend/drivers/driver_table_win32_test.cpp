// The driver records as the initialisers fill them, checked field by field
// against the reference tables below (one column per driver).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/drivers/driver_table.h"
#include "frontend/shell/settings.h"
#include "support/engine_dll.h"

namespace {

using namespace orvel;
using ovtest::Utf8;

// Each row holds a field name in backticks, then one cell per driver in DriverId order, because
// the test compares column d with records[d]. A new driver needs a further cell in every row, and
// a new field needs both a row here and an entry in Getters(). The text is a raw string, so the
// "\" in a cell is one literal backslash.
constexpr const char* kReferenceFields = R"ref(
| `libraryFile` | "unlha32.dll" | "ovlzh32.dll" | "7-zip32.dll" | "unzip32.dll" | "7-zip32.dll" | "cab32.dll" | "tar32.dll" | "bga32.dll" | "ish32.dll" | "unarj32j.dll" | "ungca32.dll" | "unrar32.dll" | "b2e32.dll" |
| `apiPrefix` | "Unlha" | "OvLzh" | "SevenZip" | "UnZip" | "SevenZip" | "Cab" | "Tar" | "Bga" | "Ish" | "Unarj" | "UnGCA" | "Unrar" | "B2E" |
| `formatName` | "LZH" | "LZH" | "ZIP" | "ZIP" | "7z" | "CAB" | "TAR" | "BGA" | "ISH" | "ARJ" | "GCA" | "RAR" | "B2E" |
| `driverName` | "LHA" | "OvLzh" | "7ZIPz" | "ZIP" | "7ZIP" | "CAB" | "TAR" | "BGA" | "ISH" | "ARJ" | "GCA" | "RAR" | "B2E" |
| `libraryLabel` | (empty) | (empty) | " (ZIP)" | (empty) | " (7z)" | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) |
| `formatBit` | 0x4 | 0x4 | 0x2 | 0x2 | 0x2000 | 0x20 | 0x100 | 0x1000 | 0x10 | 0x1 | 0x800 | 0x400 | 0x4000 |
| `minVersion` | 120 | 265 | 313 | 541 | 313 | 95 | 224 | 35 | 36 | 55 | 10 | 10 | 2 |
| `knownVersion` | 265 | 265 | 457 | 542 | 457 | 98 | 230 | 37 | 37 | 110 | 11 | 10 | 6 |
| `versionStyle` | 11 | 11 | 11 | 21 | 11 | 21 | 21 | 21 | 21 | 11 | 11 | 21 | 11 |
| `selectTypeMenuId` | 316 | 316 | 317 | 317 | 318 | 319 | 320 | 321 | 322 | 0 | 0 | 0 | 0 |
| `createTypeMenuId` | 121 | 121 | 122 | 122 | 123 | 124 | 125 | 126 | 127 | 0 | 0 | 0 | 0 |
| `settingsMenuId` | 310 | 310 | 350 | 350 | 353 | 328 | 351 | 386 | 0 | 0 | 0 | 0 | 0 |
| `extensions` | LZH, LZS | LZH | ZIP | ZIP | 7z | CAB | TAR, TGZ, TBZ, TAZ, TAR.BZ2, TAR.GZ, TAR.Z, GZ, BZ2, Z | GZA, BZA | ISH | ARJ | GCA | RAR | B2E |
| `maskList` | "*.lzh;*.lzs;" | "*.lzh;" | "*.zip;" | "*.zip;" | "*.7z;" | "*.cab;" | "*.tar;*.tgz;*.tbz;*.taz;*.tar.bz2;*.tar.gz;*.tar.z;*.gz;*.bz2;*.z;" | "*.gza;*.bza;" | "*.ish;" | "*.arj;" | "*.gca;" | "*.rar;" | "*.b2e;" |
| `maskPattern` | "*.lzh;*.lzs" | "*.lzh;*.lzs" | "*.zip" | "*.zip" | "*.7z" | "*.cab" | "*.tar;*.tgz;*.tbz;*.taz;*.tar.bz2;*.tar.gz;*.tar.z;*.gz;*.bz2;*.z" | "*.gza;*.bza" | "*.ish" | "*.arj" | "*.gca" | "*.rar" | "*.b2e" |
| `allFilesPattern` | "*.*" | "*.*" | "*" | "*" | "*" | "*.*" | "*.*" | "*.*" | "*.*" | "*.*" | "*.*" | "*" | (empty) |
| `pathSeparator` | "\" | "\" | "\" | "/" | "\" | "\" | "\" | "\" | "\" | "\" | "\" | "\" | "\" |
| `responseFileMark` | "@" | "@" | "@" | "@" | "@" | "@" | "@" | "@" | none | "!" | "@" | "@" | none |
| `configDialogMode` | 2 | 2 | 1 | 1 | 1 | 2 | 2 | 2 | 2 | 1 | 2 | 1 | 1 |
| `viewExtractCommand` | "e" | "e" | "e" | "-x" | "e" | "-x" | "-x" | "x" | (empty) | "e" | "e" | "-e" | "-e" |
| `extractFlatCommand` | "e" | "e" | "e" | "-u" | "e" | "-x" | "-x" | "x" | (empty) | "e" | "ex" | "-e" | "-e" |
| `extractFlatAllCommand` | "e" | "e" | "e" | "-x" | "e" | "-x" | "-x" | "x" | (empty) | "e" | "ex" | "-e" | "-e" |
| `extractTreeCommand` | "e" | "e" | "x" | "-u" | "x" | "-x" | "-x" | "x" | (empty) | "x" | "ex" | "-x" | "-e" |
| `extractTreeAllCommand` | "e" | "e" | "x" | "-x" | "x" | "-x" | "-x" | "x" | (empty) | "x" | "ex" | "-x" | "-e" |
| `listCommand` | "l" | (empty) | "l" | "-l" | "l" | "-l" | "-t" | (empty) | (empty) | "l" | "l" | "-l" | (empty) |
| `verboseListCommand` | "v" | (empty) | "l" | "-v" | "l" | "-l" | "-t" | (empty) | (empty) | "v" | "l" | "-v" | (empty) |
| `addCommand` | "u" | "u" | "u" | "-u" | "u" | "-a" | "-c" | "a" | (empty) | (empty) | (empty) | (empty) | (empty) |
| `moveCommand` | "m" | (empty) | (empty) | "-m" | (empty) | (empty) | (empty) | "m" | (empty) | (empty) | (empty) | (empty) | (empty) |
| `freshenCommand` | "f" | (empty) | "u -ur0" | (empty) | "u -ur0" | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) |
| `sfxCommand` | "s" | (empty) | (empty) | "--sfx" | (empty) | "-f" | (empty) | "s" | (empty) | (empty) | (empty) | (empty) | (empty) |
| `directExtractCommand` | "e -n -jyo -jyc -gm " | "e -n -jyo -jyc -gm" | "e -hide -y" | "-u -j -o -qq -i" | "e -hide -y" | "-x -j -i -n -o" | "-x --display-dialog=0 --use-directory=0" | "x -j -i " | "/r /Y" | "e -ihmjyo" | "ex" | "-e -u" | "-e " |
| `dashBeforeLetter` | 0 | 0 | 0 | 1 | 0 | 1 | 1 | 0 | 0 | 0 | 0 | 1 | 1 |
| `switchPrefix` | "-" | "-" | "-" | "-" | "-" | "-" | "-" | "-" | "/" | "-" | "-" | "-" | "-" |
| `suffixAfterName` | 1 | 1 | 1 | 0 | 1 | 0 | 1 | 1 | 0 | 1 | 1 | 0 | 1 |
| `onSuffix` | "1" | "1" | (empty) | (empty) | (empty) | (empty) | "1" | (empty) | (empty) | "+" | "1" | (empty) | (empty) |
| `offSuffix` | "0" | "0" | "-" | "-" | "-" | (empty) | "0" | "-" | (empty) | "-" | "0" | (empty) | "-" |
| `endOfSwitches` | (empty) | (empty) | "-" | (empty) | "-" | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | "-" | "-" |
| `baseDirSwitch` | (empty) | "gb" | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) | (empty) |
| `hasCursorMode` | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 1 |
| `hasBackgroundMode` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 1 | 1 | 1 | 1 |
| `showsRatio` | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 1 | 0 | 1 | 1 | 1 | 0 |
| `ratioInverted` | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasSizeEx` | 0 | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 |
| `hasSubVersion` | 1 | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 1 | 1 | 0 | 1 |
| `hasWriteTimeEx` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 |
| `canOpen` | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 |
| `hasOpenArchive2` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasAttributes` | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 0 | 0 | 1 | 1 | 1 | 0 |
| `hasMethod` | 1 | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 1 | 1 | 1 | 0 |
| `hasArcReadSizeEx` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasLanguageSwitch` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `showResultLog` | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 0 | 1 | 0 | 1 | 1 |
| `hasEnumMembersProc` | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasExtractMem` | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 |
| `keepWindowEnabled` | 1 | 1 | 0 | 0 | 0 | 1 | 0 | 0 | 1 | 1 | 1 | 1 | 0 |
| `quoteNames` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 |
| `quoteAroundSwitch` | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 0 | 1 | 1 | 1 | 1 |
| `unixStyleNames` | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasFileCount` | 0 | 0 | 1 | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 |
| `omitAllFilesPattern` | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `wholeArchiveWithoutList` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 0 |
| `addFromCurrentDirectory` | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 1 |
| `supportsPaths` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 |
| `supportsAbsolutePaths` | 1 | 1 | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 1 | 0 | 0 | 0 |
| `pathsWithoutSwitch` | 1 | 1 | 1 | 0 | 1 | 0 | 1 | 0 | 0 | 1 | 0 | 0 | 0 |
| `listsBaseDirectories` | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 1 | 1 | 1 | 0 |
| `menusFollowSelection` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 |
| `supportsVolumes` | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `hasPrintCommand` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `canMakeSfx` | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 |
| `sfxNeedsDialog` | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `sfxToDirectory` | 1 | 0 | 0 | 0 | 0 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 |
| `sfxWhileAdding` | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `canTest` | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 0 | 1 | 0 | 1 | 0 |
| `canCreate` | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 0 | 0 |
| `canModify` | 1 | 1 | 1 | 0 | 1 | 0 | 0 | 1 | 1 | 0 | 0 | 0 | 0 |
| `canFreshen` | 1 | 0 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `canMove` | 1 | 0 | 0 | 1 | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 |
| `canRename` | 1 | 1 | 0 | 0 | 0 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0 |
| `canConvert` | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
| `canListText` | 1 | 0 | 1 | 1 | 1 | 1 | 1 | 0 | 0 | 1 | 1 | 1 | 0 |
| `canView` | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 0 | 1 | 1 | 1 | 1 |
| `canEdit` | 0 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |
)ref";

// The first cell is the slot index, which must run from 0 upwards without gaps, and the columns
// follow the same driver order as the field table. A cell such as "130 `jyc` /1" means kind 130,
// name "jyc" and fixedValue 1. Parts that are left out count as zero or an empty name, so "."
// stands for a slot with nothing set, while "0 /1" has only a fixed value.
constexpr const char* kReferenceSwitchSlots = R"ref(
| 0 | . | . | . | . | . | . | 140 `f` | . | . | . | . | . | . |
| 1 | . | . | 140 `o` /1 | . | 140 `o` /1 | . | 140 `o` | . | 140 `f=` /1 | . | . | . | 140 `o` /1 |
| 2 | 130 `jyc` /1 | 130 `jyc` /1 | 136 `aoa` /1 | 130 `o` /1 | 136 `aoa` /1 | 136 `o` /1 | . | 136 `o` /1 | . | 130 `jyc` /1 | 131 `yx` | 136 `o` /1 | . |
| 3 | 130 `jyo` | 130 `jyo` | . | . | . | . | . | . | . | 130 `jyo` | . | . | . |
| 4 | 131 `jc` | 131 `jc` | . | . | . | . | . | . | . | . | . | . | . |
| 5 | 0 `jsz` | 0 `jsz` | . | . | . | . | . | . | . | 0 `htz` | . | . | . |
| 6 | 131 `gn` | . | . | . | . | . | . | . | . | 131 `hn` | . | . | . |
| 7 | 0 `jp` | . | . | . | . | . | . | . | . | 0 `hp` | . | . | . |
| 8 | 0 `jsm` | 0 `jsm` | . | . | . | . | . | . | . | 0 `htm` | . | . | . |
| 9 | 131 `x` | 131 `x` | 0 /1 | 136 `j` /1 | 0 /1 | 136 `j` /1 | 131 `-use-directory=` /1 | 136 `j` /1 | . | 130 `hj` /1 | 131 `xx` | . | 0 /1 |
| 10 | 131 `r` | 131 `r` | . | . | . | 140 `r` | . | 131 `r` | . | 131 `r` | . | . | . |
| 11 | 140 `r2` | 140 `r2` | 140 `r0` | 140 `r` | 140 `r0` | . | 192 | . | . | 140 `p1` | . | 140 `r` | . |
| 12 | 140 `a2` | 140 `a2` | 192 | 136 `D` | 192 | . | . | 192 | . | . | . | . | . |
| 13 | 131 `p` | 131 `p` | 140 `r-` | . | 140 `r-` | . | 131 `-check-all-path=` | . | . | 131 `p` | . | 140 `s` | . |
| 14 | 131 `n` | 131 `n` | 140 `hide` | 130 `i` | 140 `hide` | 140 `i` | 130 `-display-dialog=` | 140 `i` | . | 131 `i` | 130 `sx` | 0 `q` | . |
| 15 | 131 `n` | 131 `n` | 140 `hide` | 140 `q` | 140 `hide` | 140 `i` | 130 `-display-dialog=` | 140 `i` | . | . | . | 0 `q` | . |
| 16 | 131 `c` | 131 `c` | 0 /1 | . | 0 /1 | 136 `n` /1 | 0 /1 | 136 `n` /1 | 0 /1 | 131 `c` | 0 /1 | 136 `u` /1 | . |
| 17 | . | . | . | 128 | . | . | . | . | . | . | . | . | . |
| 18 | 131 `c` | 131 `c` | 140 `ux2z2` | 140 `g` | 140 `ux2z2` | 0 /1 | 0 /1 | 136 `n` /1 | 0 /1 | . | 0 /1 | 0 /1 | . |
| 19 | 131 `a` | 131 `a` | 0 /1 | 0 /1 | 0 /1 | 0 /1 | 136 `I` /1 | 140 `a` | . | 131 `a` /1 | 0 /1 | 0 /1 | 0 /1 |
| 20 | 131 `a` | 131 `a` | 0 /1 | 140 `S` | 0 /1 | 136 `g` | 140 `AH` | 140 `a` | . | 0 /1 | 0 /1 | 0 /1 | 0 /1 |
| 21 | . | . | 140 `p` | 0 `e` | 140 `p` | . | . | . | . | . | . | . | . |
| 22 | 0 `jb` | 0 `jb` | . | . | . | . | . | . | . | . | . | . | . |
| 23 | 131 `t` | 131 `t` | . | 140 `o` | . | . | . | . | . | . | . | . | . |
| 24 | 128 `w` | 128 `w` | 128 `w` | . | 128 `w` | 0 `h` | . | . | . | . | . | . | . |
| 25 | 131 `ja` | . | . | . | . | . | . | . | . | 140 `ja1` | . | . | . |
| 26 | 131 `gq` | 131 `gq` | . | . | . | . | . | . | . | 131 `hq` | . | . | . |
| 27 | 0 `jsp` | 131 `jsp` /1 | 192 /1 | 0 `qsp1` | 192 /1 | . | 0 `-absolute-paths=` | 0 /1 | . | 0 `htp` | . | 0 `e1` | . |
| 28 | 130 `jf` | 130 `jf` | 0 /1 | . | 0 /1 | 0 /1 | . | 0 /1 | 0 /1 | 130 `jf` /1 | 0 /1 | 0 /1 | . |
| 29 | 130 `jf` | 130 `jf` | 0 /1 | 0 /1 | 0 /1 | 0 /1 | 192 /1 | 0 /1 | 0 /1 | 192 /1 | 0 /1 | 0 /1 | . |
| 30 | 0 `jtp` /2 | 0 `jtp` /2 | . | . | . | . | . | . | . | 0 `hts` /2 | . | . | 0 /2 |
| 31 | 131 `gm` | 131 `gm` | . | . | . | . | . | . | . | 131 `hm` | . | . | . |
)ref";

// Strips spaces only, not tabs. A blank cell has to be caught first, because find_first_not_of
// then returns npos and substr would throw when given that as its start.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The cells of a "| a | b | ... |" row.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  // Drops the outer bars before splitting, so that they produce no empty cells at the ends: "| a |
  // b |" becomes " a | b " and yields "a" and "b". The row must start with a bar and end with one,
  // since text after the last bar is lost, and a cell can't itself contain a bar.
  std::string inner = row.substr(1, row.rfind('|') - 1);
  std::stringstream in(inner);
  std::string cell;
  while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
  return cells;
}

// A reference cell in the form the getters produce.
std::string Normalize(const std::string& cell) {
  // Both words become the empty string, which is what the getters return for an empty text and for
  // a zero responseFileMark. A null string pointer still fails against such a cell, because
  // STR_FIELD reports it as "(null)".
  if (cell == "(empty)" || cell == "none") return std::string();
  // Quotes protect the spaces that Trim would remove, as in " (ZIP)" or "x -j -i ", where the
  // blanks are part of the expected value. The length test comes first because front() and back()
  // are undefined on an empty string.
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') return cell.substr(1, cell.size() - 2);
  char* end = nullptr;
  // Base 0 lets the table mix decimal and 0x notation: "0x2000" becomes "8192", the form
  // std::to_string gives for the field. A decimal number must not be written with a leading zero,
  // as it would be read as octal.
  long value = std::strtol(cell.c_str(), &end, 0);
  // Only a cell that is a number to its last character is converted. For "7z" the parse stops at
  // the "z", so the text is returned unchanged. The empty check matters because strtol consumes
  // nothing there and the cell would otherwise turn into "0".
  if (!cell.empty() && *end == 0) return std::to_string(value);
  return cell;
}

// Walks a list of strings laid end to end and closed by an empty one, stepping over each
// terminator with wcslen(e) + 1. The entries LZH and LZS come out as "LZH, LZS", the spelling of
// the reference cell. A null list gives an empty string.
std::string Extensions(const wchar_t* list) {
  std::string out;
  for (const wchar_t* e = list; e && *e; e += wcslen(e) + 1) out += (out.empty() ? "" : ", ") + Utf8(e);
  return out;
}

using Getter = std::function<std::string(const ArchiverDriver&)>;

// The macro argument serves as both map key and member name, so the two can't drift apart;
// renaming a member means renaming its table row too. Flags and numbers alike come out as decimal
// text, a set flag as "1".
#define INT_FIELD(f) {#f, [](const ArchiverDriver& d) { return std::to_string(d.f); }}
// A null pointer is turned into a visible marker instead of being passed to Utf8, so a text the
// initialiser left unset shows up as a mismatch rather than as an empty value.
#define STR_FIELD(f) {#f, [](const ArchiverDriver& d) { return Utf8(d.f ? d.f : L"(null)"); }}

const std::map<std::string, Getter>& Getters() {
  // Built once, on the first call, and looked up by name, so the order of entries here need not
  // follow the table. Three fields need their own lambda: apiPrefix is narrow text, extensions is
  // a list of strings, and responseFileMark is a single wide character where zero means none.
  static const std::map<std::string, Getter> getters = {
      STR_FIELD(libraryFile),
      {"apiPrefix", [](const ArchiverDriver& d) { return std::string(d.apiPrefix); }},
      STR_FIELD(formatName),
      STR_FIELD(driverName),
      STR_FIELD(libraryLabel),
      INT_FIELD(formatBit),
      INT_FIELD(minVersion),
      INT_FIELD(knownVersion),
      INT_FIELD(versionStyle),
      INT_FIELD(selectTypeMenuId),
      INT_FIELD(createTypeMenuId),
      INT_FIELD(settingsMenuId),
      {"extensions", [](const ArchiverDriver& d) { return Extensions(d.extensions); }},
      STR_FIELD(maskList),
      STR_FIELD(maskPattern),
      STR_FIELD(allFilesPattern),
      STR_FIELD(pathSeparator),
      {"responseFileMark",
       [](const ArchiverDriver& d) { return d.responseFileMark ? Utf8(std::wstring(1, d.responseFileMark)) : ""; }},
      INT_FIELD(configDialogMode),
      STR_FIELD(viewExtractCommand),
      STR_FIELD(extractFlatCommand),
      STR_FIELD(extractFlatAllCommand),
      STR_FIELD(extractTreeCommand),
      STR_FIELD(extractTreeAllCommand),
      STR_FIELD(listCommand),
      STR_FIELD(verboseListCommand),
      STR_FIELD(addCommand),
      STR_FIELD(moveCommand),
      STR_FIELD(freshenCommand),
      STR_FIELD(sfxCommand),
      STR_FIELD(directExtractCommand),
      INT_FIELD(dashBeforeLetter),
      STR_FIELD(switchPrefix),
      INT_FIELD(suffixAfterName),
      STR_FIELD(onSuffix),
      STR_FIELD(offSuffix),
      STR_FIELD(endOfSwitches),
      STR_FIELD(baseDirSwitch),
      INT_FIELD(hasCursorMode),
      INT_FIELD(hasBackgroundMode),
      INT_FIELD(showsRatio),
      INT_FIELD(ratioInverted),
      INT_FIELD(hasSizeEx),
      INT_FIELD(hasSubVersion),
      INT_FIELD(hasWriteTimeEx),
      INT_FIELD(canOpen),
      INT_FIELD(hasOpenArchive2),
      INT_FIELD(hasAttributes),
      INT_FIELD(hasMethod),
      INT_FIELD(hasArcReadSizeEx),
      INT_FIELD(hasLanguageSwitch),
      INT_FIELD(showResultLog),
      INT_FIELD(hasEnumMembersProc),
      INT_FIELD(hasExtractMem),
      INT_FIELD(keepWindowEnabled),
      INT_FIELD(quoteNames),
      INT_FIELD(quoteAroundSwitch),
      INT_FIELD(unixStyleNames),
      INT_FIELD(hasFileCount),
      INT_FIELD(omitAllFilesPattern),
      INT_FIELD(wholeArchiveWithoutList),
      INT_FIELD(addFromCurrentDirectory),
      INT_FIELD(supportsPaths),
      INT_FIELD(supportsAbsolutePaths),
      INT_FIELD(pathsWithoutSwitch),
      INT_FIELD(listsBaseDirectories),
      INT_FIELD(menusFollowSelection),
      INT_FIELD(supportsVolumes),
      INT_FIELD(hasPrintCommand),
      INT_FIELD(canMakeSfx),
      INT_FIELD(sfxNeedsDialog),
      INT_FIELD(sfxToDirectory),
      INT_FIELD(sfxWhileAdding),
      INT_FIELD(canTest),
      INT_FIELD(canCreate),
      INT_FIELD(canModify),
      INT_FIELD(canFreshen),
      INT_FIELD(canMove),
      INT_FIELD(canRename),
      INT_FIELD(canConvert),
      INT_FIELD(canListText),
      INT_FIELD(canView),
      INT_FIELD(canEdit),
  };
  return getters;
}

// Builds a fresh set of records straight from InitializeDriver, without the twins and slot
// assignment of CreateDriverRecords. A test that changes registered routines or the interface
// language must call this again to see the effect.
std::vector<ArchiverDriver> InitialRecords() {
  std::vector<ArchiverDriver> records(kDriverCount);
  for (int d = 0; d < kDriverCount; ++d) {
    // These records stand alone, so none has a twin. The pairing is checked separately, in the
    // test that calls CreateDriverRecords.
    records[d].writerTwin = nullptr;
    // The cast relies on the DriverId values running from 0 to kDriverCount - 1 without gaps. The
    // same number is the vector index and the table column.
    InitializeDriver(static_cast<DriverId>(d), records[d]);
  }
  return records;
}

// Compares in both directions: a row whose field has no getter stops the test, and a getter
// without a row shows up in the final count. Values are compared as text, after Normalize has
// brought the cell into the getter's form.
TEST(DriverTable, EveryFieldOfEveryDriverMatchesTheReference) {
  const std::vector<ArchiverDriver> records = InitialRecords();
  std::stringstream in(kReferenceFields);
  std::string row;
  size_t rows = 0;
  while (std::getline(in, row)) {
    // The raw string begins with a line break, so the first line read is empty. Cells must not see
    // it, because substr(1) on an empty string throws.
    if (row.empty()) continue;
    std::vector<std::string> cells = Cells(row);
    // One cell for the name plus one per driver. This has to be an ASSERT, since the loop below
    // would index past the end of a short row.
    ASSERT_EQ(cells.size(), 1u + kDriverCount) << row;
    // Takes off the backticks around the name, so "`formatBit`" is looked up as "formatBit".
    std::string field = cells[0].substr(1, cells[0].size() - 2);
    auto getter = Getters().find(field);
    ASSERT_NE(getter, Getters().end()) << "no getter for " << field;
    // EXPECT inside the loop lets one run report every differing driver and field, not just the
    // first.
    for (int d = 0; d < kDriverCount; ++d)
      EXPECT_EQ(getter->second(records[d]), Normalize(cells[1 + d])) << field << " of column " << d;
    ++rows;
  }
  // Every row has found a getter by now, so equal counts mean that each getter was used, provided
  // no field is listed twice. A getter added without its table row fails here.
  EXPECT_EQ(rows, Getters().size());
}

// Parses each table cell into kind, name and fixed value and compares them with the slot of the
// same index in each driver's record. The final count makes sure that the table covers all
// kSwitchSlotCount slots.
TEST(DriverTable, EverySwitchSlotMatchesTheReference) {
  const std::vector<ArchiverDriver> records = InitialRecords();
  std::stringstream in(kReferenceSwitchSlots);
  std::string row;
  int slots = 0;
  while (std::getline(in, row)) {
    if (row.empty()) continue;
    std::vector<std::string> cells = Cells(row);
    ASSERT_EQ(cells.size(), 1u + kDriverCount) << row;
    int slot = std::atoi(cells[0].c_str());
    // Requires the rows to be in slot order with none skipped or repeated. That makes the count
    // after the loop a proof of coverage, and it stops a mistyped number before it is used as an
    // index.
    ASSERT_EQ(slot, slots);
    for (int d = 0; d < kDriverCount; ++d) {
      // ".", or "kind", "kind `word`", each optionally followed by "/fixed".
      const std::string& c = cells[1 + d];
      // These defaults are the expectation for ".", and for whichever parts a cell leaves out.
      int kind = 0, fixed = 0;
      std::string word;
      if (c != ".") {
        // atoi stops at the first character that is not a digit, so "130 `jyc` /1" gives 130 and
        // the rest of the cell is left for the searches below.
        kind = std::atoi(c.c_str());
        size_t tick = c.find('`');
        // The name is what lies between the two backticks. In "130 `jyc` /1" they stand at 4 and
        // 8, so 8 - 4 - 1 = 3 characters are taken from position 5. Names may hold "-" or "=", as
        // in "-use-directory=", and are compared exactly.
        if (tick != std::string::npos) word = c.substr(tick + 1, c.find('`', tick + 1) - tick - 1);
        // The space belongs to the search text, so the fixed value begins two characters after the
        // match: in "130 `jyc` /1" the match is at 9 and the digit at 11.
        size_t slash = c.rfind(" /");
        if (slash != std::string::npos) fixed = std::atoi(c.c_str() + slash + 2);
      }
      const SwitchSlot& s = records[d].slots[slot];
      EXPECT_EQ(s.kind, kind) << "slot " << slot << " column " << d;
      EXPECT_EQ(s.fixedValue, fixed) << "slot " << slot << " column " << d;
      // A cell without a name expects an empty one here, so a slot that has only a kind or a fixed
      // value must not carry leftover text.
      EXPECT_EQ(Utf8(s.name), word) << "slot " << slot << " column " << d;
    }
    ++slots;
  }
  EXPECT_EQ(slots, kSwitchSlotCount);
}

// Covers what the two tables leave out: state that must be zero until a library is loaded or an
// option applied, and the few fields that depend on which driver it is.
TEST(DriverTable, UnlistedFieldsStartEmptyAndSevenZipDriversAreMarked) {
  const std::vector<ArchiverDriver> records = InitialRecords();
  for (int d = 0; d < kDriverCount; ++d) {
    const ArchiverDriver& r = records[d];
    EXPECT_EQ(r.module, nullptr);
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(r.subVersion, 0);
    EXPECT_EQ(r.loadStatus, 0);
    EXPECT_EQ(r.useWideApi, 0);
    EXPECT_EQ(r.useUtf8, 0);
    EXPECT_EQ(r.useOwnZipWriter, 0);
    EXPECT_EQ(r.substitute, 0);
    EXPECT_EQ(r.explicitFileList, 0);
    EXPECT_EQ(r.savedCursorMode, 0);
    // Exactly the two drivers whose reference library is 7-zip32.dll carry this mark, the one for
    // ZIP and the one for 7z. Another driver built on that library would have to be added to this
    // condition.
    EXPECT_EQ(r.sevenZipBased, d == kDriverZ1 || d == kDriver7z) << d;
    // Only the ISH record has parameters of its own; for every other driver the pointer must stay
    // null.
    EXPECT_EQ(r.ishParameters != nullptr, d == kDriverIsh) << d;
  }
  EXPECT_EQ(records[kDriverIsh].ishParameters, settings().ishStoreParam);
  // Several drivers can share one slot: the second LZH driver maps to the LZH slot and the 7-Zip
  // based ZIP driver to the ZIP slot. Driver numbers and slot numbers are therefore not
  // interchangeable.
  EXPECT_EQ(SlotOfDriver(kDriverL2), kSlotLzh);
  EXPECT_EQ(SlotOfDriver(kDriverZ1), kSlotZip);
  EXPECT_EQ(SlotOfDriver(kDriverB2e), kSlotB2e);
}

bool FakeListing(const wchar_t*) { return true; }
bool FakeUnzipListing(const wchar_t*) { return true; }
bool FakeIshListing(const wchar_t*) { return true; }
bool FakeRun(HWND) { return true; }
bool FakeIshRun(HWND) { return true; }
INT_PTR CALLBACK FakeLzhDialog(HWND, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR CALLBACK FakeTarDialog(HWND, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR CALLBACK FakeBgaDialog(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Shows which registered routine each kind of driver picks up, and which dialog template name it
// gets for each interface language. The routine table is global, so the test works on it between a
// save and a restore.
TEST(DriverTable, RoutinesAndSettingsDialogsComeFromTheRegisteredOnes) {
  DriverRoutines saved = driverRoutines();
  // Starting from an empty table makes everything not set below null, which the nullptr checks for
  // settingsDialog depend on.
  driverRoutines() = DriverRoutines{};
  driverRoutines().listArchiveMembers = FakeListing;
  driverRoutines().listUnzipArchive = FakeUnzipListing;
  driverRoutines().listIshFile = FakeIshListing;
  driverRoutines().runArchiveOperation = FakeRun;
  driverRoutines().runIshOperation = FakeIshRun;
  driverRoutines().setLzhDialog = FakeLzhDialog;
  driverRoutines().setTarDialog = FakeTarDialog;
  driverRoutines().setBgaDialog = FakeBgaDialog;
  // The records take their routines from the table while being initialised, so this has to come
  // after the registrations.
  std::vector<ArchiverDriver> r = InitialRecords();
  EXPECT_EQ(r[kDriverL1].formatListing, &FakeListing);
  // Only the UnZip based driver uses the UnZip listing. The other ZIP driver goes through
  // 7-zip32.dll and shares the common listing routine with LZH.
  EXPECT_EQ(r[kDriverZ2].formatListing, &FakeUnzipListing);
  EXPECT_EQ(r[kDriverZ1].formatListing, &FakeListing);
  EXPECT_EQ(r[kDriverIsh].formatListing, &FakeIshListing);
  // ISH has its own operation routine as well as its own listing, whereas B2E runs through the
  // common one.
  EXPECT_EQ(r[kDriverIsh].runOperation, &FakeIshRun);
  EXPECT_EQ(r[kDriverB2e].runOperation, &FakeRun);
  // The second LZH driver gets the same settings dialog as the first has a template for, since the
  // dialog belongs to the format and not to the library.
  EXPECT_EQ(r[kDriverL2].settingsDialog, &FakeLzhDialog);
  EXPECT_EQ(r[kDriverBga].settingsDialog, &FakeBgaDialog);
  EXPECT_EQ(r[kDriverZ2].settingsDialog, nullptr);  // not registered
  EXPECT_EQ(r[kDriverArj].settingsDialog, nullptr);
  EXPECT_STREQ(r[kDriverL1].settingsDialogName, L"LZHSet_E");
  // The template name is filled in even though no ZIP dialog procedure is registered here, so a
  // name alone doesn't mean that a dialog can be shown.
  EXPECT_STREQ(r[kDriverZ1].settingsDialogName, L"ZIPSet_E");
  EXPECT_STREQ(r[kDriver7z].settingsDialogName, L"SevenZIPSet_E");
  EXPECT_STREQ(r[kDriverCab].settingsDialogName, L"CABSet_E");
  // BGA borrows the TAR template but keeps its own dialog procedure, so a change to the TAR
  // template's controls affects both.
  EXPECT_STREQ(r[kDriverBga].settingsDialogName, L"TARSet_E");
  EXPECT_EQ(r[kDriverRar].settingsDialogName, nullptr);
  // The language is read while a record is initialised and decides the ending of the template
  // name, "_J" or "_E". Existing records don't follow a later change, hence the second call to
  // InitialRecords.
  driverState().japaneseInterface = true;
  r = InitialRecords();
  // Reset as soon as the records are built, because the flag is global and later tests expect the
  // other language.
  driverState().japaneseInterface = false;
  EXPECT_STREQ(r[kDriverTar].settingsDialogName, L"TARSet_J");
  driverRoutines() = saved;
}

// Checks the records that CreateDriverRecords makes for the slots: an active and a writer record
// for each slot, and the choice between the two ZIP drivers by a setting.
TEST(DriverTable, RecordsComeInTwinsAndSlotOneFollowsUse7ZipForZip) {
  // The first half expects the UnZip driver in the ZIP slot, so a use7ZipForZip value left by
  // another test has to be cleared before the records are created.
  ResetSettings(settings());
  ASSERT_TRUE(CreateDriverRecords());
  // A reference to the global state, so the checks after the second CreateDriverRecords see the
  // new records without fetching it again.
  DriverState& st = driverState();
  for (int s = 0; s < kSlotCount; ++s) {
    // The pair must be two separate objects, or a change made to one for writing would show in the
    // other. The ASSERT also guards the dereferences that follow, since the two can't both be null
    // once they differ.
    ASSERT_NE(st.activeDrivers[s], st.writerDrivers[s]);
    EXPECT_EQ(st.activeDrivers[s]->writerTwin, st.writerDrivers[s]);
    // The writer record names itself as its twin. Following writerTwin therefore ends at the
    // writer whether one starts from the active record or from the writer, with no null check
    // needed.
    EXPECT_EQ(st.writerDrivers[s]->writerTwin, st.writerDrivers[s]);
    EXPECT_STREQ(st.activeDrivers[s]->libraryFile, st.writerDrivers[s]->libraryFile);
  }
  EXPECT_EQ(st.slotDriver[kSlotLzh], kDriverL1);
  EXPECT_EQ(st.slotDriver[kSlotZip], kDriverZ2);
  EXPECT_STREQ(st.activeDrivers[kSlotZip]->libraryFile, L"unzip32.dll");
  // Creating the records selects nothing: until a driver is chosen, the current driver is null and
  // the current slot is -1, because 0 is a valid slot.
  EXPECT_EQ(st.currentDriver, nullptr);
  EXPECT_EQ(st.currentSlot, -1);
  // The setting takes effect only when the records are created again. The call is made over the
  // existing records, so CreateDriverRecords has to cope with a set that is already there.
  settings().use7ZipForZip = 1;
  ASSERT_TRUE(CreateDriverRecords());
  EXPECT_EQ(st.slotDriver[kSlotZip], kDriverZ1);
  EXPECT_STREQ(st.activeDrivers[kSlotZip]->apiPrefix, "SevenZip");
  // Freeing also clears the slot pointers, so code running afterwards finds null instead of a
  // stale record.
  FreeDriverRecords();
  EXPECT_EQ(st.activeDrivers[0], nullptr);
  // Puts the changed setting back, since settings() is shared with the other tests.
  ResetSettings(settings());
}

}  // namespace

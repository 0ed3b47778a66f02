// The driver table: one row per field, one column per driver in the order
// L1 L2 Z1 Z2 7z CAB TAR BGA ISH ARJ GCA RAR B2E. Library probing changes
// some of these values by version afterwards.
#include "frontend/drivers/driver_table.h"

#include <new>

#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// Identity, version and file names.
constexpr const wchar_t* kLibraryFile[kDriverCount] = {L"unlha32.dll", L"ovlzh32.dll", L"7-zip32.dll", L"unzip32.dll", L"7-zip32.dll", L"cab32.dll", L"tar32.dll", L"bga32.dll", L"ish32.dll", L"unarj32j.dll", L"ungca32.dll", L"unrar32.dll", L"b2e32.dll"};
// Z1 and 7z share one library and one prefix, so the two columns must be changed together;
// RunCheck separates their files by archive type.
constexpr const char* kApiPrefix[kDriverCount] = {"Unlha", "OvLzh", "SevenZip", "UnZip", "SevenZip", "Cab", "Tar", "Bga", "Ish", "Unarj", "UnGCA", "Unrar", "B2E"};
constexpr const wchar_t* kFormatName[kDriverCount] = {L"LZH", L"LZH", L"ZIP", L"ZIP", L"7z", L"CAB", L"TAR", L"BGA", L"ISH", L"ARJ", L"GCA", L"RAR", L"B2E"};
// Unlike the names in kFormatName, these differ in each column. SelectDriver builds the option
// value name from them, "LHAOption" for L1 for instance, so renaming one makes its options go by
// another name.
constexpr const wchar_t* kDriverName[kDriverCount] = {L"LHA", L"OvLzh", L"7ZIPz", L"ZIP", L"7ZIP", L"CAB", L"TAR", L"BGA", L"ISH", L"ARJ", L"GCA", L"RAR", L"B2E"};
constexpr const wchar_t* kLibraryLabel[kDriverCount] = {L"", L"", L" (ZIP)", L"", L" (7z)", L"", L"", L"", L"", L"", L"", L"", L""};
// One distinct bit per slot, shared by the two drivers of LZH and of ZIP. SlotAvailable tests it
// against availableFormats, so a bit used for two slots would make one format vouch for another.
constexpr int32_t kFormatBit[kDriverCount] = {0x4, 0x4, 0x2, 0x2, 0x2000, 0x20, 0x100, 0x1000, 0x10, 0x1, 0x800, 0x400, 0x4000};
constexpr int32_t kMinVersion[kDriverCount] = {120, 265, 313, 541, 313, 95, 224, 35, 36, 55, 10, 10, 2};
constexpr int32_t kKnownVersion[kDriverCount] = {265, 265, 457, 542, 457, 98, 230, 37, 37, 110, 11, 10, 6};
constexpr int32_t kVersionStyle[kDriverCount] = {11, 11, 11, 21, 11, 21, 21, 21, 21, 11, 11, 21, 11};
constexpr int32_t kSelectTypeMenuId[kDriverCount] = {316, 316, 317, 317, 318, 319, 320, 321, 322, 0, 0, 0, 0};
constexpr int32_t kCreateTypeMenuId[kDriverCount] = {121, 121, 122, 122, 123, 124, 125, 126, 127, 0, 0, 0, 0};
// Zero stands in the same columns as kNoDialog in kSettingsDialog: a driver without a settings
// dialog has no menu item for one.
constexpr int32_t kSettingsMenuId[kDriverCount] = {310, 310, 350, 350, 353, 328, 351, 386, 0, 0, 0, 0, 0};
// The written \0 and the literal's own terminator form the double zero at which GuessArchiveType
// stops; without the written one its walk would run past the end. Put no extension starting with a
// digit 0 to 7 right after a \0, since the compiler would read both as one octal character.
constexpr const wchar_t* kExtensions[kDriverCount] = {L"LZH\0LZS\0", L"LZH\0", L"ZIP\0", L"ZIP\0", L"7z\0", L"CAB\0", L"TAR\0TGZ\0TBZ\0TAZ\0TAR.BZ2\0TAR.GZ\0TAR.Z\0GZ\0BZ2\0Z\0", L"GZA\0BZA\0", L"ISH\0", L"ARJ\0", L"GCA\0", L"RAR\0", L"B2E\0"};
constexpr const wchar_t* kMaskList[kDriverCount] = {L"*.lzh;*.lzs;", L"*.lzh;", L"*.zip;", L"*.zip;", L"*.7z;", L"*.cab;", L"*.tar;*.tgz;*.tbz;*.taz;*.tar.bz2;*.tar.gz;*.tar.z;*.gz;*.bz2;*.z;", L"*.gza;*.bza;", L"*.ish;", L"*.arj;", L"*.gca;", L"*.rar;", L"*.b2e;"};
constexpr const wchar_t* kMaskPattern[kDriverCount] = {L"*.lzh;*.lzs", L"*.lzh;*.lzs", L"*.zip", L"*.zip", L"*.7z", L"*.cab", L"*.tar;*.tgz;*.tbz;*.taz;*.tar.bz2;*.tar.gz;*.tar.z;*.gz;*.bz2;*.z", L"*.gza;*.bza", L"*.ish", L"*.arj", L"*.gca", L"*.rar", L"*.b2e"};
constexpr const wchar_t* kAllFilesPattern[kDriverCount] = {L"*.*", L"*.*", L"*", L"*", L"*", L"*.*", L"*.*", L"*.*", L"*.*", L"*.*", L"*.*", L"*", L""};
// Z2 is the one driver with a forward slash, and the same column alone is set in kUnixStyleNames;
// the two go together.
constexpr const wchar_t* kPathSeparator[kDriverCount] = {L"\\", L"\\", L"\\", L"/", L"\\", L"\\", L"\\", L"\\", L"\\", L"\\", L"\\", L"\\", L"\\"};
constexpr wchar_t kResponseFileMark[kDriverCount] = {L'@', L'@', L'@', L'@', L'@', L'@', L'@', L'@', 0, L'!', L'@', L'@', 0};
constexpr int32_t kConfigDialogMode[kDriverCount] = {2, 2, 1, 1, 1, 2, 2, 2, 2, 1, 2, 1, 1};

// Command words and switch syntax.
constexpr const wchar_t* kViewExtractCommand[kDriverCount] = {L"e", L"e", L"e", L"-x", L"e", L"-x", L"-x", L"x", L"", L"e", L"e", L"-e", L"-e"};
constexpr const wchar_t* kExtractFlatCommand[kDriverCount] = {L"e", L"e", L"e", L"-u", L"e", L"-x", L"-x", L"x", L"", L"e", L"ex", L"-e", L"-e"};
// Differs from kExtractFlatCommand in Z2 only, which has -x here in place of -u; the two tree
// tables differ in the same column.
constexpr const wchar_t* kExtractFlatAllCommand[kDriverCount] = {L"e", L"e", L"e", L"-x", L"e", L"-x", L"-x", L"x", L"", L"e", L"ex", L"-e", L"-e"};
// Z1, 7z, ARJ and RAR have a different word here than in the flat table. In the other columns the
// word is the same, so it cannot by itself carry the choice between flat and tree.
constexpr const wchar_t* kExtractTreeCommand[kDriverCount] = {L"e", L"e", L"x", L"-u", L"x", L"-x", L"-x", L"x", L"", L"x", L"ex", L"-x", L"-e"};
constexpr const wchar_t* kExtractTreeAllCommand[kDriverCount] = {L"e", L"e", L"x", L"-x", L"x", L"-x", L"-x", L"x", L"", L"x", L"ex", L"-x", L"-e"};
// The empty columns L2, BGA, ISH and B2E are exactly those with 0 in kCanListText; a new command
// needs its flag set as well.
constexpr const wchar_t* kListCommand[kDriverCount] = {L"l", L"", L"l", L"-l", L"l", L"-l", L"-t", L"", L"", L"l", L"l", L"-l", L""};
constexpr const wchar_t* kVerboseListCommand[kDriverCount] = {L"v", L"", L"l", L"-v", L"l", L"-l", L"-t", L"", L"", L"v", L"l", L"-v", L""};
constexpr const wchar_t* kAddCommand[kDriverCount] = {L"u", L"u", L"u", L"-u", L"u", L"-a", L"-c", L"a", L"", L"", L"", L"", L""};
// Filled for L1, Z2 and BGA, the columns set in kCanMove. Keep the two tables in step, or a driver
// would claim a move it has no word for.
constexpr const wchar_t* kMoveCommand[kDriverCount] = {L"m", L"", L"", L"-m", L"", L"", L"", L"m", L"", L"", L"", L"", L""};
// An entry may carry a switch along with the word, as "u -ur0" does, so it is not always a single
// token. Filled in the same columns as kCanFreshen.
constexpr const wchar_t* kFreshenCommand[kDriverCount] = {L"f", L"", L"u -ur0", L"", L"u -ur0", L"", L"", L"", L"", L"", L"", L"", L""};
// A word here does not mean the driver offers it: L1 and Z2 have one, yet kCanMakeSfx is 0 for
// both.
constexpr const wchar_t* kSfxCommand[kDriverCount] = {L"s", L"", L"", L"--sfx", L"", L"-f", L"", L"s", L"", L"", L"", L"", L""};
// The switches are written out here rather than taken from kSwitchTable. Some entries end in a
// space and others do not, so whatever is appended needs its own separator.
constexpr const wchar_t* kDirectExtractCommand[kDriverCount] = {L"e -n -jyo -jyc -gm ", L"e -n -jyo -jyc -gm", L"e -hide -y", L"-u -j -o -qq -i", L"e -hide -y", L"-x -j -i -n -o", L"-x --display-dialog=0 --use-directory=0", L"x -j -i ", L"/r /Y", L"e -ihmjyo", L"ex", L"-e -u", L"-e "};
constexpr int32_t kDashBeforeLetter[kDriverCount] = {0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
constexpr const wchar_t* kSwitchPrefix[kDriverCount] = {L"-", L"-", L"-", L"-", L"-", L"-", L"-", L"-", L"/", L"-", L"-", L"-", L"-"};
constexpr int32_t kSuffixAfterName[kDriverCount] = {1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1};
constexpr const wchar_t* kOnSuffix[kDriverCount] = {L"1", L"1", L"", L"", L"", L"", L"1", L"", L"", L"+", L"1", L"", L""};
// Read together with kOnSuffix: Z1 has an empty text for on and a dash for off. CAB, ISH and RAR
// have neither, so on and off would look alike there; accordingly their columns of kSwitchTable
// hold no kind 130 or 131.
constexpr const wchar_t* kOffSuffix[kDriverCount] = {L"0", L"0", L"-", L"-", L"-", L"", L"0", L"-", L"", L"-", L"0", L"", L"-"};
constexpr const wchar_t* kEndOfSwitches[kDriverCount] = {L"", L"", L"-", L"", L"-", L"", L"", L"", L"", L"", L"", L"-", L"-"};
constexpr const wchar_t* kBaseDirSwitch[kDriverCount] = {L"", L"gb", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L""};

// Capability flags.
constexpr int32_t kHasCursorMode[kDriverCount] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1};
constexpr int32_t kHasBackgroundMode[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
constexpr int32_t kShowsRatio[kDriverCount] = {1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0};
constexpr int32_t kRatioInverted[kDriverCount] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasSizeEx[kDriverCount] = {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};
constexpr int32_t kHasSubVersion[kDriverCount] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
constexpr int32_t kHasWriteTimeEx[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
// The two zeros, Z2 and ISH, are the columns that have a listing routine of their own in
// kFormatListing.
constexpr int32_t kCanOpen[kDriverCount] = {1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1};
constexpr int32_t kHasOpenArchive2[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasAttributes[kDriverCount] = {1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0};
constexpr int32_t kHasMethod[kDriverCount] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0};
constexpr int32_t kHasArcReadSizeEx[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasLanguageSwitch[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kShowResultLog[kDriverCount] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1};
constexpr int32_t kHasEnumMembersProc[kDriverCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasExtractMem[kDriverCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
constexpr int32_t kKeepWindowEnabled[kDriverCount] = {1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0};
constexpr int32_t kQuoteNames[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1};
constexpr int32_t kQuoteAroundSwitch[kDriverCount] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1};
constexpr int32_t kUnixStyleNames[kDriverCount] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasFileCount[kDriverCount] = {0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr int32_t kOmitAllFilesPattern[kDriverCount] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kWholeArchiveWithoutList[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
constexpr int32_t kAddFromCurrentDirectory[kDriverCount] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr int32_t kSupportsPaths[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1};
constexpr int32_t kSupportsAbsolutePaths[kDriverCount] = {1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
constexpr int32_t kPathsWithoutSwitch[kDriverCount] = {1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0};
constexpr int32_t kListsBaseDirectories[kDriverCount] = {1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
constexpr int32_t kMenusFollowSelection[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int32_t kSupportsVolumes[kDriverCount] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kHasPrintCommand[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kCanMakeSfx[kDriverCount] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kSfxNeedsDialog[kDriverCount] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kSfxToDirectory[kDriverCount] = {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kSfxWhileAdding[kDriverCount] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kCanTest[kDriverCount] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0};
// DefaultCreateSlot and CreatableType read this flag from the writer record. Z2 holds 0, so when
// use7ZipForZip is off a slot filled from this table alone offers no ZIP creation; the twin would
// have to be filled from Z1 for that.
constexpr int32_t kCanCreate[kDriverCount] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
constexpr int32_t kCanModify[kDriverCount] = {1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
constexpr int32_t kCanFreshen[kDriverCount] = {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kCanMove[kDriverCount] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kCanRename[kDriverCount] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kCanConvert[kDriverCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kCanListText[kDriverCount] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0};
constexpr int32_t kCanView[kDriverCount] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1};
constexpr int32_t kCanEdit[kDriverCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Switch slots: one row per slot, kind, fixed value, switch word.
constexpr SwitchSlot kNo{0, 0, L""};

// InitializeDriver turns one column into the slots of a record. Each kind other than 0 has bit
// 0x80. L1 in slot 2 has 130: true selects its off suffix "0", false its on suffix "1". Slot 4 has
// 131 and works the other way round. Z1 in slot 2 has 136, so its word belongs to false and is
// left out for true. A word beside kind 0, such as "jsz" in slot 5, is kept in the record while
// the option counts as absent.
constexpr SwitchSlot kSwitchTable[kSwitchSlotCount][kDriverCount] = {
    /*  0 */ {kNo, kNo, kNo, kNo, kNo, kNo, {140, 0, L"f"}, kNo, kNo, kNo, kNo, kNo, kNo},
    /*  1 */ {kNo, kNo, {140, 1, L"o"}, kNo, {140, 1, L"o"}, kNo, {140, 0, L"o"}, kNo, {140, 1, L"f="}, kNo, kNo, kNo, {140, 1, L"o"}},
    /*  2 */ {{130, 1, L"jyc"}, {130, 1, L"jyc"}, {136, 1, L"aoa"}, {130, 1, L"o"}, {136, 1, L"aoa"}, {136, 1, L"o"}, kNo, {136, 1, L"o"}, kNo, {130, 1, L"jyc"}, {131, 0, L"yx"}, {136, 1, L"o"}, kNo},
    /*  3 */ {{130, 0, L"jyo"}, {130, 0, L"jyo"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {130, 0, L"jyo"}, kNo, kNo, kNo},
    /*  4 */ {{131, 0, L"jc"}, {131, 0, L"jc"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /*  5 */ {{0, 0, L"jsz"}, {0, 0, L"jsz"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {0, 0, L"htz"}, kNo, kNo, kNo},
    /*  6 */ {{131, 0, L"gn"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {131, 0, L"hn"}, kNo, kNo, kNo},
    /*  7 */ {{0, 0, L"jp"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {0, 0, L"hp"}, kNo, kNo, kNo},
    /*  8 */ {{0, 0, L"jsm"}, {0, 0, L"jsm"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {0, 0, L"htm"}, kNo, kNo, kNo},
    /*  9 */ {{131, 0, L"x"}, {131, 0, L"x"}, {0, 1, L""}, {136, 1, L"j"}, {0, 1, L""}, {136, 1, L"j"}, {131, 1, L"-use-directory="}, {136, 1, L"j"}, kNo, {130, 1, L"hj"}, {131, 0, L"xx"}, kNo, {0, 1, L""}},
    /* 10 */ {{131, 0, L"r"}, {131, 0, L"r"}, kNo, kNo, kNo, {140, 0, L"r"}, kNo, {131, 0, L"r"}, kNo, {131, 0, L"r"}, kNo, kNo, kNo},
    /* 11 */ {{140, 0, L"r2"}, {140, 0, L"r2"}, {140, 0, L"r0"}, {140, 0, L"r"}, {140, 0, L"r0"}, kNo, {192, 0, L""}, kNo, kNo, {140, 0, L"p1"}, kNo, {140, 0, L"r"}, kNo},
    /* 12 */ {{140, 0, L"a2"}, {140, 0, L"a2"}, {192, 0, L""}, {136, 0, L"D"}, {192, 0, L""}, kNo, kNo, {192, 0, L""}, kNo, kNo, kNo, kNo, kNo},
    /* 13 */ {{131, 0, L"p"}, {131, 0, L"p"}, {140, 0, L"r-"}, kNo, {140, 0, L"r-"}, kNo, {131, 0, L"-check-all-path="}, kNo, kNo, {131, 0, L"p"}, kNo, {140, 0, L"s"}, kNo},
    /* 14 */ {{131, 0, L"n"}, {131, 0, L"n"}, {140, 0, L"hide"}, {130, 0, L"i"}, {140, 0, L"hide"}, {140, 0, L"i"}, {130, 0, L"-display-dialog="}, {140, 0, L"i"}, kNo, {131, 0, L"i"}, {130, 0, L"sx"}, {0, 0, L"q"}, kNo},
    /* 15 */ {{131, 0, L"n"}, {131, 0, L"n"}, {140, 0, L"hide"}, {140, 0, L"q"}, {140, 0, L"hide"}, {140, 0, L"i"}, {130, 0, L"-display-dialog="}, {140, 0, L"i"}, kNo, kNo, kNo, {0, 0, L"q"}, kNo},
    /* 16 */ {{131, 0, L"c"}, {131, 0, L"c"}, {0, 1, L""}, kNo, {0, 1, L""}, {136, 1, L"n"}, {0, 1, L""}, {136, 1, L"n"}, {0, 1, L""}, {131, 0, L"c"}, {0, 1, L""}, {136, 1, L"u"}, kNo},
    /* 17 */ {kNo, kNo, kNo, {128, 0, L""}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /* 18 */ {{131, 0, L"c"}, {131, 0, L"c"}, {140, 0, L"ux2z2"}, {140, 0, L"g"}, {140, 0, L"ux2z2"}, {0, 1, L""}, {0, 1, L""}, {136, 1, L"n"}, {0, 1, L""}, kNo, {0, 1, L""}, {0, 1, L""}, kNo},
    /* 19 */ {{131, 0, L"a"}, {131, 0, L"a"}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}, {136, 1, L"I"}, {140, 0, L"a"}, kNo, {131, 1, L"a"}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}},
    /* 20 */ {{131, 0, L"a"}, {131, 0, L"a"}, {0, 1, L""}, {140, 0, L"S"}, {0, 1, L""}, {136, 0, L"g"}, {140, 0, L"AH"}, {140, 0, L"a"}, kNo, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}},
    /* 21 */ {kNo, kNo, {140, 0, L"p"}, {0, 0, L"e"}, {140, 0, L"p"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /* 22 */ {{0, 0, L"jb"}, {0, 0, L"jb"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /* 23 */ {{131, 0, L"t"}, {131, 0, L"t"}, kNo, {140, 0, L"o"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /* 24 */ {{128, 0, L"w"}, {128, 0, L"w"}, {128, 0, L"w"}, kNo, {128, 0, L"w"}, {0, 0, L"h"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    /* 25 */ {{131, 0, L"ja"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {140, 0, L"ja1"}, kNo, kNo, kNo},
    /* 26 */ {{131, 0, L"gq"}, {131, 0, L"gq"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {131, 0, L"hq"}, kNo, kNo, kNo},
    /* 27 */ {{0, 0, L"jsp"}, {131, 1, L"jsp"}, {192, 1, L""}, {0, 0, L"qsp1"}, {192, 1, L""}, kNo, {0, 0, L"-absolute-paths="}, {0, 1, L""}, kNo, {0, 0, L"htp"}, kNo, {0, 0, L"e1"}, kNo},
    /* 28 */ {{130, 0, L"jf"}, {130, 0, L"jf"}, {0, 1, L""}, kNo, {0, 1, L""}, {0, 1, L""}, kNo, {0, 1, L""}, {0, 1, L""}, {130, 1, L"jf"}, {0, 1, L""}, {0, 1, L""}, kNo},
    /* 29 */ {{130, 0, L"jf"}, {130, 0, L"jf"}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}, {0, 1, L""}, {192, 1, L""}, {0, 1, L""}, {0, 1, L""}, {192, 1, L""}, {0, 1, L""}, {0, 1, L""}, kNo},
    /* 30 */ {{0, 2, L"jtp"}, {0, 2, L"jtp"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {0, 2, L"hts"}, kNo, kNo, {0, 2, L""}},
    /* 31 */ {{131, 0, L"gm"}, {131, 0, L"gm"}, kNo, kNo, kNo, kNo, kNo, kNo, kNo, {131, 0, L"hm"}, kNo, kNo, kNo},
};

// Routines and settings dialogs.
enum ListingKind { kQueryListing, kUnzipListing, kIshListing };
// Constant tables cannot hold the routine pointers, since those are registered at run time in
// driverRoutines(). These enums name the choice, and ListingProc, DialogProc and InitializeDriver
// turn it into a pointer.
enum ExecutorKind { kArchiveExecutor, kIshExecutor };
// The values index both template arrays below, so their order is fixed: kNoDialog is 0 and meets
// the nullptr entry. A new kind needs an entry in each array and a case in DialogProc.
enum DialogKind { kNoDialog, kLzhDialog, kZipDialog, kSevenZipDialog, kCabDialog, kTarDialog, kBgaDialog };

constexpr ListingKind kFormatListing[kDriverCount] = {
    kQueryListing, kQueryListing, kQueryListing, kUnzipListing, kQueryListing, kQueryListing, kQueryListing,
    kQueryListing, kIshListing,   kQueryListing, kQueryListing, kQueryListing, kQueryListing};
constexpr ExecutorKind kRunOperation[kDriverCount] = {
    kArchiveExecutor, kArchiveExecutor, kArchiveExecutor, kArchiveExecutor, kArchiveExecutor,
    kArchiveExecutor, kArchiveExecutor, kArchiveExecutor, kIshExecutor,     kArchiveExecutor,
    kArchiveExecutor, kArchiveExecutor, kArchiveExecutor};
constexpr DialogKind kSettingsDialog[kDriverCount] = {
    kLzhDialog, kLzhDialog, kZipDialog, kZipDialog, kSevenZipDialog, kCabDialog, kTarDialog,
    kBgaDialog, kNoDialog,  kNoDialog,  kNoDialog,  kNoDialog,       kNoDialog};
// English and Japanese templates; BGA uses the TAR template, retitled.
constexpr const wchar_t* kDialogTemplateE[] = {nullptr,       L"LZHSet_E", L"ZIPSet_E", L"SevenZIPSet_E",
                                               L"CABSet_E",   L"TARSet_E", L"TARSet_E"};
constexpr const wchar_t* kDialogTemplateJ[] = {nullptr,       L"LZHSet_J", L"ZIPSet_J", L"SevenZIPSet_J",
                                               L"CABSet_J",   L"TARSet_J", L"TARSet_J"};

// Thirteen drivers fold into eleven slots: LZH and ZIP have two candidates each, of which one at a
// time fills a slot's active record.
constexpr int kSlotOfDriver[kDriverCount] = {kSlotLzh, kSlotLzh, kSlotZip, kSlotZip, kSlot7z,  kSlotCab, kSlotTar,
                                             kSlotBga, kSlotIsh, kSlotArj, kSlotGca, kSlotRar, kSlotB2e};

// Null for kNoDialog, and also for a dialog whose routine is not registered yet.
DLGPROC DialogProc(DialogKind kind) {
  const DriverRoutines& r = driverRoutines();
  switch (kind) {
    case kLzhDialog: return r.setLzhDialog;
    case kZipDialog: return r.setZipDialog;
    case kSevenZipDialog: return r.setSevenZipDialog;
    case kCabDialog: return r.setCabDialog;
    case kTarDialog: return r.setTarDialog;
    case kBgaDialog: return r.setBgaDialog;
    case kNoDialog: break;
  }
  return nullptr;
}

FormatListingProc ListingProc(ListingKind kind) {
  const DriverRoutines& r = driverRoutines();
  switch (kind) {
    case kUnzipListing: return r.listUnzipArchive;
    case kIshListing: return r.listIshFile;
    case kQueryListing: break;
  }
  return r.listArchiveMembers;
}

}  // namespace

int SlotOfDriver(DriverId id) { return kSlotOfDriver[id]; }

// The static is created on the first call, so registration does not depend on the order in which
// files are initialized. All routines start as null. InitializeDriver copies them into the
// records, so they must be registered before CreateDriverRecords runs; a later registration does
// not reach records already filled.
DriverRoutines& driverRoutines() {
  static DriverRoutines routines{};
  return routines;
}

DriverState& driverState() {
  static DriverState state{{}, {}, {}, nullptr, nullptr, -1, 0, -1, -1, {}, false};
  return state;
}

// Returns a record to the table's values for driver d. Fields not assigned below, such as version,
// loadStatus and useUtf8, become 0, and changes made by library probing are lost. The module
// handle is dropped, not freed, so the library has to be unloaded first. The table texts are
// constant literals that the record does not own.
void InitializeDriver(DriverId d, ArchiverDriver& r) {
  // Saved because the assignment on the next line would clear the link to the twin.
  ArchiverDriver* twin = r.writerTwin;
  r = ArchiverDriver{};
  r.writerTwin = twin;
  r.module = nullptr;

  r.libraryFile = kLibraryFile[d];
  r.libraryLabel = kLibraryLabel[d];
  r.minVersion = kMinVersion[d];
  r.knownVersion = kKnownVersion[d];
  r.versionStyle = kVersionStyle[d];
  r.formatName = kFormatName[d];
  r.driverName = kDriverName[d];
  r.formatBit = kFormatBit[d];
  r.selectTypeMenuId = kSelectTypeMenuId[d];
  r.createTypeMenuId = kCreateTypeMenuId[d];
  r.settingsMenuId = kSettingsMenuId[d];
  // Follows from the id instead of a table. WriterFor reads it to leave the active record in
  // charge when that one is already based on 7-Zip.
  r.sevenZipBased = d == kDriverZ1 || d == kDriver7z;
  r.apiPrefix = kApiPrefix[d];

  r.hasCursorMode = kHasCursorMode[d];
  r.hasBackgroundMode = kHasBackgroundMode[d];
  r.showsRatio = kShowsRatio[d];
  r.ratioInverted = kRatioInverted[d];
  r.hasSizeEx = kHasSizeEx[d];
  r.hasSubVersion = kHasSubVersion[d];
  r.hasWriteTimeEx = kHasWriteTimeEx[d];
  r.canOpen = kCanOpen[d];
  r.hasOpenArchive2 = kHasOpenArchive2[d];
  r.hasAttributes = kHasAttributes[d];
  r.hasMethod = kHasMethod[d];
  r.hasArcReadSizeEx = kHasArcReadSizeEx[d];
  r.hasLanguageSwitch = kHasLanguageSwitch[d];
  r.showResultLog = kShowResultLog[d];
  r.hasEnumMembersProc = kHasEnumMembersProc[d];
  r.hasExtractMem = kHasExtractMem[d];
  r.keepWindowEnabled = kKeepWindowEnabled[d];
  r.configDialogMode = kConfigDialogMode[d];
  r.quoteNames = kQuoteNames[d];
  r.quoteAroundSwitch = kQuoteAroundSwitch[d];
  r.unixStyleNames = kUnixStyleNames[d];
  r.hasFileCount = kHasFileCount[d];
  r.omitAllFilesPattern = kOmitAllFilesPattern[d];
  r.responseFileMark = kResponseFileMark[d];
  r.extensions = kExtensions[d];
  r.maskList = kMaskList[d];
  r.maskPattern = kMaskPattern[d];
  r.wholeArchiveWithoutList = kWholeArchiveWithoutList[d];
  r.allFilesPattern = kAllFilesPattern[d];
  r.pathSeparator = kPathSeparator[d];
  // Points at the text in the settings instead of a copy, so the record sees later edits to it and
  // must not free it.
  r.ishParameters = d == kDriverIsh ? settings().ishStoreParam : nullptr;
  r.formatListing = ListingProc(kFormatListing[d]);
  r.runOperation =
      kRunOperation[d] == kIshExecutor ? driverRoutines().runIshOperation : driverRoutines().runArchiveOperation;
  r.settingsDialog = DialogProc(kSettingsDialog[d]);
  // The language is read once, here; a change of japaneseInterface does not reach a record already
  // filled. Drivers without a dialog get nullptr from either array.
  r.settingsDialogName =
      driverState().japaneseInterface ? kDialogTemplateJ[kSettingsDialog[d]] : kDialogTemplateE[kSettingsDialog[d]];
  r.dashBeforeLetter = kDashBeforeLetter[d];
  r.addFromCurrentDirectory = kAddFromCurrentDirectory[d];
  r.supportsPaths = kSupportsPaths[d];
  r.supportsAbsolutePaths = kSupportsAbsolutePaths[d];
  r.pathsWithoutSwitch = kPathsWithoutSwitch[d];
  r.listsBaseDirectories = kListsBaseDirectories[d];
  r.menusFollowSelection = kMenusFollowSelection[d];
  r.supportsVolumes = kSupportsVolumes[d];
  r.hasPrintCommand = kHasPrintCommand[d];
  r.canMakeSfx = kCanMakeSfx[d];
  r.sfxNeedsDialog = kSfxNeedsDialog[d];
  r.sfxToDirectory = kSfxToDirectory[d];
  r.sfxWhileAdding = kSfxWhileAdding[d];
  r.canTest = kCanTest[d];
  r.canCreate = kCanCreate[d];
  r.canModify = kCanModify[d];
  r.canFreshen = kCanFreshen[d];
  r.canMove = kCanMove[d];
  r.canRename = kCanRename[d];
  r.canConvert = kCanConvert[d];
  r.canListText = kCanListText[d];
  r.canView = kCanView[d];
  r.canEdit = kCanEdit[d];

  r.viewExtractCommand = kViewExtractCommand[d];
  r.extractFlatCommand = kExtractFlatCommand[d];
  r.extractFlatAllCommand = kExtractFlatAllCommand[d];
  r.extractTreeCommand = kExtractTreeCommand[d];
  r.extractTreeAllCommand = kExtractTreeAllCommand[d];
  r.listCommand = kListCommand[d];
  r.verboseListCommand = kVerboseListCommand[d];
  r.addCommand = kAddCommand[d];
  r.moveCommand = kMoveCommand[d];
  r.freshenCommand = kFreshenCommand[d];
  r.sfxCommand = kSfxCommand[d];
  r.directExtractCommand = kDirectExtractCommand[d];
  r.suffixAfterName = kSuffixAfterName[d];
  r.switchPrefix = kSwitchPrefix[d];
  r.onSuffix = kOnSuffix[d];
  r.offSuffix = kOffSuffix[d];
  r.endOfSwitches = kEndOfSwitches[d];
  r.baseDirSwitch = kBaseDirSwitch[d];
  // The slots are copied by value, so a record's switches can be adjusted without touching the
  // table or the twin.
  for (int s = 0; s < kSwitchSlotCount; ++s) r.slots[s] = kSwitchTable[s][d];
}

// ZIP is the one slot whose driver depends on a setting, and LZH starts with L1. For the others
// the loop finds the single driver of the slot, CAB in column 5 for slot 3. An unknown slot falls
// back to L1.
DriverId FirstDriverOfSlot(int slot) {
  switch (slot) {
    case kSlotLzh: return kDriverL1;
    case kSlotZip: return settings().use7ZipForZip ? kDriverZ1 : kDriverZ2;
    default: break;
  }
  for (int d = 0; d < kDriverCount; ++d)
    if (kSlotOfDriver[d] == slot && d != kDriverL2 && d != kDriverZ1) return static_cast<DriverId>(d);
  return kDriverL1;
}

// Fills both records of a slot from one driver. Nothing happens when either is missing, so
// slotDriver then keeps its old value.
void InitializeSlot(DriverId id) {
  DriverState& st = driverState();
  int slot = kSlotOfDriver[id];
  ArchiverDriver* active = st.activeDrivers[slot];
  ArchiverDriver* twin = st.writerDrivers[slot];
  if (!active || !twin) return;
  InitializeDriver(id, *active);
  InitializeDriver(id, *twin);
  // The twin points at itself, so after this writerTwin is set in both records and WriterFor and
  // SelectDriver can use it without a test. InitializeDriver preserves the link it finds, which is
  // still null on the first run, so the links are set here.
  active->writerTwin = twin;
  twin->writerTwin = twin;
  st.slotDriver[slot] = id;
}

// Starts by freeing, so it may be called again. The two loops keep allocation apart from filling:
// records are initialized only once all of them exist.
bool CreateDriverRecords() {
  FreeDriverRecords();
  DriverState& st = driverState();
  for (int s = 0; s < kSlotCount; ++s) {
    // The nothrow form gives null in place of an exception, so a shortage of memory ends in the
    // cleanup below and a false result.
    st.activeDrivers[s] = new (std::nothrow) ArchiverDriver{};
    st.writerDrivers[s] = new (std::nothrow) ArchiverDriver{};
    if (!st.activeDrivers[s] || !st.writerDrivers[s]) {
      FreeDriverRecords();
      return false;
    }
  }
  for (int s = 0; s < kSlotCount; ++s) InitializeSlot(FirstDriverOfSlot(s));
  st.currentDriver = nullptr;
  st.currentWriter = nullptr;
  st.currentSlot = -1;
  // No format counts as available until its bit is set again, so SlotAvailable refuses every slot
  // at first.
  st.availableFormats = 0;
  return true;
}

// Deletes both records of each slot without unloading anything, so a library loaded through a
// record must be released earlier. Resetting the pointers makes a second call harmless, since
// delete ignores null.
void FreeDriverRecords() {
  DriverState& st = driverState();
  for (int s = 0; s < kSlotCount; ++s) {
    delete st.activeDrivers[s];
    delete st.writerDrivers[s];
    st.activeDrivers[s] = nullptr;
    st.writerDrivers[s] = nullptr;
  }
  // These pointed into the deleted records and would dangle.
  st.currentDriver = nullptr;
  st.currentWriter = nullptr;
  st.currentSlot = -1;
}

}  // namespace orvel

// Listing an archive through the current driver into member lines, and the
// list's life: open, reload, sort, page, filter, totals, close. A member is
// kept only as its line; operations read the selected lines back.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"
#include "frontend/window/main_window.h"
#include "frontend/window/list_window.h"
#include "frontend/window/locale_text.h"
#include "frontend/window/member_list.h"
#include "frontend/window/member_text_listing.h"

namespace orvel {
namespace {

#pragma pack(push, 1)
// The driver library writes straight into this record, so field order, field widths and the
// one-byte packing are a binary contract. Packed, szFileName starts at offset 26 and the record is
// 558 bytes long; default alignment would add tail padding.
struct IndividualInfoA {
  DWORD dwOriginalSize;
  DWORD dwCompressedSize;
  DWORD dwCRC;
  UINT uFlag;
  UINT uOSType;
  WORD wRatio;
  WORD wDate;
  WORD wTime;
  char szFileName[513];
  char dummy1[3];
  char szAttribute[8];
  char szMode[8];
};
// Wide twin of the record above: the same 26-byte head, then two-byte characters, 1090 bytes in
// all. MemberWalk keeps one of each and reads only the one its wide_ flag selects.
struct IndividualInfoW {
  DWORD dwOriginalSize;
  DWORD dwCompressedSize;
  DWORD dwCRC;
  UINT uFlag;
  UINT uOSType;
  WORD wRatio;
  WORD wDate;
  WORD wTime;
  wchar_t szFileName[513];
  wchar_t dummy1[3];
  wchar_t szAttribute[8];
  wchar_t szMode[8];
};
#pragma pack(pop)

constexpr DWORD kRecoveryMode = 0x08000000;

// The cast relies on wchar_t being 16 bits on Windows. The view owns nothing, so the source string
// must outlive it and stay unmodified while it is used.
TextView AsText(const wchar_t* s) { return TextView(reinterpret_cast<const char16_t*>(s), std::wcslen(s)); }
TextView AsText(const std::wstring& s) { return TextView(reinterpret_cast<const char16_t*>(s.data()), s.size()); }
// The pointer lives only as long as the Text. Passing a temporary, as in AsWide(NumberText(n)),
// works inside one call expression but must not be stored.
const wchar_t* AsWide(const Text& t) { return reinterpret_cast<const wchar_t*>(t.c_str()); }

void ErrorBox(const wchar_t* text, UINT icon = MB_ICONSTOP) {
  CauseForeground();
  MessageBoxW(MainWindow(), text, texts().errorCaption, MB_OK | icon | MB_TASKMODAL);
}

// Narrow library text back to wide: UTF-8 or the conversion code page.
std::wstring FromLibraryText(const ArchiverDriver& d, const char* text) {
  UINT cp = d.useUtf8 ? CP_UTF8 : systemConditions().conversionCodePage;
  // The length -1 makes the count include the terminator: "abc" gives n = 4, and the final resize
  // to n - 1 leaves three characters. A failed conversion yields an empty string.
  int n = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Zero means either an empty file or one whose attributes cannot be read. OpenArchiveList
// therefore checks that the path exists before it takes 0 as "empty file".
uint64_t FileSizeOf(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Each end is handled on its own, so a path with only one quote is accepted too.
std::wstring Unquoted(const wchar_t* path) {
  std::wstring p = path;
  if (!p.empty() && p.front() == L'"') p.erase(0, 1);
  if (!p.empty() && p.back() == L'"') p.pop_back();
  return p;
}

// Only the first character is examined, which lets ListUnzipArchive quote a path and
// ListArchiveByText ask again without doubling the quotes.
std::wstring Quoted(const wchar_t* path) { return path[0] == L'"' ? std::wstring(path) : L"\"" + std::wstring(path) + L"\""; }

// The member walk of one archive through the bound query functions, wide or
// narrow by the driver's mode.
class MemberWalk {
 public:
  explicit MemberWalk(const ArchiverDriver& d) : d_(d), b_(boundFunctions()) {
    // Wide mode needs the open and both find functions together, because a handle and its find
    // record must stay in one mode for the whole walk. If one of the three is absent, the narrow
    // set is used.
    wide_ = d.useWideApi && b_.openArchiveW && b_.findFirstW && b_.findNextW;
  }
  // Close clears the handle, so an explicit Close followed by this destructor releases the archive
  // just once.
  ~MemberWalk() { Close(); }
  bool Open(const wchar_t* path, DWORD mode, bool allowOpen2) {
    std::wstring option;
    // The extended open carries the user's per-driver option text. It is used only if the driver
    // declares it and the function of the chosen width is bound; otherwise the plain open runs.
    bool open2 = allowOpen2 && d_.hasOpenArchive2 && (wide_ ? b_.openArchive2W != nullptr : b_.openArchive2 != nullptr);
    if (open2) option = ReadSettingString(kSectionSettings, (std::wstring(d_.driverName) + L"GetOption").c_str(), L"",
                                         kDriverGetOptionChars);
    if (wide_) {
      handle_ = open2 ? b_.openArchive2W(MainWindow(), path, mode, option.c_str()) : b_.openArchiveW(MainWindow(), path, mode);
    } else {
      std::string narrow, narrowOption;
      if (!b_.openArchive || !ToLibraryText(d_, path, &narrow)) return false;
      // An option text that cannot be converted is dropped and the plain open is used, while a
      // path that cannot be converted fails the open.
      if (open2 && ToLibraryText(d_, option.c_str(), &narrowOption))
        handle_ = b_.openArchive2(MainWindow(), narrow.c_str(), mode, narrowOption.c_str());
      else
        handle_ = b_.openArchive(MainWindow(), narrow.c_str(), mode);
    }
    return handle_ != nullptr;
  }
  // FindFirst (first call) or FindNext: false when the enumeration ends.
  bool Next(const std::wstring& wildcard) {
    int r;
    if (wide_) {
      // The wildcard matters on the first call only; later calls continue that search, so one walk
      // enumerates the archive once. Each call overwrites the record behind Name, Mode, date and
      // the other accessors, which must be read before the next call.
      r = first_ ? b_.findFirstW(handle_, wildcard.c_str(), &w_) : b_.findNextW(handle_, &w_);
    } else {
      std::string narrow;
      if (first_ && !ToLibraryText(d_, wildcard.c_str(), &narrow)) return false;
      r = first_ ? b_.findFirst(handle_, narrow.c_str(), &a_) : b_.findNext(handle_, &a_);
    }
    first_ = false;
    // Every nonzero result ends the walk, so the caller cannot tell the end of the archive from an
    // error part way through.
    return r == 0;
  }
  void Close() {
    if (handle_ && b_.closeArchive) b_.closeArchive(handle_);
    handle_ = nullptr;
  }
  ArchiveHandle handle() const { return handle_; }
  std::wstring Name() const { return wide_ ? std::wstring(w_.szFileName) : FromLibraryText(d_, a_.szFileName); }
  // The eight-character field may be filled completely with no terminator, so the length is
  // bounded instead of trusting a zero.
  std::wstring Mode() const { return wide_ ? std::wstring(w_.szMode, wcsnlen(w_.szMode, 8)) : FromLibraryText(d_, std::string(a_.szMode, strnlen(a_.szMode, 8)).c_str()); }
  std::wstring Attribute() const {
    return wide_ ? std::wstring(w_.szAttribute, wcsnlen(w_.szAttribute, 8))
                 : FromLibraryText(d_, std::string(a_.szAttribute, strnlen(a_.szAttribute, 8)).c_str());
  }
  DWORD originalSize() const { return wide_ ? w_.dwOriginalSize : a_.dwOriginalSize; }
  WORD ratio() const { return wide_ ? w_.wRatio : a_.wRatio; }
  WORD date() const { return wide_ ? w_.wDate : a_.wDate; }
  WORD time() const { return wide_ ? w_.wTime : a_.wTime; }
  // Prefers the library's own method text. The buffer has 19 characters but the library is told
  // 18, so the last one stays zero. A result of -1 or an empty text falls back to the mode field.
  std::wstring Method() const {
    if (!d_.hasMethod) return Mode();
    std::wstring m;
    if (wide_ && b_.getMethodW) {
      wchar_t buf[19] = {};
      if (b_.getMethodW(handle_, buf, 18) != -1) m = buf;
    } else if (b_.getMethod) {
      char buf[19] = {};
      if (b_.getMethod(handle_, buf, 18) != -1) m = FromLibraryText(d_, buf);
    }
    return m.empty() ? Mode() : m;
  }

 private:
  const ArchiverDriver& d_;
  const BoundFunctions& b_;
  bool wide_ = false;
  bool first_ = true;
  ArchiveHandle handle_ = nullptr;
  IndividualInfoW w_{};
  IndividualInfoA a_{};
};

// The wildcard FindFirst gets: quoted for the LZH slot.
std::wstring ListWildcard() {
  const MemberList& l = memberList();
  return driverState().currentSlot == kSlotLzh ? L"\"" + l.filter + L"\"" : l.filter;
}

// Leaves largestSize and widestName alone; OpenExistingArchive resets those before it starts a
// listing.
void ResetChain() {
  MemberList& l = memberList();
  l.chain.Clear();
  l.memberCount = 0;
  l.totalSize = 0;
  l.pageStart = 0;
}

// The pattern comes from the current driver, so this has to run after the driver is chosen and
// before ListWildcard reads the filter.
void ResetFilter() {
  const ArchiverDriver* d = driverState().currentDriver;
  memberList().filter = d && d->allFilesPattern ? d->allFilesPattern : L"*.*";
  memberList().filterActive = false;
}

void ApplyPathTests(TextView name) {
  MemberList& l = memberList();
  // Bits accumulate over all members, so one bad path marks the whole archive. OpenArchiveList
  // clears them at the start of each open.
  l.pathFlags |= MemberPathFlags(name, settings().invalidPathCheck);
}

void ApplyTopLevel(TextView name) {
  MemberList& l = memberList();
  // Once two top-level components have differed the answer is final, and the remaining members
  // skip the comparison.
  if (!l.multiTopLevel && TopLevelDiffers(name, &l.topLevelReference)) l.multiTopLevel = true;
}

// Measures names in the list font. Characters below 256 are summed from
// their advance widths, read once; other names are measured by the system.
class NameMeter {
 public:
  // dc_ is declared before font_, so the font is selected into a live device context and font_ is
  // destroyed first. The widths are read after that selection and therefore belong to the list
  // font.
  NameMeter() : dc_(MainWindow()), font_(dc_, ListFont()) {
    if (!dc_) return;
    haveWidths_ = GetCharWidth32W(dc_, 0, 255, widths_) != 0;
  }
  // Only the part after the last separator counts: for "dir/ab" with advance widths 7 and 8 the
  // result is 15. Without a device context the width is 0, and values above 65535 are capped to
  // fit the 16-bit result.
  uint16_t Width(TextView name) const {
    TextView last = LastComponent(name);
    if (!dc_) return 0;
    uint64_t sum = 0;
    bool simple = haveWidths_;
    for (size_t i = 0; simple && i < last.size(); ++i) {
      // One character outside the table discards the partial sum, and the whole component is then
      // measured by the system.
      if (last[i] >= 256) simple = false;
      else sum += static_cast<uint64_t>(std::max(widths_[last[i]], 0));
    }
    if (!simple) {
      SIZE s{};
      if (!GetTextExtentPoint32W(dc_, reinterpret_cast<const wchar_t*>(last.data()), static_cast<int>(last.size()), &s))
        return 0;
      sum = static_cast<uint64_t>(std::max<LONG>(s.cx, 0));
    }
    return static_cast<uint16_t>(std::min<uint64_t>(sum, 0xFFFF));
  }

 private:
  WindowDc dc_;
  SelectedObject font_;
  bool haveWidths_ = false;
  INT widths_[256] = {};
};

// The node is allocated first, so a failed append leaves the counts and totals matching the chain.
// The caller then ends the listing through ListingFailed.
bool AppendMember(TextView line, TextView name, uint64_t size, const NameMeter& meter) {
  MemberList& l = memberList();
  if (!l.chain.Append(line)) return false;
  l.widestName = std::max(l.widestName, meter.Width(name));
  l.largestSize = std::max(l.largestSize, size);
  ++l.memberCount;
  l.totalSize += size;
  return true;
}

// noMembers is only ever cleared here. With no member found, the value set earlier from the
// library's file count stands.
void FinishListing(bool anyMember) {
  SortMemberList();
  if (anyMember) memberList().noMembers = false;
  ShowArchiveList();
}

// Drops the lines gathered so far, so that a half-read archive is not shown as complete. It
// returns false so that callers can return its result directly.
bool ListingFailed() {
  ResetChain();
  ErrorBox(texts().cannotGetArchiveData);
  return false;
}

// A real attribute value decides alone, through the directory bit 0x10. Without one (-1), the LZH
// slot looks at the fourth mode character, so "-lhd-" is a folder, and OR with 0x20 makes D match
// d. The ARJ slot looks at the second character, and other formats at a trailing separator in the
// name.
bool IsDirectory(int32_t attributes, const std::wstring& mode, TextView name) {
  if (attributes != -1) return (attributes & 0x10) != 0;
  int slot = driverState().currentSlot;
  if (slot == kSlotLzh) return mode.size() > 3 && (mode[3] | 0x20) == L'd';
  if (slot == kSlotArj) return mode.size() > 1 && mode[1] == L'd';
  return !name.empty() && (name.back() == u'\\' || name.back() == u'/');
}

bool LocalTime(const FILETIME& utc, MemberTime* out) {
  ULARGE_INTEGER v{{utc.dwLowDateTime, utc.dwHighDateTime}};
  // A zero time stamp means none was stored; it is refused here, as are values that are negative
  // when read as signed.
  if (static_cast<int64_t>(v.QuadPart) <= 0) return false;
  FILETIME local;
  SYSTEMTIME st;
  // This conversion applies the daylight-saving rule in force now, not the one valid on the
  // member's date.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return false;
  *out = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  return true;
}

}  // namespace

// The single instance is built on first use and lives until the program exits, so references to it
// stay valid across opens and closes.
MemberList& memberList() {
  static MemberList list;
  return list;
}

SortOrder CurrentSortOrder() {
  const OrvelSettings& s = settings();
  return {s.sort, s.reverseSort != 0, s.ignorePathSort != 0};
}

// ListArchiveByText is not entered in the table because it is reached through ListUnzipArchive.
void RegisterListingRoutines() {
  DriverRoutines& r = driverRoutines();
  r.listArchiveMembers = ListArchiveMembers;
  r.listUnzipArchive = ListUnzipArchive;
  r.listIshFile = ListIshFile;
  r.resetFolderFilter = ResetFilter;
  InstallLocaleTextServices();
}

// Turns each member of the walk into fields, then into one text line on the chain; FinishListing
// sorts the chain and fills the box. The chain is emptied before the archive is opened, so a
// failed open leaves an empty list.
bool ListArchiveMembers(const wchar_t* path) {
  MemberList& l = memberList();
  const ArchiverDriver* d = driverState().currentDriver;
  if (!d) return false;
  const BoundFunctions& b = boundFunctions();
  l.listedByQuery = true;
  ResetChain();
  MemberWalk walk(*d);
  bool opened = walk.Open(Unquoted(path).c_str(), settings().recovery ? kRecoveryMode : 0, true);
  l.multiTopLevel = false;
  l.topLevelReference.clear();
  if (!opened) {
    ErrorBox(texts().cannotGetArchiveData);
    return false;
  }
  uint64_t archiveBytes = 0;
  bool progress = false;
  // Progress needs the driver flag and both functions. If the archive size cannot be read,
  // archiveBytes stays 0 and the bar remains at 0 instead of dividing by zero.
  if (d->hasArcReadSizeEx && b.getArcFileSizeEx && b.getArcReadSizeEx) {
    ULARGE_INTEGER size{};
    if (b.getArcFileSizeEx(walk.handle(), &size)) archiveBytes = size.QuadPart;
    progress = true;
    SetStatusProgress(0);
  }
  const bool lzh = driverState().currentSlot == kSlotLzh;
  const std::wstring wildcard = ListWildcard();
  NameMeter meter;
  uint32_t sequence = 0, enumerated = 0, sinceUpdate = 0, threshold = 0;
  while (walk.Next(wildcard)) {
    std::wstring wname = walk.Name();
    if (wname.empty()) continue;
    TextView name = AsText(wname);
    // Both path tests run before the folder check below, so folder entries count in them even when
    // the settings keep folders out of the list.
    if (settings().invalidPathCheck) ApplyPathTests(name);
    ApplyTopLevel(name);
    MemberFields f{};
    if (d->hasWriteTimeEx && b.getWriteTimeEx) {
      FILETIME ft{};
      f.hasTime = b.getWriteTimeEx(walk.handle(), &ft) && LocalTime(ft, &f.time);
    } else {
      // A date word of 0xFFFF is mapped to 0, which SplitDosTime reports as no time stamp.
      WORD date = walk.date() == 0xFFFF ? 0 : walk.date();
      f.hasTime = SplitDosTime(date, walk.time(), &f.time);
    }
    int32_t attributes = (d->hasAttributes && b.getAttributes) ? b.getAttributes(walk.handle()) : -1;
    std::wstring attributeString = walk.Attribute();
    Text attributeText = AttributeText(attributes, lzh, AsText(attributeString));
    if (!IsDirectory(attributes, walk.Mode(), name) || settings().viewDirectory) {
      // 0xFFFFFFFF in the 32-bit field is taken as an unknown size and becomes 0. The 64-bit
      // query, where available, replaces either value.
      uint64_t size = walk.originalSize() == 0xFFFFFFFF ? 0 : walk.originalSize();
      if (d->hasSizeEx && b.getOriginalSizeEx) {
        ULARGE_INTEGER s{};
        if (b.getOriginalSizeEx(walk.handle(), &s)) size = s.QuadPart;
      }
      std::wstring method = walk.Method();
      f.size = size;
      f.showRatio = d->showsRatio != 0;
      // Inverted drivers report the saving: 250 becomes 750. The clamp keeps the unsigned
      // subtraction from wrapping, so 1200 gives 0.
      f.perMille = d->ratioInverted ? 1000u - std::min<uint32_t>(walk.ratio(), 1000) : walk.ratio();
      f.method = AsText(method);
      // Numbers only the members that get a line, while enumerated counts every named one, hidden
      // folders included.
      f.sequence = ++sequence;
      f.attributes = attributeText;
      f.name = name;
      // The fields hold views into strings local to this pass of the loop; the line is built and
      // appended before they go out of scope.
      if (!AppendMember(BuildMemberLine(f), name, size, meter)) {
        // Closed first because ListingFailed shows a modal box, and the archive would otherwise
        // stay open until the user dismisses it.
        walk.Close();
        return ListingFailed();
      }
    }
    ++enumerated;
    ++sinceUpdate;
    if (enumerated % 100 == 0) PumpMessages();
    // The gap between updates grows with the member count. After an update at member 1000 the
    // threshold is 100, so the next comes at 1101; large archives thus spend little time redrawing
    // the bar.
    if (progress && sinceUpdate > threshold) {
      ULARGE_INTEGER read{};
      if (!b.getArcReadSizeEx(walk.handle(), &read)) read.QuadPart = 0;
      SetStatusProgress(archiveBytes ? static_cast<int>(std::min<uint64_t>(read.QuadPart * 100 / archiveBytes, 100)) : 0);
      sinceUpdate = 0;
      threshold = enumerated / 10;
    }
  }
  walk.Close();
  if (progress) {
    SetStatusProgress(100);
    HideStatusProgress();
  }
  FinishListing(enumerated > 0);
  return true;
}

// A walk without lines or totals, used for direct runs, which list nothing. It only gathers path
// flags, the top-level state and whether a member exists. The result is true even when the archive
// cannot be opened, so it says nothing about success.
bool PrescanArchive(const wchar_t* path) {
  MemberList& l = memberList();
  const ArchiverDriver* d = driverState().currentDriver;
  if (!d) return true;
  MemberWalk walk(*d);
  bool opened = walk.Open(Unquoted(path).c_str(), settings().recovery ? kRecoveryMode : 0, false);
  l.multiTopLevel = false;
  l.topLevelReference.clear();
  if (!opened) return true;
  const std::wstring wildcard = ListWildcard();
  bool named = false;
  while (walk.Next(wildcard)) {
    std::wstring wname = walk.Name();
    ApplyTopLevel(AsText(wname));
    if (wname.empty()) continue;
    named = true;
    // Only prescanned while the check is on, so its bits always apply.
    l.pathFlags |= MemberPathFlags(AsText(wname), settings().invalidPathCheck ? settings().invalidPathCheck : 1);
  }
  walk.Close();
  if (named) l.noMembers = false;
  return true;
}

bool ListUnzipArchive(const wchar_t* path) {
  const ArchiverDriver* d = driverState().currentDriver;
  std::wstring quoted = Quoted(path);
  // Version 80 and later is walked member by member, while 79 is listed by command and its text
  // parsed. With no driver at all, the text route reports the failure.
  if (d && d->version >= 80) return ListArchiveMembers(quoted.c_str());
  return ListArchiveByText(quoted.c_str());
}

// Lines from a parsed text listing; the text is untrusted library output.
bool ListParsedMembers(const std::vector<TextListedMember>& members, bool verbose) {
  MemberList& l = memberList();
  NameMeter meter;
  uint32_t sequence = 0;
  for (const TextListedMember& m : members) {
    // Folder entries, known here by their trailing slash, are skipped before a number is taken, so
    // the sequence has no gaps.
    if (verbose && !m.name.empty() && m.name.back() == u'/' && !settings().viewDirectory) continue;
    Text line = verbose ? VerboseListingLine(m, ++sequence) : IshListingLine(m, ++sequence);
    ApplyTopLevel(m.name);
    if (verbose && settings().invalidPathCheck) ApplyPathTests(m.name);
    if (!AppendMember(line, m.name, m.size & 0xFFFFFFFFu, meter)) return ListingFailed();
    if (l.memberCount % 100 == 0) PumpMessages();
  }
  // A verbose listing made up only of skipped folders still counts as having members; for the
  // other format at least one line must have been added.
  FinishListing(verbose ? !members.empty() : l.memberCount > 0);
  return true;
}

bool ListArchiveByText(const wchar_t* path) {
  MemberList& l = memberList();
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = boundFunctions();
  l.listedByQuery = false;
  ResetChain();
  l.multiTopLevel = false;
  l.topLevelReference.clear();
  std::wstring command = L"-v " + Quoted(path);
  std::wstring output;
  // Starts as a failure value, so a missing command function or a failed conversion ends in the
  // same error branch as a library result of 0x8000 or more.
  int result = 0x8000;
  constexpr DWORD kOutputChars = 0x20000;
  if (d && d->useWideApi && b.commandW) {
    output.assign(kOutputChars, L'\0');
    result = b.commandW(MainWindow(), command.c_str(), output.data(), kOutputChars);
  } else if (d && b.command) {
    std::string narrow, out(kOutputChars, '\0');
    if (ToLibraryText(*d, command.c_str(), &narrow)) result = b.command(MainWindow(), narrow.c_str(), out.data(), kOutputChars);
    // Forces a terminator in case the output filled the buffer completely.
    out.back() = '\0';
    output = FromLibraryText(*d, out.c_str());
  }
  if (result >= 0x8000) return ListingFailed();
  // Cuts the buffer at the first zero, or leaves it whole if there is none, so the parser does not
  // see the unused tail.
  output.resize(wcsnlen(output.c_str(), output.size()));
  return ListParsedMembers(ParseVerboseListing(AsText(output)), true);
}

bool ListIshFile(const wchar_t* path) {
  MemberList& l = memberList();
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = boundFunctions();
  l.listedByQuery = false;
  ResetChain();
  l.multiTopLevel = false;
  l.topLevelReference.clear();
  std::string narrow;
  if (!d || !b.ishFileList || !ToLibraryText(*d, Unquoted(path).c_str(), &narrow)) return ListingFailed();
  // The buffer has 65536 bytes and the library is told 65535, which leaves the last byte for the
  // terminator.
  std::string out(0xFFFF + 1, '\0');
  if (b.ishFileList(narrow.c_str(), out.data(), 0xFFFF) != 0) return ListingFailed();
  out.back() = '\0';
  std::wstring text = FromLibraryText(*d, out.c_str());
  return ListParsedMembers(ParseIshListing(AsText(text)), false);
}

void SortMemberList() {
  MemberList& l = memberList();
  SetStatusMessage(texts().sortingList);
  // With an empty chain the box is not touched, so emptying it is left to the close or reload that
  // came before.
  if (!l.chain.head()) return;
  // When memory runs out the chain is still complete, only unsorted, so the page is filled all the
  // same. pageStart is kept too, so a new sort order shows the same page number.
  if (!l.chain.Sort(CurrentSortOrder())) ErrorBox(texts().notEnoughMemory);
  FillListPage();
}

void FillListPage() {
  MemberList& l = memberList();
  HWND box = ListBox();
  if (!box) return;
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  // This is the upper limit for a page; the last page may hold fewer. With 65000 members the third
  // page gets 5000 lines, and the loop stops at the end of the chain.
  uint32_t n = std::min(l.memberCount, kPageSize);
  // Limits the bar to about a hundred updates: a full page of 30000 lines moves it every 300.
  uint32_t step = n > 100 ? n / 100 : 1;
  SetStatusMessage(texts().addingToListBox);
  SetStatusProgress(0);
  // Redrawing is off while lines are added and must be turned on again below, or the box would
  // stay unpainted; the InvalidateRect then repaints it once.
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  // Room for the page at once instead of growing line by line.
  SendMessageW(box, LB_INITSTORAGE, n, static_cast<LPARAM>(n) * 100 * sizeof(wchar_t));
  uint32_t index = 0, added = 0;
  for (MemberNode* node = l.chain.head(); node && added < n; node = node->next, ++index) {
    if (index % 100 == 0) PumpMessages();
    if (index < l.pageStart) continue;
    AddListLine(GetParent(box), reinterpret_cast<const wchar_t*>(node->line));
    if (++added % step == 0) SetStatusProgress(static_cast<int>(uint64_t{added} * 100 / n));
  }
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  Text largest = NumberText(l.largestSize);
  SetListColumnFigures(GetParent(box), l.widestName, std::wstring(largest.begin(), largest.end()));
  InvalidateRect(box, nullptr, TRUE);
  HideStatusProgress();
  // The number really added, which ListPageKey needs to find the last line and to know whether
  // another page follows.
  l.pageCount = added;
  RefreshStatusTotals();
}

// Turns the page when the caret is at its edge, or anywhere with Ctrl held. pageStart moves only
// in whole pages from 0, so stepping back cannot go below zero. With 65000 members the starts are
// 0, 30000 and 60000; at 60000 the sum 60000 + 5000 reaches the count and going forward stops.
bool ListPageKey(UINT key, bool control, int caret) {
  MemberList& l = memberList();
  if (l.pageStart > 0 && (key == VK_UP || key == VK_PRIOR || key == VK_LEFT) && (caret == 0 || control)) {
    l.pageStart -= kPageSize;
    FillListPage();
    return true;
  }
  if (l.pageStart + l.pageCount < l.memberCount && (key == VK_DOWN || key == VK_NEXT || key == VK_RIGHT) &&
      (caret == static_cast<int>(l.pageCount) - 1 || control)) {
    l.pageStart += kPageSize;
    FillListPage();
    return true;
  }
  return false;
}

void HeaderSortClick(int column) {
  if (column == 6) {
    if (!memberList().archiveOpen) return;
    std::wstring folder;
    HWND box = ListBox();
    int selected = 0;
    // Asks for one item at most, so with several lines selected the first decides the folder. With
    // no selection, or after a text listing, the folder stays empty.
    if (memberList().listedByQuery && box && SendMessageW(box, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected)) == 1) {
      LRESULT len = SendMessageW(box, LB_GETTEXTLEN, selected, 0);
      // LB_GETTEXTLEN can return -1, which is treated as length 0. The extra character is for the
      // terminator that LB_GETTEXT writes.
      std::wstring line(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, L'\0');
      SendMessageW(box, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(line.data()));
      line.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
      TextView dir = FolderOf(LineName(AsText(line)));
      folder.assign(reinterpret_cast<const wchar_t*>(dir.data()), dir.size());
    }
    SetListFilter(folder.c_str());
    // The filter is applied by the library during the walk, so it takes effect only by listing
    // again. Reload mode is essential, as the other modes reset the filter.
    ReloadArchiveList();
    return;
  }
  if (IsBusy()) return;
  SortOrder order = CurrentSortOrder();
  if (!HeaderSortStep(column, &order)) return;
  // Stored before sorting because SortMemberList reads the order back from the settings.
  settings().sort = order.key;
  settings().reverseSort = order.reverse;
  SortMemberList();
}

// Only stores the new filter; the caller has to reload the list. The current filter is passed as a
// view and overwritten only after the result has been built.
bool SetListFilter(const wchar_t* folder) {
  MemberList& l = memberList();
  const ArchiverDriver* d = driverState().currentDriver;
  FolderFilter f = NextFolderFilter(AsText(folder), AsText(l.filter), AsText(d && d->allFilesPattern ? d->allFilesPattern : L"*.*"));
  l.filter.assign(reinterpret_cast<const wchar_t*>(f.filter.data()), f.filter.size());
  l.filterActive = f.active;
  return f.active;
}

std::vector<std::wstring> SelectedListLines() {
  std::vector<std::wstring> lines;
  HWND box = ListBox();
  LRESULT count = box ? SendMessageW(box, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    // A positive answer means selected; 0 is unselected and a negative value is an error.
    if (SendMessageW(box, LB_GETSEL, i, 0) <= 0) continue;
    LRESULT len = SendMessageW(box, LB_GETTEXTLEN, i, 0);
    if (len <= 0) continue;
    std::wstring line(static_cast<size_t>(len) + 1, L'\0');
    SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    line.resize(static_cast<size_t>(len));
    lines.push_back(std::move(line));
  }
  return lines;
}

void UpdateSelectionTotals() {
  int64_t sum = 0;
  // Sizes are read back from the text of the lines, since no other member record is kept. The sum
  // covers the current page only, because the box holds nothing else.
  for (const std::wstring& line : SelectedListLines()) sum += LineSignedSize(AsText(line));
  memberList().selectedSize = static_cast<uint64_t>(sum);
  RefreshStatusTotals();
}

void RefreshStatusTotals() {
  const MemberList& l = memberList();
  HWND box = ListBox();
  LRESULT selected = box ? SendMessageW(box, LB_GETSELCOUNT, 0, 0) : 0;
  std::wstring left, right;
  // A missing box gives 0 and a failed query gives -1; both show the archive's totals instead of
  // the selection's.
  if (selected > 0) {
    left = FormatText(texts().selectedSize, AsWide(NumberText(l.selectedSize)));
    right = FormatText(texts().selectedCount, static_cast<int>(selected));
  } else {
    left = FormatText(texts().totalSize, AsWide(NumberText(l.totalSize)), AsWide(NumberText(l.archiveSize)));
    right = FormatText(texts().fileCount, static_cast<int>(l.memberCount));
  }
  SetStatusTotals(left.c_str(), right.c_str());
}

bool CloseArchiveList(bool /*keepWatches: the view/edit watches come with the viewing operations*/) {
  MemberList& l = memberList();
  // In a direct run the box, chain and title are left alone, as that mode does not fill them.
  // archivePath and the filter survive in both modes, which a reload depends on.
  if (!l.directMode) {
    if (HWND box = ListBox()) SendMessageW(box, LB_RESETCONTENT, 0, 0);
    l.chain.Clear();
    SetArchiveTitle(nullptr);
  }
  l.archiveOpen = false;
  l.memberCount = 0;
  l.totalSize = 0;
  l.pageStart = 0;
  l.pageCount = 0;
  PumpMessages();
  return true;
}

bool ReloadArchiveList() {
  MemberList& l = memberList();
  if (HWND box = ListBox()) SendMessageW(box, LB_RESETCONTENT, 0, 0);
  EnterBusy();
  // Copied first because a successful open assigns archivePath anew.
  std::wstring path = l.archivePath;
  bool ok = OpenArchiveList(path.c_str(), kOpenReload);
  LeaveBusy();
  return ok;
}

namespace {

// The common end of a successful open.
void FinishOpen(const std::wstring& path) {
  MemberList& l = memberList();
  l.archivePath = path;
  WIN32_FIND_DATAW found{};
  // The search returns the file name as stored on disk, so "abc.lzh" becomes "ABC.LZH" if that is
  // its real spelling. The folder part stays as given, and so does the whole path when the file
  // does not exist yet.
  if (UniqueFindHandle(FindFirstFileW(path.c_str(), &found))) {
    size_t slash = l.archivePath.find_last_of(L"\\/");
    l.archivePath = (slash == std::wstring::npos ? std::wstring() : l.archivePath.substr(0, slash + 1)) + found.cFileName;
  }
  if (!l.directMode) SetArchiveTitle(l.archivePath.c_str());
  l.archiveOpen = true;
  if (HWND main = MainWindow(); main && IsIconic(main)) {
    if (!settings().quick) {
      if (l.directMode) return;
      ShowWindow(main, SW_RESTORE);
    }
  }
  if (!l.directMode) {
    CauseForeground();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    RefreshStatusTotals();
    if (HWND box = ListBox()) SetFocus(box);
  }
}

// A file that does not exist yet, or an empty one of a known type: a new
// archive. The type dialog comes with the adding operations; until then a
// new archive is only started without questions.
bool OpenNewArchive(const std::wstring& path, int mode, bool wasOpen) {
  MemberList& l = memberList();
  CauseForeground();
  if (mode != kOpenReload) {
    l.openResult = kOpenNotFound;
    return false;
  }
  l.noMembers = true;
  l.archiveOpen = wasOpen;
  CloseArchiveList(true);
  l.widestName = kNameColumnMinimum;
  l.readOnly = false;
  l.archiveSize = 0;
  ResetFilter();
  FinishOpen(path);
  return true;
}

// Decides whether a missing file can mean a new archive or is simply an error. Either a loaded
// writer driver that can create, or one of the creatable format bits, is enough.
bool AnyCreatableDriver() {
  for (int slot : {kSlotLzh, kSlotZip, kSlot7z, kSlotCab, kSlotTar, kSlotBga, kSlotIsh}) {
    const ArchiverDriver* d = driverState().writerDrivers[slot];
    if (d && d->module && d->canCreate) return true;
  }
  return (driverState().availableFormats & (kFormatLzh | kFormatZip | kFormatZipOwnWriter | kFormatZipWriter | kFormat7z |
                                            kFormatCab | kFormatTar | kFormatBga | kFormatIsh)) != 0;
}

// Must follow a successful ChooseDriver, since the current driver is used without a null check.
bool OpenExistingArchive(const std::wstring& path, int mode, bool wasOpen) {
  MemberList& l = memberList();
  l.archiveOpen = wasOpen;
  CloseArchiveList(mode == kOpenReload);
  DWORD attributes = GetFileAttributesW(path.c_str());
  // The failure value has all bits set, so without the first test an unreadable attribute would
  // look like read-only.
  l.readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = boundFunctions();
  if (d->hasFileCount) {
    int count = -1;
    std::string narrow;
    if (d->useWideApi && b.getFileCountW) count = b.getFileCountW(path.c_str());
    else if (b.getFileCount && ToLibraryText(*d, path.c_str(), &narrow)) count = b.getFileCount(narrow.c_str());
    // Only a count of exactly 0 marks the archive as empty; the initial -1 stays when no count
    // function could be called.
    l.noMembers = count == 0;
  }
  const ArchiverDriver* writer = driverState().currentWriter;
  l.archiveType = writer && writer->canCreate ? driverState().currentSlot : -1;
  if (l.directMode) {
    if (d->canOpen && !d->hasEnumMembersProc && d->slots[27].kind == 0 && settings().invalidPathCheck) {
      if (mode != kOpenReload) ResetFilter();
      l.listingBusy = true;
      PrescanArchive(path.c_str());
      l.listingBusy = false;
    }
  } else {
    // Reset before the listing because AppendMember only ever raises these two; otherwise the
    // columns would keep the widths of the previous archive.
    l.largestSize = 0;
    l.widestName = kNameColumnMinimum;
    l.listingBusy = true;
    SetStatusMessage(texts().loadingArchives);
    if (mode != kOpenReload) ResetFilter();
    // A driver without a listing routine is treated as a failed listing.
    bool listed = d->formatListing && d->formatListing(path.c_str());
    l.archiveSize = l.noMembers ? 0 : FileSizeOf(path.c_str());
    l.listingBusy = false;
    RefreshStatusTotals();
    if (!listed) {
      l.openResult = kOpenListingFailed;
      return false;
    }
  }
  FinishOpen(path);
  return true;
}

}  // namespace

bool OpenArchiveList(const wchar_t* rawPath, int mode) {
  MemberList& l = memberList();
  l.archiveSize = 0;
  l.openResult = kOpenOk;
  // A reload counts as open whatever the flag says.
  bool wasOpen = mode == kOpenReload ? true : l.archiveOpen;
  if (mode != kOpenReload) l.archiveOpen = false;
  std::wstring path = Unquoted(rawPath);
  PumpMessages();
  l.pathFlags = 0;
  bool ok;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!AnyCreatableDriver()) {
      ErrorBox(FormatText(texts().archiveNotFound, path.c_str()).c_str());
      l.openResult = kOpenNotFound;
      ok = false;
    } else {
      ok = OpenNewArchive(path, mode, wasOpen);
    }
  } else if (int type = CreatableType(path.c_str()); type >= 0 && FileSizeOf(path.c_str()) == 0) {
    l.archiveType = type;
    ok = OpenNewArchive(path, kOpenReload, wasOpen);
  } else if (!ChooseDriver(path.c_str())) {
    if (mode != kOpenQuiet) ErrorBox(FormatText(texts().notAnArchive, path.c_str()).c_str(), MB_ICONEXCLAMATION);
    l.openResult = kOpenNotArchive;
    ok = false;
  } else {
    ok = OpenExistingArchive(path, mode, wasOpen);
  }
  RefreshMenuStates();
  // When the file was not found or is no archive, nothing has been closed yet, so the previous
  // archive's open state is put back. After a failed listing the old list is already gone, and the
  // state stays closed.
  if (!ok && mode != kOpenReload && l.openResult != kOpenListingFailed) l.archiveOpen = wasOpen;
  return ok;
}

}  // namespace orvel

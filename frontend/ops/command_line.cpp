// Command-line assembly: the command word, the switches in their fixed order,
// the compression switches, the options, the archive, the target directory and
// the member names, every piece spelled by the writing record of the
// operation and followed by one blank.
#include "frontend/ops/command_line.h"

#include <cwchar>
#include <type_traits>

namespace orvel {
namespace {

// Turns an operation request and a driver record into the text passed to an archiver library, or
// into a refusal. BuildCommandLine checks the permission, picks the record, lets SwitchWriter
// write the command word and switches, then hands over to one of three tails: names in a list, the
// whole archive, or the second step of a conversion. They all append to one Emitter, so the order
// of calls is the order on the line. They also share a BuiltCommand, whose archive name must be
// set before the switches are written, because a switch step may rename it before a tail reads it.
// The functions at the end produce the text and bytes of the response file.
bool IsOneOf(wchar_t c, const wchar_t* set) { return c != 0 && std::wcschr(set, c) != nullptr; }
// A zero code belongs to no set: IsOneOf rejects it first, since wcschr would otherwise find the
// terminator of the set.
bool IsWritingCode(wchar_t c) { return IsOneOf(c, L"djnsuy"); }
bool IsEmpty(const wchar_t* s) { return s == nullptr || *s == 0; }
// Record fields may be null, and constructing a wstring from null is undefined, so they are read
// through here.
std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

bool IsUnlha(const ArchiverDriver& d) {
  return d.libraryFile != nullptr && std::wcscmp(d.libraryFile, L"unlha32.dll") == 0;
}

// Appends the pieces of one command line as the record spells them.
class Emitter {
 public:
  explicit Emitter(const ArchiverDriver& d) : d_(d) {}

  // Writable on purpose: TargetDirectory takes back a blank that has already been written.
  std::wstring& line() { return line_; }
  // Empty when the record does not quote names, so callers can put it on both sides without
  // asking.
  std::wstring Quote() const { return d_.quoteNames ? L"\"" : L""; }

  void Raw(const std::wstring& text) { line_ += text; }
  // A word missing from the record leaves nothing behind, not even its blank.
  void Word(const wchar_t* word) {
    if (!IsEmpty(word)) line_ += std::wstring(word) + L' ';
  }
  void Plain(const std::wstring& word) { line_ += Text(d_.switchPrefix) + word + L' '; }
  // For switches that are not in the slot table but still follow the record's on and off suffixes.
  void OnOff(const std::wstring& word, bool value) { Suffixed(word, value ? d_.onSuffix : d_.offSuffix); }

  // One switch slot by its kind.
  void Switch(int slot, bool value) {
    // The slot is used as an index without a range check; the calls in this file pass fixed
    // numbers from 0 to 31, and SwitchText passes on its caller's.
    const SwitchSlot& s = d_.slots[slot];
    const std::wstring word = Text(s.name);
    switch (s.kind) {
      // The inverted kind: with prefix "-", name "x", off suffix "0" and the suffix after the
      // name, true gives "-x0 ".
      case kSwitchSuffixOffWhenTrue: Suffixed(word, value ? d_.offSuffix : d_.onSuffix); break;
      case kSwitchSuffixOnWhenTrue: Suffixed(word, value ? d_.onSuffix : d_.offSuffix); break;
      case kSwitchWhenFalse:
        if (!value) Plain(word);
        break;
      case kSwitchWhenTrue:
      case kSwitchArgument:
        if (value) Plain(word);
        break;
      // A slot without a kind writes nothing, which lets the writers below issue slots without
      // first asking whether the library knows them.
      default: break;
    }
  }
  bool HasKind(int slot) const { return d_.slots[slot].kind != kSwitchNone; }

  // A switch with an argument, quoted as a whole.
  void ValueSwitch(int slot, const std::wstring& text) {
    if (!HasKind(slot)) return;
    // The opening quote stands before the prefix, so a value with blanks stays one argument:
    // prefix "-", name "w" and text "C:\my tmp\" give "-wC:\my tmp\" inside one pair of quotes.
    line_ += Quote() + Text(d_.switchPrefix) + Text(d_.slots[slot].name) + text + Quote() + L' ';
  }
  void Name(const std::wstring& text) { line_ += Quote() + WithSeparator(text) + Quote() + L' '; }

  std::wstring WithSeparator(const std::wstring& text) const {
    // Only the first character of the record's separator counts; without one it is a backslash.
    // Both kinds of slash are turned into it.
    const wchar_t sep = IsEmpty(d_.pathSeparator) ? L'\\' : d_.pathSeparator[0];
    std::wstring out = text;
    for (wchar_t& c : out)
      if (c == L'\\' || c == L'/') c = sep;
    return out;
  }

 private:
  void Suffixed(const std::wstring& word, const wchar_t* suffix) {
    if (d_.suffixAfterName)
      line_ += Text(d_.switchPrefix) + word + Text(suffix) + L' ';
    else
      line_ += Text(d_.switchPrefix) + Text(suffix) + word + L' ';
  }

  // Held by reference, so the record must outlive the emitter.
  const ArchiverDriver& d_;
  std::wstring line_;
};

// Steps 1 to 18: command word and switches.
class SwitchWriter {
 public:
  // The writer keeps references to all its arguments and copies only the code; it is meant to live
  // no longer than the call that uses it.
  SwitchWriter(const OperationRequest& r, const ArchiverDriver& w, Emitter& e, BuiltCommand& out)
      : r_(r), s_(r.snapshot), w_(w), e_(e), out_(out), code_(r.code) {}

  // The format's compression switches alone.
  void WriteCompression() { CompressionSwitches(); }

  // The caller must have put the archive path into out_.archiveName before this runs, because
  // SfxWhileAdding edits it.
  void Write() {
    CommandWord();
    FormatSwitches();
    ProgressSwitch();
    if (code_ == L'r') e_.Switch(25, true);
    if (code_ == L'R') e_.Switch(25, true);
    // Without dialogs nobody can answer the library's own boxes either.
    if (code_ == L'R' || !r_.withDialogs) e_.Switch(31, true);
    if (code_ == L'x') e_.Switch(27, s_.invalidPathCheck);
    // Slot 9 is written elsewhere for other codes: CommandWord sends it as false when it uses the
    // view-extract word, and ListModeTail sends it for u from addDirInfo.
    if (IsOneOf(code_, L"jstxy")) e_.Switch(9, s_.extractDir);
    if (code_ == L'x') e_.Switch(28, s_.causeERelative);
    if (code_ == L'u') {
      e_.Switch(20, s_.addingAttribute);
      e_.Switch(21, s_.encryptMembers);
    } else {
      e_.Switch(19, s_.meltingAttribute);
    }
    if (code_ == L'x') e_.Switch(16, s_.extractIgnoreTimestamp);
    if (code_ == L'u') e_.Switch(18, s_.addIgnoreTimestamp);
    if (code_ == L'x') {
      // Asking needs somebody to answer: with overWriteMode set but no dialogs, both slots are
      // written as false.
      const bool ask = s_.overWriteMode && r_.withDialogs;
      e_.Switch(2, ask);
      e_.Switch(3, ask);
    }
    UnlhaSfxOptions();
    SfxWhileAdding();
    e_.Switch(4, s_.recovery);
    e_.Switch(5, s_.smallCapitalExtend);
    e_.Switch(6, s_.useGnSwitch);
    e_.Switch(7, true);
    e_.Switch(8, s_.useMsgBeep);
    // The number is part of the switch word, so the slot's name is taken directly and Switch is
    // bypassed. Setting 0 appends 2, setting 5 appends -15.
    if (e_.HasKind(30))
      e_.Plain(Text(w_.slots[30].name) + std::to_wstring(PriorityValue(s_.dllPriority)));
    if (IsOneOf(code_, L"juy")) CompressionSwitches();
    // The slash is added first and converted afterwards, so it also becomes the record's
    // separator: "docs" becomes "docs/" and then, with a backslash record, "docs\".
    if (!r_.folderFilter.empty()) e_.ValueSwitch(22, e_.WithSeparator(WithTrailingSeparator(r_.folderFilter, L'/')));
    if (IsOneOf(code_, L"djuy")) e_.Switch(23, s_.useLzhTSwitch);
    if (!s_.workDir.empty()) e_.ValueSwitch(24, WithTrailingSeparator(s_.workDir, L'\\'));
    if (r_.facts.foregroundSwitchApplies) e_.Switch(26, s_.causeForeground);
  }

  static std::wstring WithTrailingSeparator(const std::wstring& path, wchar_t sep) {
    // Either kind of slash counts as a separator, so none is doubled. An empty path would become a
    // lone separator; the callers here pass only non-empty ones.
    if (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) return path;
    return path + sep;
  }

 private:
  // Codes that leave the switch by break get their own letter as the command; those that return
  // have written a word from the record, or deliberately none.
  void CommandWord() {
    switch (code_) {
      case L'x':
        if (s_.extractDir)
          e_.Word(s_.extractIgnoreTimestamp ? w_.extractTreeAllCommand : w_.extractTreeCommand);
        else
          e_.Word(s_.extractIgnoreTimestamp ? w_.extractFlatAllCommand : w_.extractFlatCommand);
        return;
      case L'p':
        // With hasExtractMem there is no command word for p at all.
        if (w_.hasExtractMem) return;
        if (w_.hasPrintCommand) break;
        // The library can neither extract to memory nor print, so the member is extracted as for r
        // and the caller is told to read the text from the file.
        out_.readBackFromFile = true;
        [[fallthrough]];
      case L'r':
      case L'R':
        e_.Word(w_.viewExtractCommand);
        e_.Switch(9, false);
        return;
      case L'l': e_.Word(s_.listCommand ? w_.verboseListCommand : w_.listCommand); return;
      case L'u':
        // For ZIP without a 7-Zip based library, adding to an empty archive or ignoring timestamps
        // is expressed by leaving the command word out.
        if (r_.slot == kSlotZip && !r_.active->sevenZipBased && (r_.archiveIsEmpty || s_.addIgnoreTimestamp)) return;
        // Moving wins when both moving and freshening are set.
        e_.Word(r_.moving ? w_.moveCommand : r_.freshening ? w_.freshenCommand : w_.addCommand);
        return;
      case L's': e_.Word(w_.sfxCommand); return;
      default: break;
    }
    std::wstring letter;
    // This dash is literal and independent of the record's switch prefix: d becomes "-d " or "d ".
    if (w_.dashBeforeLetter) letter = L"-";
    letter += code_;
    e_.Raw(letter + L' ');
  }

  void FormatSwitches() {
    if (r_.slot == kSlotLzh) {
      if (r_.facts.lzhSkipSharedSwitch) e_.OnOff(L"jss", s_.shareErrorFileSkip);
      // The library is identified by the active record, not by the writer record that spells the
      // switches.
      if (IsUnlha(*r_.active) && r_.facts.lzhSpecialDirSwitch) e_.OnOff(L"gt", s_.lzhParseDir);
    } else if (r_.slot == kSlotTar) {
      e_.Plain(L"V");
      if (r_.facts.tarU2Switch) e_.Plain(L"U2");
      if (r_.facts.tarArchiveType == 4 || r_.facts.tarArchiveType == 5 || r_.facts.tarArchiveType == 7)
        e_.Plain(L"G");
    }
  }

  // The library's own progress display; true hides it.
  void ProgressSwitch() {
    // Writing codes use slot 15 and the others slot 14, so exactly one of the two is issued for an
    // operation.
    if (IsWritingCode(code_)) {
      e_.Switch(15, code_ == L'd' ? !s_.deleteBarView : !s_.addBarView);
      return;
    }
    bool hide = false;
    // The sources differ in sense: noExtractDialog already means hide, while the bar settings mean
    // show and are negated. Listing keeps hide at false.
    if (code_ == L'p') hide = s_.noExtractDialog;
    else if (code_ == L'x') hide = !s_.extractBarView;
    else if (code_ != L'l') hide = !s_.runBarView;
    e_.Switch(14, hide);
  }

  // unlha32.dll's self-extractor: its kind, language, name conversions and name.
  void UnlhaSfxOptions() {
    if (r_.slot != kSlotLzh || !IsUnlha(*r_.active)) return;
    // Besides s itself, the options apply to the other writing codes when the archive is made
    // self-extracting on the way.
    if (code_ != L's' && !(r_.sfxWhileAdding && IsOneOf(code_, L"djnuy"))) return;
    const int kind = r_.sfx.kind;
    // Kinds 2 and 3 give jw1 and jw3, kinds 4 and 5 give gw1 and gw3; the language letter goes
    // before the digit, so kind 2 in Japanese is "jwj1". Kinds 0 and 1 write no such word.
    if (kind > 1) {
      std::wstring word = kind <= 3 ? L"jw" : L"gw";
      if (r_.facts.lzhSfxLanguageSwitch) word += r_.sfx.japanese ? L'j' : L'e';
      word += kind == 3 || kind == 5 ? L'3' : L'1';
      e_.Plain(word);
    }
    if (kind == 1 || kind == 2) {
      if (r_.sfx.convertCapital && r_.facts.lzhConvertCapitalSwitch) e_.Plain(L"i0");
      if (r_.sfx.convertAll && r_.facts.lzhConvertAllSwitch) e_.Plain(L"gu");
    }
    if (code_ == L's' && !r_.sfx.name.empty())
      e_.Raw(e_.Quote() + Text(w_.switchPrefix) + L"gr" + r_.sfx.name + e_.Quote() + L' ');
  }

  void SfxWhileAdding() {
    // Code s is left out here because it is a command of its own, not an addition to another one.
    if (r_.slot != kSlot7z || !r_.sfxWhileAdding || !IsWritingCode(code_) || code_ == L's') return;
    e_.Raw(L"-sfx ");
    std::wstring& name = out_.archiveName;
    const size_t slash = name.find_last_of(L"\\/");
    const size_t dot = name.find_last_of(L'.');
    // A dot counts as the start of an extension only after the last slash: "C:\a.b\x.7z" becomes
    // "C:\a.b\x.exe", and "C:\a.b\x" keeps its directory intact and becomes "C:\a.b\x.exe".
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) name.resize(dot);
    name += s_.smallCapitalExtend ? L".exe" : L".EXE";
  }

  void CompressionSwitches() {
    const std::wstring p = Text(w_.switchPrefix);
    switch (r_.slot) {
      case kSlotLzh: {
        e_.Raw(p + L"h" + std::to_wstring(Clamp(s_.lzhHeaderMode, 0, 3)) + L' ');
        // Without this fact the header switch is the only compression switch for LZH.
        if (!r_.facts.lzhHuffmanBufferSwitch) return;
        if (IsUnlha(*r_.active) && s_.lzhAutoMethodMode) {
          e_.Raw(p + L"jma ");
          return;
        }
        // The stored method is the combo index plus 3; the switch takes the index.
        e_.Raw(p + L"jm" + std::to_wstring(Clamp(s_.lzhMethodMode - 3, 0, 4)) + L' ');
        // The buffer mode doubles as a multiplier: mode 0 gives 8192, mode 1 gives 16384 and mode
        // 2 gives 24576.
        if (IsUnlha(*r_.active))
          e_.Raw(p + L"je" + std::to_wstring((Clamp(s_.lzhHufBufferMode, 0, 2) + 1) * 8192) + L' ');
        return;
      }
      case kSlotZip:
        if (!r_.active->sevenZipBased) {
          e_.Raw(L"-" + std::to_wstring(s_.zipMethodLevel) + L' ');
          return;
        }
        SevenZipZip();
        return;
      case kSlot7z: SevenZip(); return;
      case kSlotCab: Cab(p); return;
      case kSlotTar:
        // Any other tar mode writes no compression switch.
        if (s_.tarMethodMode == 1) e_.Raw(L"-B" + std::to_wstring(s_.bzipMethodLevel) + L' ');
        else if (s_.tarMethodMode == 0) e_.Raw(L"-z" + std::to_wstring(s_.gzipMethodLevel) + L' ');
        return;
      case kSlotBga:
        if (s_.bgaMethodMode == 1)
          e_.Raw(L"-m2 -l" + std::to_wstring(s_.bgaBzipMethodLevel) + L' ');
        else
          e_.Raw(L"-m1 -l" + std::to_wstring(s_.bgaGzipMethodLevel) + L' ');
        return;
      default: return;
    }
  }

  void SevenZipZip() {
    static constexpr const wchar_t* kMethods[3] = {L"Deflate", L"Deflate64", L"BZip2"};
    static constexpr int kLevels[3] = {0, 5, 9};
    // Both the method and its level choice are clamped before they index a table, so a damaged
    // setting falls back to the nearest valid entry.
    const int m = Clamp(s_.sevenZipZMethodMode, 0, 2);
    // Each method remembers its own choice, which is an index and not the level: BZip2 with choice
    // 1 gives "-tzip -mm=BZip2 -mx=5 ", and choice 0 gives Copy for every method.
    const int level = kLevels[Clamp(s_.sevenZipZLevelChoice[m], 0, 2)];
    if (level == 0)
      e_.Raw(L"-tzip -mm=Copy ");
    else
      e_.Raw(std::wstring(L"-tzip -mm=") + kMethods[m] + L" -mx=" + std::to_wstring(level) + L' ');
    if (s_.multiVolume) e_.Raw(L"-v" + std::to_wstring(s_.sevenZipZVolumeSize) + L"k ");
  }

  void SevenZip() {
    static constexpr const wchar_t* kMethods[7] = {L"LZMA", L"PPMd", L"BZip2", L"Deflate", L"BCJ", L"BCJ2", L"Copy"};
    static constexpr int kLevels[5] = {0, 1, 5, 7, 9};
    const int m = Clamp(s_.sevenZipMethodMode, 0, 6);
    const int level = kLevels[Clamp(s_.sevenZipLevelChoice[m], 0, 4)];
    // Storing can be reached in two ways, by the method Copy or by level choice 0; both drop the
    // -mx switch. Method 1 with choice 4 gives "-t7z -m0=PPMd -mx=9 ".
    if (m == 6 || level == 0)
      e_.Raw(L"-t7z -m0=Copy ");
    else
      e_.Raw(std::wstring(L"-t7z -m0=") + kMethods[m] + L" -mx=" + std::to_wstring(level) + L' ');
    e_.Raw(std::wstring(L"-ms=") + (s_.sevenZipUseSolid ? L"on" : L"off") + L' ');
    e_.Raw(std::wstring(L"-mhc=") + (s_.sevenZipMakeCompressedHd ? L"on" : L"off") + L' ');
    // The setting for encrypted headers has an effect only while members are encrypted.
    if (s_.encryptMembers) e_.Raw(std::wstring(L"-mhe=") + (s_.sevenZipMakeEncryptedHd ? L"on" : L"off") + L' ');
    if (s_.multiVolume) e_.Raw(L"-v" + std::to_wstring(s_.sevenZipVolumeSize) + L"k ");
  }

  void Cab(const std::wstring& p) {
    // Modes 0 and 3 carry no level. Mode 1 with level 5 gives "ml5", mode 2 with the same level
    // "mq5", each after the prefix.
    switch (s_.cabMethodMode) {
      case 0: e_.Raw(p + L"mz "); break;
      case 3: e_.Raw(p + L"ms "); break;
      case 1:
      case 2:
        e_.Raw(p + L"m" + (s_.cabMethodMode == 1 ? L"l" : L"q") + std::to_wstring(s_.cabMethodLevel) + L' ');
        break;
      default: break;
    }
    if (s_.multiVolume) e_.Raw(p + L"v:" + std::to_wstring(s_.cabVolumeSize) + L' ');
  }

  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

  const OperationRequest& r_;
  const OperationSnapshot& s_;
  const ArchiverDriver& w_;
  Emitter& e_;
  BuiltCommand& out_;
  const wchar_t code_;
};

// Names on command lines and in response files.
std::wstring UnixStyle(const std::wstring& name, bool adding) {
  std::wstring out;
  for (wchar_t c : name) {
    // When adding, an opening bracket is wrapped so that a pattern matcher takes it literally.
    // With the dash rule below, "-a\b[1]" becomes "[-]a/b[[]1]".
    if (c == L'\\') out += L'/';
    else if (c == L'[' && adding) out += L"[[]";
    else out += c;
  }
  // A leading dash would read as a switch, so it is wrapped too, whether adding or not.
  if (!out.empty() && out[0] == L'-') out = L"[-]" + out.substr(1);
  return out;
}

std::wstring ResponseLine(const ArchiverDriver& w, const Emitter& e, const std::wstring& name, bool adding) {
  const std::wstring text = w.unixStyleNames ? UnixStyle(name, adding) : name;
  std::wstring line = e.Quote();
  // The base directory switch stands inside the quotes, joined to the name, so both arrive as one
  // argument.
  if (!IsEmpty(w.baseDirSwitch)) line += Text(w.switchPrefix) + Text(w.baseDirSwitch);
  // The separator is applied after UnixStyle, so the record's separator decides which slash is
  // finally written.
  line += e.WithSeparator(text) + e.Quote();
  return line;
}

// The list lines; also whether slot 13 (exact names) applies.
std::vector<std::wstring> ResponseLines(const OperationRequest& r, const ArchiverDriver& w, const Emitter& e,
                                        bool* exactNames) {
  std::vector<std::wstring> lines;
  *exactNames = true;
  if (r.code == L'u') {
    for (const std::wstring& name : r.addLines)
      if (IsSafeMemberName(name)) lines.push_back(ResponseLine(w, e, name, true));
    return lines;
  }
  for (const std::wstring& member : r.members) {
    if (!IsSafeMemberName(member)) continue;
    std::wstring name = member;
    if (!name.empty() && name.back() == L'/') {
      name += Text(w.allFilesPattern);
      *exactNames = false;
    }
    lines.push_back(ResponseLine(w, e, name, false));
    // Printing takes a single member, the first one with a usable name.
    if (r.code == L'p') break;
  }
  return lines;
}

// Target directory: optional quote, slot 1, the directory, quote.
void TargetDirectory(const ArchiverDriver& w, Emitter& e, const std::wstring& dir) {
  const std::wstring q = e.Quote();
  // The quote opens either before the switch or between switch and directory, and closes after the
  // directory in both cases.
  if (w.quoteAroundSwitch) e.Raw(q);
  e.Switch(1, true);
  // Switch ends with a blank, but with this fixed value the directory must touch the switch, as in
  // "-oC:\out\". The blank has to go before the inner quote is added, because only the last
  // character is looked at.
  if (w.slots[1].fixedValue == 1 && e.HasKind(1) && !e.line().empty() && e.line().back() == L' ') e.line().pop_back();
  if (!w.quoteAroundSwitch) e.Raw(q);
  e.Raw(e.WithSeparator(SwitchWriter::WithTrailingSeparator(dir, L'\\')) + q + L' ');
}

void Charset(const ArchiverDriver& w, const ArchiverDriver& active, Emitter& e) {
  // The library and its version come from the active record, the charset from the writer record.
  if (active.sevenZipBased && active.version > 441) e.Raw(std::wstring(L"-scs") + (w.useUtf8 ? L"UTF-8" : L"WIN") + L' ');
}

// Tells on which side of the archive the end-of-switches mark goes. If the archive or the
// directory is introduced by a switch of its own, the mark must follow them, or that switch would
// be read as a name.
bool SlotZeroOrOneHasKind(const Emitter& e) { return e.HasKind(0) || e.HasKind(1); }

void EndOfSwitches(const ArchiverDriver& w, Emitter& e) {
  if (!IsEmpty(w.endOfSwitches)) e.Plain(Text(w.endOfSwitches));
}

void Archive(Emitter& e, const std::wstring& name) {
  e.Switch(0, true);
  e.Name(name);
}

void ListModeTail(const OperationRequest& r, const ArchiverDriver& w, Emitter& e, BuiltCommand& out) {
  bool exactNames = true;
  // The lines are built before the rest of the tail because exactNames, needed for slot 13, is a
  // result of building them.
  out.responseLines = ResponseLines(r, w, e, &exactNames);
  // Exact matching is asked for with the names, unless a folder is named.
  if (r.code != L'u' && exactNames) e.Switch(13, true);
  const OperationSnapshot& s = r.snapshot;
  if (r.code == L'u') {
    e.Switch(9, s.addDirInfo);
    if (s.addDirInfo) {
      // Slots 11 and 12 replace slot 10 only for a recursive add whose record has slot 11 and
      // which is not forced otherwise; in the remaining cases slot 10 carries the recursion flag.
      if (r.recursive && e.HasKind(11) && !r.forceR1Mode) {
        e.Switch(11, true);
        e.Switch(12, s.makeLhd);
      } else {
        e.Switch(10, r.recursive);
      }
    }
  }
  e.Raw(ComposeOptions(r));
  if (!SlotZeroOrOneHasKind(e)) EndOfSwitches(w, e);
  Archive(e, out.archiveName);
  // When adding, the directory is named only if the record neither lists base directories with the
  // names nor adds from the current directory.
  const bool dirForAdd = !w.listsBaseDirectories && !w.addFromCurrentDirectory;
  if (!r.targetDirectory.empty() && (r.code != L'u' || dirForAdd)) TargetDirectory(w, e, r.targetDirectory);
  Charset(w, *r.active, e);
  if (SlotZeroOrOneHasKind(e)) EndOfSwitches(w, e);
  if (w.responseFileMark != 0) {
    // Only the path of the response file goes onto the line; its content is left in
    // out.responseLines for the caller to write.
    e.Raw(e.Quote() + std::wstring(1, w.responseFileMark) + r.responseFilePath + e.Quote() + L' ');
    return;
  }
  // No response files: the names go onto the line itself.
  size_t appended = 0;
  for (const std::wstring& line : out.responseLines) {
    if (appended > 32768) break;
    std::wstring cut = line;
    for (size_t i = 0; i < cut.size(); ++i)
      if (cut[i] < 32) {
        cut.resize(i);
        break;
      }
    e.Raw(cut + L' ');
    appended += cut.size() + 1;
  }
}

void WholeArchiveTail(const OperationRequest& r, const ArchiverDriver& w, Emitter& e, const BuiltCommand& out) {
  std::wstring member = Text(w.allFilesPattern);
  const bool filtered = !r.folderFilter.empty() && IsOneOf(r.code, L"dlpx");
  if (filtered) {
    const bool readingZip = r.slot == kSlotZip && !r.active->sevenZipBased && !IsWritingCode(r.code);
    // Reading a ZIP without a 7-Zip based library gets the folder as its member name but none of
    // the recursion slots.
    if (!readingZip) {
      e.Switch(10, r.snapshot.extractDir);
      if (r.snapshot.extractDir) {
        e.Switch(11, true);
        e.Switch(12, false);
      }
    }
    member = SwitchWriter::WithTrailingSeparator(r.folderFilter, L'/');
  }
  e.Raw(ComposeOptions(r));
  if (!SlotZeroOrOneHasKind(e)) EndOfSwitches(w, e);
  Archive(e, out.archiveName);
  if (r.code != L'u' && !r.targetDirectory.empty()) TargetDirectory(w, e, r.targetDirectory);
  Charset(w, *r.active, e);
  if (SlotZeroOrOneHasKind(e)) EndOfSwitches(w, e);
  // The all-files pattern may be left out, but a filter folder is always named; without it the
  // operation would cover the whole archive.
  if (!(w.omitAllFilesPattern && !filtered)) e.Name(member);
}

void ConvertSecondStepTail(const OperationRequest& r, const ArchiverDriver& w, Emitter& e, const BuiltCommand& out) {
  e.Raw(ComposeOptions(r));
  // The same rule about the mark as in the other tails, but decided by slot 0 alone, as no target
  // directory is written here.
  if (e.HasKind(0)) {
    Archive(e, out.archiveName);
    EndOfSwitches(w, e);
  } else {
    EndOfSwitches(w, e);
    Archive(e, out.archiveName);
  }
  e.Name(r.convertSource);
}

}  // namespace

// Out-of-range settings are pulled to the ends of the table: -1 acts as 0 and gives 2, 9 acts as 5
// and gives -15.
int PriorityValue(int32_t setting) { return kPriorityTable[setting < 0 ? 0 : setting > 5 ? 5 : setting]; }

const ArchiverDriver& WriterRecordFor(const OperationRequest& r) {
  const ArchiverDriver& a = *r.active;
  // Writing to a ZIP may need another record than reading it. The twin is used only if there is
  // one; otherwise the active record spells the command.
  if (r.slot == kSlotZip && !a.sevenZipBased && IsWritingCode(r.code) && a.writerTwin != nullptr) return *a.writerTwin;
  return a;
}

bool OperationPermitted(const OperationRequest& r) {
  const ArchiverDriver& a = *r.active;
  // Abilities to write are asked of the twin, falling back to the active record; the ability to
  // test is asked of the active record itself.
  const ArchiverDriver& twin = a.writerTwin ? *a.writerTwin : a;
  const wchar_t c = r.code;
  if (c == L's' && !twin.canMakeSfx) return false;
  if (c == L't' && !a.canTest) return false;
  if (r.archiveIsEmpty && c != L'u') return false;
  // A library that cannot modify archives may still create one: u passes while the archive is
  // empty.
  if (!twin.canModify && IsOneOf(c, L"djnuy") && !r.archiveIsEmpty) return false;
  if (c == L'n' && !twin.canRename) return false;
  if (c == L'y' && !twin.canConvert) return false;
  return true;
}

bool UsesListMode(const OperationRequest& r) {
  if (r.code == L'u') return true;
  if (r.membersFromCommandLine) return !r.members.empty();
  if (!r.withDialogs) return false;
  const ArchiverDriver& w = WriterRecordFor(r);
  if (!w.wholeArchiveWithoutList) return true;
  if (r.members.empty()) return false;
  // From here the record can work on a whole archive without a list. Selecting 3 of 10 lines needs
  // a list; all 10 with x do not, while all 10 with d or p still do unless the slot is LZH or ARJ.
  if (r.members.size() != r.listLineCount) return true;
  return r.slot != kSlotLzh && r.slot != kSlotArj && IsOneOf(r.code, L"dp");
}

bool IsSafeMemberName(const std::wstring& name) {
  if (name.empty()) return false;
  // Names are put between quotes without any escaping, so a quote inside would end the argument
  // early, and a line break would split a list entry.
  for (wchar_t c : name)
    if (c < 32 || c == L'"' || c == 0x7F) return false;
  return true;
}

std::wstring ComposeOptions(const OperationRequest& r) {
  std::wstring out;
  // The texts are inserted as they are, without quoting or a switch prefix; empty parts leave no
  // blank.
  for (const std::wstring* part : {&r.driverOption, &r.operationOption, &r.extraSwitches})
    if (!part->empty()) out += *part + L' ';
  return out;
}

std::wstring CompressionSwitchText(const OperationRequest& r) {
  // Needed only to construct the writer; the compression switches do not touch it.
  BuiltCommand out;
  const ArchiverDriver& w = WriterRecordFor(r);
  Emitter e(w);
  SwitchWriter(r, w, e, out).WriteCompression();
  return e.line();
}

std::wstring SwitchText(const ArchiverDriver& d, int slot, bool value) {
  Emitter e(d);
  e.Switch(slot, value);
  return e.line();
}

BuiltCommand BuildCommandLine(const OperationRequest& r) {
  BuiltCommand out;
  if (!OperationPermitted(r)) {
    out.refusal = Refusal::kNotPermitted;
    return out;
  }
  const ArchiverDriver& w = WriterRecordFor(r);
  Emitter e(w);
  // Must precede Write, which may replace the extension for a self-extracting 7z; the tails then
  // name the changed file.
  out.archiveName = r.archivePath;
  SwitchWriter(r, w, e, out).Write();
  if (r.code == L'j') {
    ConvertSecondStepTail(r, w, e, out);
  } else {
    out.listMode = UsesListMode(r);
    if (out.listMode) {
      ListModeTail(r, w, e, out);
      // Named members of which none can be sent must not become "every member".
      const bool named = r.code == L'u' ? !r.addLines.empty() : !r.members.empty();
      if (named && out.responseLines.empty()) {
        out.refusal = Refusal::kNotPermitted;
        out.commandLine.clear();
        return out;
      }
    } else {
      WholeArchiveTail(r, w, e, out);
    }
  }
  // Copied only once everything has succeeded, so a refused request carries an empty line.
  out.commandLine = e.line();
  return out;
}

ResponseEncoding ResponseEncodingOf(const ArchiverDriver& d) {
  // The wide interface takes precedence when a record sets both flags.
  if (d.useWideApi) return ResponseEncoding::kUtf16;
  if (d.useUtf8) return ResponseEncoding::kUtf8;
  return ResponseEncoding::kAnsi;
}

std::wstring ResponseFileText(const std::vector<std::wstring>& lines) {
  std::wstring text;
  // The last line is ended as well; an empty list gives an empty text.
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return text;
}

namespace {

// The code points of a wide text (UTF-16 on Windows, UTF-32 natively).
template <typename F>
void ForEachCodePoint(const std::wstring& text, F f) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Going through the unsigned type keeps a signed wchar_t from being sign-extended into a huge
    // value.
    uint32_t c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      const uint32_t lo = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
      if (lo >= 0xDC00 && lo < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
        // partner is passed on unchanged.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        // Steps over the low half, which would otherwise be delivered a second time as a character
        // of its own.
        ++i;
      }
    }
    f(c);
  }
}

}  // namespace

std::string EncodeUtf8(const std::wstring& text) {
  std::string out;
  ForEachCodePoint(text, [&out](uint32_t c) {
    // The length follows the size of the code point: E9 gives C3 A9, 20AC gives E2 82 AC, and
    // 1F600 gives F0 9F 98 80.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  });
  return out;
}

std::string EncodeUtf16Le(const std::wstring& text) {
  std::string out;
  // Writes the low byte first whatever the byte order of the machine. No byte order mark is added
  // to the output.
  auto unit = [&out](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  ForEachCodePoint(text, [&unit](uint32_t c) {
    if (c < 0x10000) {
      unit(c);
    } else {
      // Splits what the decoder joined: 1F600 less 10000 is F600, whose upper bits give D83D and
      // whose lower ten bits give DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  });
  return out;
}

}  // namespace orvel

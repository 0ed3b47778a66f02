#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "frontend/drivers/library_binding.h"
#include "frontend/ops/extract_paths.h"
#include "frontend/ops/member_check.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

// The common interface's member record: the stored path at byte 54, the
// output name behind it, 516 units each.
constexpr size_t kNameOffset = 54;
constexpr size_t kNameUnits = 516;
// Both offsets follow from the stored path's size: 54 + 516 * 2 = 1086 for two-byte units, 54 +
// 516 = 570 for single bytes.
constexpr size_t kFileOffsetWide = 1086;
constexpr size_t kFileOffsetNarrow = 570;
constexpr DWORD kEventExtract = 5;
constexpr DWORD kEventRename = 11;

// The bounded length functions keep the read inside the field even when the name fills it without
// a terminator.
std::wstring ReadName(const unsigned char* rec, size_t offset, bool wide) {
  if (wide) {
    const wchar_t* p = reinterpret_cast<const wchar_t*>(rec + offset);
    return std::wstring(p, wcsnlen(p, kNameUnits));
  }
  const char* p = reinterpret_cast<const char*>(rec + offset);
  const int len = static_cast<int>(strnlen(p, kNameUnits));
  const UINT cp = systemConditions().conversionCodePage;
  // The first call only measures. The length is passed explicitly, so no terminator is counted in
  // the result.
  const int n = MultiByteToWideChar(cp, 0, p, len, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, p, len, out.data(), n);
  return out;
}

bool WriteName(unsigned char* rec, size_t offset, bool wide, const std::wstring& name) {
  // A name may have at most 515 units, since the terminator needs the last one.
  if (name.size() >= kNameUnits) return false;
  if (wide) {
    std::memcpy(rec + offset, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return true;
  }
  char buffer[kNameUnits];
  BOOL lossy = FALSE;
  // Best-fit replacements are turned off and a lossy conversion is refused, so a name the code
  // page cannot hold fails instead of becoming a different one. The -1 makes n include the
  // terminator.
  const int n = WideCharToMultiByte(systemConditions().conversionCodePage, WC_NO_BEST_FIT_CHARS, name.c_str(), -1,
                                    buffer, kNameUnits, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  std::memcpy(rec + offset, buffer, static_cast<size_t>(n));
  return true;
}

struct DialogText {
  const wchar_t* text;
};

// Serves both path dialogs and ends with the pressed button's id, which AskPath returns. The
// attribute realigns the stack on entry, for callers that do not keep the alignment the compiler
// assumes.
__attribute__((force_align_arg_pointer)) INT_PTR CALLBACK PathDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                                         LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* t = reinterpret_cast<const DialogText*>(lParam);
      // Whichever text control exists tells the two templates apart.
      SetDlgItemTextW(dialog, GetDlgItem(dialog, kApTextId) ? kApTextId : kBpTextId, t->text);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        // OK without a button of that id is the default choice.
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        const int id = LOWORD(wParam) == IDOK && HIWORD(def) == DC_HASDEFID ? LOWORD(def) : LOWORD(wParam);
        EndDialog(dialog, id);
        return TRUE;
      }
      break;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR AskPath(HWND owner, const wchar_t* templateName, const std::wstring& text) {
  // A local is enough here because DialogBoxParamW does not return before the dialog has ended.
  DialogText t{text.c_str()};
  return DialogBoxParamW(GetModuleHandleW(nullptr), templateName, owner, PathDialogProc, reinterpret_cast<LPARAM>(&t));
}

bool SaveDialogName(HWND owner, const std::wstring& suggested, std::wstring* chosen) {
  wchar_t file[MAX_PATH] = {};
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept; "a/b.txt" becomes "b.txt".
  const std::wstring flat = suggested.substr(suggested.find_last_of(L"/") + 1);
  // The buffer starts zeroed and its last unit is never written, so a cut name stays terminated.
  wcsncpy(file, flat.c_str(), MAX_PATH - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = memberCheckRun().target.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return false;
  *chosen = file;
  return true;
}

// The output path of one member, or false when it is skipped.
bool OutputPath(MemberCheckRun& run, const std::wstring& stored, std::wstring* out) {
  MemberCheckAnswers& a = run.answers;
  CheckedPath p = StripMemberPrefix(stored, a.assumeRelative);
  if (p.absolute && !a.decided && (stored[0] == L'/' || stored[0] == L'\\' || p.path[0] == L'/')) {
    const INT_PTR choice =
        AskPath(run.owner, L"OrvelAPDlg", texts().absolutePathQuestion);
    if (choice != kApRelativeId && choice != kApInvalidId && choice != kApAbsoluteId) return false;
    a.decided = true;
    a.assumeRelative = choice == kApRelativeId;
    a.treatInvalid = choice == kApInvalidId;
    p = StripMemberPrefix(stored, a.assumeRelative);
  }
  const bool invalid = (MemberPathFlags(p.path, run.invalidPathCheck) & kPathInvalid) ||
                       (a.treatInvalid && !p.path.empty() && p.path[0] == L'/');
  if (invalid) {
    if (a.skipAll) return false;
    std::wstring changed = ChangedMemberPath(p.path);
    if (!a.changeAll) {
      const std::wstring text = FormatText(texts().changeInvalidPathQuestion, p.path.c_str());
      switch (AskPath(run.owner, L"OrvelBPDlg", text)) {
        case kBpChangeId: {
          std::wstring chosen;
          auto ask = run.askNewName ? run.askNewName : SaveDialogName;
          if (!ask(run.owner, changed, &chosen)) return false;
          // A full path chosen in the dialog still lands below the target.
          changed = ChangedMemberPath(StripMemberPrefix(chosen, true).path.substr(0));
          if (chosen.rfind(run.target, 0) == 0) changed = ChangedMemberPath(chosen.substr(run.target.size()));
          break;
        }
        case kBpChangeAllId: a.changeAll = true; break;
        case kBpSkipAllId: a.skipAll = true; return false;
        default: return false;
      }
    }
    p.path = changed;
  }
  std::wstring joined = run.target + p.path;
  for (wchar_t& c : joined)
    if (c == L'/') c = L'\\';
  // Normalised again: what is left must still lie below the target.
  if (!NormalizeTargetDirectory(joined, run.invalidPathCheck | kDotDotInvalid, out)) return false;
  return out->rfind(run.target, 0) == 0;
}

struct RenameRun {
  bool wide = true;
  std::wstring oldPath, newPath;
};
RenameRun& renameRun() {
  static RenameRun r;
  return r;
}

// Takes copies so the separators can be unified without touching the caller's strings; letter case
// still counts.
bool SamePath(std::wstring a, std::wstring b) {
  for (std::wstring* s : {&a, &b})
    for (wchar_t& c : *s)
      if (c == L'\\') c = L'/';
  return a == b;
}

// Other events and other members return TRUE with the record untouched. FALSE comes back only when
// the new name does not fit or cannot be converted.
__attribute__((force_align_arg_pointer)) BOOL WINAPI RenameMemberCallback(void* record) {
  auto* rec = static_cast<unsigned char*>(record);
  DWORD event = 0;
  std::memcpy(&event, rec + 4, sizeof event);
  if (event != kEventRename) return TRUE;
  const RenameRun& r = renameRun();
  if (!SamePath(ReadName(rec, kNameOffset, r.wide), r.oldPath)) return TRUE;
  return WriteName(rec, r.wide ? kFileOffsetWide : kFileOffsetNarrow, r.wide, r.newPath);
}

// Sets the layout that later record reads depend on, so it must match the entry used. A failed
// wide registration is not retried with the narrow entry.
bool Register(const ArchiverDriver& d, void* callback, bool* wide) {
  const BoundFunctions& b = boundFunctions();
  *wide = d.useWideApi && b.setEnumMembersProcW;
  if (*wide) return b.setEnumMembersProcW(callback) != FALSE;
  return b.setEnumMembersProc && b.setEnumMembersProc(callback) != FALSE;
}

void Clear() {
  if (boundFunctions().clearEnumMembersProc) boundFunctions().clearEnumMembersProc();
}

}  // namespace

MemberCheckRun& memberCheckRun() {
  static MemberCheckRun run;
  return run;
}

// FALSE stands for an empty stored name, a skipped member or an output name that cannot be written
// back.
__attribute__((force_align_arg_pointer)) BOOL WINAPI CheckMemberPath(void* record) {
  auto* rec = static_cast<unsigned char*>(record);
  DWORD event = 0;
  std::memcpy(&event, rec + 4, sizeof event);
  if (event != kEventExtract) return TRUE;
  MemberCheckRun& run = memberCheckRun();
  const std::wstring stored = ReadName(rec, kNameOffset, run.wide);
  if (stored.empty()) return FALSE;
  std::wstring out;
  if (!OutputPath(run, stored, &out)) return FALSE;
  return WriteName(rec, run.wide ? kFileOffsetWide : kFileOffsetNarrow, run.wide, out);
}

MemberCheckScope::MemberCheckScope(const OperationRequest& r, HWND owner) {
  if (r.code != L'x' || !r.snapshot.invalidPathCheck || !r.active) return;
  // A driver with a switch in slot 27, or without member callbacks, gets no registration, and
  // active_ stays false.
  if (r.active->slots[27].kind != kSwitchNone || !r.active->hasEnumMembersProc) return;
  MemberCheckRun& run = memberCheckRun();
  run.owner = owner;
  // Answers from an earlier extraction must not decide for this one.
  run.answers = MemberCheckAnswers{};
  run.invalidPathCheck = r.snapshot.invalidPathCheck ? 1 : 0;
  run.target = r.targetDirectory;
  // OutputPath joins by plain concatenation and compares prefixes, and both need the separator.
  if (!run.target.empty() && run.target.back() != L'\\') run.target += L'\\';
  active_ = Register(*r.active, reinterpret_cast<void*>(&CheckMemberPath), &run.wide);
}

MemberCheckScope::~MemberCheckScope() {
  // A scope that registered nothing must not clear a callback set by someone else.
  if (active_) Clear();
}

RenameScope::RenameScope(const ArchiverDriver& d, const std::wstring& oldPath, const std::wstring& newPath) {
  if (!d.hasEnumMembersProc) return;
  // The names are in place before registration, so the callback cannot run with those of an
  // earlier rename.
  RenameRun& r = renameRun();
  r.oldPath = oldPath;
  r.newPath = newPath;
  active_ = Register(d, reinterpret_cast<void*>(&RenameMemberCallback), &r.wide);
}

RenameScope::~RenameScope() {
  if (active_) Clear();
}

}  // namespace orvel

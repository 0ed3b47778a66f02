// The question and file-name dialogs of the engine.
#include "engine/ui/question_dialogs_win32.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstring>

#include "engine/base/exports.h"
#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/base/message_table.h"
#include "engine/base/win_handles_win32.h"
#include "engine/ui/question_dialog_ids.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
// Asks the user the questions an archive command runs into and turns the answers into enum values
// or names. Most questions share one dialog: a Variant picks its caption and choices, ask runs it
// with a QuestionCall on the stack, and question_proc writes the chosen index back into that
// object. Yes/no questions go through box, and a new member name through file_name_proc. The
// resource dialogs come from load_dialog_template, which puts in the font found by
// init_dialog_font, so that function has to run before the first dialog for the system's font to
// be used.
extern HMODULE g_engineModule;

namespace {

constexpr uint32_t kMsgOk = 1120;
constexpr uint32_t kMsgCancel = 1137;
constexpr uint32_t kMsgGroup = 1132;
constexpr uint32_t kMsgReadOnlyText = 2106;
constexpr uint32_t kMsgTooBigText = 2131;
constexpr uint32_t kMsgFileNameCaption = 1141;
constexpr uint32_t kMsgFileNameLabel = 1142;
constexpr uint32_t kMsgWarningCaption = 2001;
constexpr uint32_t kMsgDeleteCaption = 2101;
constexpr uint32_t kMsgCrcDeleteCaption = 2108;
constexpr uint32_t kMsgDamagedCaption = 2112;
constexpr uint32_t kMsgRenameCaption = 2114;
constexpr uint32_t kMsgRenameText = 2115;
constexpr uint32_t kMsgContinueCaption = 2119;
constexpr uint32_t kMsgContinueText = 2120;
constexpr int kMaxNameChars = 512;

// One variant of the question dialog: caption, labels of the four choices
// (0: hidden), the disabled choices, the preselected one, how many choices
// OK looks at, and whether long lines widen the dialog.
struct Variant {
  uint32_t caption;
  uint32_t labels[4];
  unsigned disabledMask;
  int preselected;
  int counted;
  bool fitText;
};

constexpr Variant kOverwrite{1131, {1133, 1134, 1135, 1136}, 0, 0, 4, true};
constexpr Variant kReadOnly{2105, {1133, 1134, 1135, 1136}, 0, 0, 4, true};
// The third choice is shown greyed out: bit 2 of the mask stands for index 2.
constexpr Variant kInvalidPath{1211, {1212, 1213, 1214, 1136}, 1u << 2, 0, 4, true};
// The label numbers are not in rising order: index 1 shows 1224 and index 2 shows 1223, and
// absolute_path maps the indexes to match.
constexpr Variant kAbsolutePath{1221, {1222, 1224, 1223, 0}, 0, 0, 3, true};
constexpr Variant kTooBig{1225, {1212, 1213, 0, 0}, 0, 0, 2, true};
// Preselects index 1, which executable() maps to Skip, so pressing OK at once skips the file.
constexpr Variant kExecutable{1226, {1227, 1134, 1228, 1136}, 0, 1, 4, true};
constexpr Variant kMakeDir{1151, {1152, 1153, 1154, 1155}, 0, 0, 4, false};

// What a question dialog gets and gives back: the chosen choice (0..3) or -1
// for Cancel.
struct QuestionCall {
  const Variant* variant;
  const wchar_t* text;
  // Starts as Cancel, so a dialog that ends without OK counts as Cancel.
  int choice = -1;
};

struct FileNameCall {
  u16string path;
  u16string name;
};

struct DialogFont {
  // These defaults hold until init_dialog_font has run.
  wchar_t face[LF_FACESIZE] = L"System";
  WORD points = 10;
};

DialogFont& dialog_font() {
  static DialogFont f;
  return f;
}

const wchar_t* wtext(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
const wchar_t* wtext(const u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

HFONT font_of(HWND dialog) { return reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)); }

// Width in pixels of a text in the dialog's font (-1 when it cannot be measured).
int text_width(HWND dialog, const wchar_t* s, int n) {
  WindowDc dc(dialog);
  if (!dc) return -1;
  SelectedObject selected(dc, font_of(dialog));
  SIZE size{};
  const bool ok = GetTextExtentPoint32W(dc, s, n, &size) != 0;
  return ok ? static_cast<int>(size.cx) : -1;
}

RECT child_rect(HWND dialog, int id) {
  RECT r{};
  HWND c = GetDlgItem(dialog, id);
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Long lines widen the dialog so that the longest wraps onto two lines.
void fit_text(HWND dialog, const wchar_t* text) {
  const RECT tr = child_rect(dialog, IDC_QD_TEXT);
  const int controlWidth = tr.right - tr.left;
  int widest = 0;
  const wchar_t* line = text;
  for (const wchar_t* p = text;; ++p) {
    // Any character below 32 ends a line, the final zero included. The empty stretch between CR
    // and LF isn't measured, because p equals line there.
    if (*p < 32) {
      if (p > line) {
        int w = text_width(dialog, line, static_cast<int>(p - line));
        // A line that can't be measured counts as just fitting, so it never causes widening by
        // itself.
        if (w < 0) w = controlWidth;
        if (w > widest) widest = w;
      }
      if (!*p) break;
      line = p + 1;
    }
  }
  // A 300 pixel text control and an 800 pixel line give a 400 pixel control and a dialog 100
  // pixels wider. When the longest line has 600 pixels or less, or half of it already fits,
  // nothing changes.
  if (widest <= 600 || widest / 2 <= controlWidth) return;
  const int grow = widest / 2 - controlWidth;
  RECT wr{};
  GetWindowRect(dialog, &wr);
  SetWindowPos(dialog, nullptr, 0, 0, wr.right - wr.left + grow, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(GetDlgItem(dialog, IDC_QD_TEXT), nullptr, tr.left, tr.top, widest / 2, tr.bottom - tr.top,
               SWP_NOZORDER);
}

void init_question(HWND dialog, QuestionCall& call) {
  const Variant& v = *call.variant;
  SetWindowTextW(dialog, wtext(msg(v.caption)));
  SetDlgItemTextW(dialog, IDC_QD_GROUP, wtext(msg(kMsgGroup)));
  SetDlgItemTextW(dialog, IDOK, wtext(msg(kMsgOk)));
  SetDlgItemTextW(dialog, IDCANCEL, wtext(msg(kMsgCancel)));
  for (int i = 0; i < 4; ++i) {
    HWND button = GetDlgItem(dialog, IDC_QD_CHOICE1 + i);
    // A label number of 0 hides the button; it is disabled as well, so that the keyboard can't
    // choose it.
    if (!v.labels[i]) {
      EnableWindow(button, FALSE);
      ShowWindow(button, SW_HIDE);
      continue;
    }
    const wchar_t* label = wtext(msg(v.labels[i]));
    SetWindowTextW(button, label);
    // The label's width is measured without its "&" marks.
    std::wstring shown;
    // An "&" is kept only when another one follows: "&Yes" is measured as "Yes" and "A&&B" as
    // "A&B".
    for (const wchar_t* p = label; *p; ++p)
      if (*p != L'&' || p[1] == L'&') shown += *p;
    const RECT r = child_rect(dialog, IDC_QD_CHOICE1 + i);
    int w = text_width(dialog, shown.c_str(), static_cast<int>(shown.size()));
    if (w < 0) w = 0;
    // The text width is added to the width from the template, not put in its place; a label that
    // can't be measured leaves the button as it was.
    SetWindowPos(button, nullptr, 0, 0, r.right - r.left + w, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    if (v.disabledMask & (1u << i)) EnableWindow(button, FALSE);
  }
  SetDlgItemTextW(dialog, IDC_QD_TEXT, call.text);
  CheckRadioButton(dialog, IDC_QD_CHOICE1, IDC_QD_CHOICE4, IDC_QD_CHOICE1 + v.preselected);
  if (v.fitText) fit_text(dialog, call.text);
  // Comes last, because fit_text may have changed the dialog's width.
  centre_dialog(dialog);
}

INT_PTR question_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* call = reinterpret_cast<QuestionCall*>(lParam);
      if (!call) return FALSE;
      // Later messages find the QuestionCall through DWLP_USER. It lives on ask's stack, which
      // lasts as long as the modal dialog.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      init_question(dialog, *call);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* call = reinterpret_cast<QuestionCall*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        int choice = -1;
        // Buttons from index counted on are not looked at, and a null call leaves choice at -1.
        for (int i = 0; call && i < call->variant->counted; ++i) {
          if (IsDlgButtonChecked(dialog, IDC_QD_CHOICE1 + i) == BST_CHECKED) {
            choice = i;
            break;
          }
        }
        if (choice < 0) return TRUE;  // nothing checked: OK waits for a choice
        if (call) call->choice = choice;
        // ask takes the answer from call->choice and only compares this result with -1, so the 1
        // or 0 doesn't reach its callers.
        EndDialog(dialog, choice == 0 || choice == 2 ? 1 : 0);
        return TRUE;
      }
      if (id == IDCANCEL) {
        if (call) call->choice = -1;
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Shows one question; the chosen choice (0..3), -1 for Cancel, -2 when the
// template could not be loaded.
int ask(const Variant& v, const u16string& text) {
  if (call_state().opt.bBeep) MessageBeep(MB_ICONQUESTION);
  std::vector<unsigned char> tmpl;
  if (!load_dialog_template(L"OvLzh32OWDlg", tmpl)) {
    last_error().system = GetLastError();
    return -2;
  }
  // The call keeps a pointer into the caller's string, which has to outlive the dialog; the
  // temporaries passed by the callers last until ask returns.
  QuestionCall call{&v, wtext(text)};
  const INT_PTR r = DialogBoxIndirectParamW(g_engineModule, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                            dialog_owner(), OverWriteMsgDlgProc, reinterpret_cast<LPARAM>(&call));
  // -1 means that the dialog could not be created. The -2 returned for it falls into the default
  // branch of the callers' switches, which gives Skip, NoAnswer or NotCreate.
  if (r == -1) {
    last_error().system = GetLastError();
    return -2;
  }
  return call.choice;
}

OverwriteChoice overwrite_choice(int c) {
  switch (c) {
    case 0:
      return OverwriteChoice::Overwrite;
    case 2:
      return OverwriteChoice::OverwriteAll;
    case 3:
      return OverwriteChoice::SkipAll;
    case -1:
      return OverwriteChoice::Cancel;
    default:
      return OverwriteChoice::Skip;
  }
}

// With message boxes switched off, the overrides below that return an answer take it from
// UnattendedQuestions, before any window or beep.
bool boxes_off() { return !call_state().opt.bMessageBox; }

// The read-only question's text: the path quoted, then the attribute letters.
u16string read_only_text(u16view destination, uint32_t attributes) {
  const u16string pattern = msg(kMsgReadOnlyText);
  const size_t at = pattern.find(u"%s");
  if (at == u16string::npos) return pattern;
  u16string text = pattern.substr(0, at) + u16string(destination) + pattern.substr(at + 2);
  // With a pattern of the form "'%s' [....]" the marker is at 1, so for "a.txt" the letters start
  // at 1 + 5 + 3 = 9.
  const size_t letters = at + destination.size() + 3;  // after "' ["
  if (letters + 4 <= text.size()) {
    // The bits are the Windows file attributes archive, system, hidden and read-only. 0x21 gives
    // "a--r"; without the read-only bit the last letter is "w", not a dash.
    text[letters] = attributes & 0x20 ? u'a' : u'-';
    text[letters + 1] = attributes & 0x04 ? u's' : u'-';
    text[letters + 2] = attributes & 0x02 ? u'h' : u'-';
    text[letters + 3] = attributes & 0x01 ? u'r' : u'w';
  }
  return text;
}

u16string with_path(uint32_t number, u16view path) {
  u16string text = msg(number);
  const size_t at = text.find(u"%s");
  // Replaces the first "%s" as plain text instead of formatting, so percent signs in the path have
  // no effect.
  if (at != u16string::npos) text.replace(at, 2, path);
  return text;
}

// A message box owned like the dialogs; 0 when it could not be shown.
int box(const u16string& text, uint32_t caption, UINT type) {
  HWND owner = dialog_owner();
  if (!owner || !IsWindow(owner)) {
    owner = nullptr;
    // With no owner to disable, the box has to be task-modal to block the thread's other top-level
    // windows.
    type |= MB_TASKMODAL;
  }
  return MessageBoxW(owner, wtext(text), wtext(msg(caption)), type);
}

// The common dialog library is loaded the first time a name is asked for.
struct CommonDialogs {
  BOOL(WINAPI* getSaveFileName)(LPOPENFILENAMEW) = nullptr;
  DWORD(WINAPI* extendedError)() = nullptr;
};

// The loader runs once and its result is kept, also when the library or a function wasn't found.
// The module is not freed, since the pointers lead into it.
const CommonDialogs& common_dialogs() {
  static CommonDialogs c = [] {
    CommonDialogs r;
    if (HMODULE m = LoadLibraryW(L"comdlg32.dll")) {
      r.getSaveFileName = reinterpret_cast<decltype(r.getSaveFileName)>(
          reinterpret_cast<void*>(GetProcAddress(m, "GetSaveFileNameW")));
      r.extendedError =
          reinterpret_cast<decltype(r.extendedError)>(reinterpret_cast<void*>(GetProcAddress(m, "CommDlgExtendedError")));
    }
    return r;
  }();
  return c;
}

// The system's save-file dialog, starting in the directory and with the name
// of `initial`. The process's current directory is left as it was: the
// engine and its client both work relative to it.
bool save_file_dialog(u16view initial, u16string& chosen) {
  const CommonDialogs& cd = common_dialogs();
  if (!cd.getSaveFileName) return false;
  std::wstring path(reinterpret_cast<const wchar_t*>(initial.data()), initial.size());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  const size_t slash = path.find_last_of(L'\\');
  std::wstring dir = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // An overlong directory or name is dropped, not cut, and the dialog starts without it.
  if (dir.size() > kMaxNameChars) dir.clear();
  // At most two rounds: the second runs only if the dialog rejected a non-empty starting name.
  // Cancel ends the loop, since the extended error is then 0.
  for (int attempt = 0; attempt < 2; ++attempt) {
    wchar_t file[kMaxNameChars + 1] = {};
    if (name.size() <= kMaxNameChars) wcsncpy(file, name.c_str(), kMaxNameChars);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dialog_owner();
    // The filter list must end with two zeros; the second one is the literal's own terminator.
    ofn.lpstrFilter = L"*.*\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kMaxNameChars + 1;
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    // There is no overwrite prompt among the flags, so the name of an existing file is returned
    // without a question.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (cd.getSaveFileName(&ofn)) {
      chosen.assign(reinterpret_cast<const char16_t*>(file));
      return !chosen.empty();
    }
    // A name the dialog refuses to start with: start without one.
    if (!cd.extendedError || cd.extendedError() != FNERR_INVALIDFILENAME || name.empty()) break;
    name.clear();
  }
  return false;
}

class DialogQuestions : public UnattendedQuestions {
 public:
  OverwriteChoice overwrite(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::overwrite(text);
    return overwrite_choice(ask(kOverwrite, u16string(text)));
  }
  OverwriteChoice read_only(u16view destination, uint32_t attributes) override {
    if (boxes_off()) return UnattendedQuestions::read_only(destination, attributes);
    return overwrite_choice(ask(kReadOnly, read_only_text(destination, attributes)));
  }
  InvalidPathChoice invalid_path(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::invalid_path(text);
    switch (ask(kInvalidPath, u16string(text))) {
      case 0:
        return InvalidPathChoice::Change;
      case 3:
        return InvalidPathChoice::SkipAll;
      case -1:
        return InvalidPathChoice::Cancel;
      // Index 1 or a dialog that could not be shown; index 2 is greyed out in kInvalidPath.
      default:
        return InvalidPathChoice::Skip;
    }
  }
  AbsolutePathChoice absolute_path(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::absolute_path(text);
    switch (ask(kAbsolutePath, u16string(text))) {
      case 0:
        return AbsolutePathChoice::Relative;
      case 1:
        return AbsolutePathChoice::Invalid;
      case 2:
        return AbsolutePathChoice::Absolute;
      case -1:
        return AbsolutePathChoice::Cancel;
      // Reached only when the dialog could not be shown, since kAbsolutePath counts three choices.
      default:
        return AbsolutePathChoice::NoAnswer;
    }
  }
  TooBigChoice too_big(u16view destination) override {
    if (boxes_off()) return UnattendedQuestions::too_big(destination);
    switch (ask(kTooBig, with_path(kMsgTooBigText, destination))) {
      case 0:
        return TooBigChoice::Change;
      case -1:
        return TooBigChoice::Cancel;
      default:
        return TooBigChoice::Skip;
    }
  }
  ExecutableChoice executable(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::executable(text);
    switch (ask(kExecutable, u16string(text))) {
      case 0:
        return ExecutableChoice::Extract;
      case 2:
        return ExecutableChoice::ExtractAll;
      case 3:
        return ExecutableChoice::SkipAll;
      case -1:
        return ExecutableChoice::Cancel;
      default:
        return ExecutableChoice::Skip;
    }
  }
  MakeDirChoice make_directory(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::make_directory(text);
    switch (ask(kMakeDir, u16string(text))) {
      case 0:
        return MakeDirChoice::Create;
      case 2:
        return MakeDirChoice::CreateAll;
      case 3:
        return MakeDirChoice::SkipAll;
      case -1:
        return MakeDirChoice::Cancel;
      default:
        return MakeDirChoice::NotCreate;
    }
  }
  DiskSpaceChoice disk_space(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::disk_space(text);
    switch (box(u16string(text), kMsgWarningCaption, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
      case IDYES:
        return DiskSpaceChoice::Continue;
      case IDCANCEL:
        return DiskSpaceChoice::Cancel;
      default:
        return DiskSpaceChoice::Skip;
    }
  }
  bool offer_rename() override {
    if (boxes_off()) return UnattendedQuestions::offer_rename();
    // A box that could not be shown returns 0, which counts as No here.
    return box(msg(kMsgRenameText), kMsgRenameCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  bool choose_file_name(u16view initial, u16string& chosen) override {
    if (boxes_off()) return UnattendedQuestions::choose_file_name(initial, chosen);
    return save_file_dialog(initial, chosen);
  }
  bool delete_member(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::delete_member(text);
    const int r = box(u16string(text), kMsgDeleteCaption, MB_YESNO | MB_ICONQUESTION);
    // 0 means that the box could not be shown; the unattended answer is then used instead of No.
    return r ? r == IDYES : UnattendedQuestions::delete_member(text);
  }
  bool new_member_name(u16view oldName, u16string& name) override {
    if (boxes_off()) return UnattendedQuestions::new_member_name(oldName, name);
    return ask_file_name_dialog(oldName, name);
  }
  bool delete_after_crc_error(u16view text) override {
    if (boxes_off()) return UnattendedQuestions::delete_after_crc_error(text);
    const int r = box(u16string(text), kMsgCrcDeleteCaption, MB_YESNO | MB_ICONQUESTION);
    return r ? r == IDYES : UnattendedQuestions::delete_after_crc_error(text);
  }
  bool continue_after_crc_error() override {
    if (boxes_off()) return UnattendedQuestions::continue_after_crc_error();
    const int r = box(msg(kMsgContinueText), kMsgContinueCaption, MB_YESNO | MB_ICONQUESTION);
    return r ? r == IDYES : UnattendedQuestions::continue_after_crc_error();
  }
  void damaged_member(u16view text) override {
    if (boxes_off()) return;
    box(u16string(text), kMsgDamagedCaption, MB_OK | MB_ICONEXCLAMATION);
  }
};

// The member path as shown: "/" as "\" (U+00FF is a letter here: the
// header's 0xFF separators were turned into "/" when it was read).
u16string shown_member_path(u16view path) {
  u16string s(path);
  for (char16_t& c : s)
    if (c == u'/') c = u'\\';
  return s;
}

INT_PTR file_name_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* call = reinterpret_cast<FileNameCall*>(lParam);
      if (!call) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetWindowTextW(dialog, wtext(msg(kMsgFileNameCaption)));
      SetDlgItemTextW(dialog, IDC_FN_LABEL, wtext(msg(kMsgFileNameLabel)));
      SetDlgItemTextW(dialog, IDOK, wtext(msg(kMsgOk)));
      SetDlgItemTextW(dialog, IDCANCEL, wtext(msg(kMsgCancel)));
      SendDlgItemMessageW(dialog, IDC_FN_EDIT, EM_LIMITTEXT, kMaxNameChars, 0);
      // The path, shortened to the control's width less 8 pixels.
      u16string shown = shown_member_path(call->path);
      std::wstring buffer(wtext(shown));
      // DT_MODIFYSTRING can make the text longer, by up to four characters with an ellipsis; the
      // eight extra zeros leave room for that and for the terminator.
      buffer.resize(buffer.size() + 8);
      const RECT r = child_rect(dialog, IDC_FN_PATH);
      RECT fit{0, 0, r.right - r.left - 8, r.bottom - r.top};
      if (WindowDc dc(dialog); dc) {
        SelectedObject selected(dc, font_of(dialog));
        // A path is shortened in the middle so that its last part stays readable; a bare name is
        // cut at its end.
        const UINT how = shown.find(u'\\') != u16string::npos ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
        DrawTextW(dc, &buffer[0], -1, &fit, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT | DT_MODIFYSTRING | how);
      }
      SetDlgItemTextW(dialog, IDC_FN_PATH, buffer.c_str());
      SetDlgItemTextW(dialog, IDC_FN_EDIT, wtext(call->path));
      centre_dialog(dialog);
      HWND active = GetActiveWindow();
      // The edit field takes the focus only when the owner or this dialog is active. Otherwise the
      // TRUE below leaves the focus to the dialog manager.
      if (active == dialog_owner() || active == dialog) {
        SetFocus(GetDlgItem(dialog, IDC_FN_EDIT));
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND: {
      auto* call = reinterpret_cast<FileNameCall*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (LOWORD(wParam) == IDOK) {
        wchar_t text[kMaxNameChars + 1] = {};
        GetDlgItemTextW(dialog, IDC_FN_EDIT, text, kMaxNameChars + 1);
        if (call) call->name.assign(reinterpret_cast<const char16_t*>(text));
        // An empty name ends the dialog like Cancel: ask_file_name_dialog returns false and the
        // caller's string isn't changed.
        EndDialog(dialog, text[0] ? 1 : 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void put_word(std::vector<unsigned char>& out, WORD w) {
  out.push_back(static_cast<unsigned char>(w & 0xFF));
  out.push_back(static_cast<unsigned char>(w >> 8));
}

// Skips a string-or-ordinal field of a dialog template.
size_t skip_sz_or_ord(const unsigned char* p, size_t at, size_t size) {
  if (at + 2 > size) return size;
  WORD w;
  std::memcpy(&w, p + at, 2);
  // 0xFFFF marks an ordinal, which takes four bytes: the marker and one word. The result can lie
  // past size, so it has to be compared before use.
  if (w == 0xFFFF) return at + 4;
  // The terminating zero is skipped too: "AB" at 26 ends at 32, and an empty string takes two
  // bytes.
  while (at + 2 <= size) {
    std::memcpy(&w, p + at, 2);
    at += 2;
    if (!w) break;
  }
  return at;
}

}  // namespace

void init_dialog_font() {
  DialogFont& f = dialog_font();
  LOGFONTW lf{};
  HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
  if (!gui || !GetObjectW(gui, sizeof(lf), &lf) || !lf.lfFaceName[0]) {
    wcscpy(f.face, L"System");
    f.points = 10;
    return;
  }
  WindowDc screen(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (dpi <= 0) dpi = 96;
  // lfHeight is negative for a character height and positive for a cell height; the sign is
  // dropped for the conversion.
  const int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  int points = height * 72 / dpi;
  // Nine points is the least: at 96 dpi a height of 16 pixels gives 16 * 72 / 96 = 12, while 11
  // pixels give 8, which is raised to 9.
  if (points < 9) points = 9;
  wcsncpy(f.face, lf.lfFaceName, LF_FACESIZE - 1);
  f.face[LF_FACESIZE - 1] = 0;
  f.points = static_cast<WORD>(points);
}

// Rebuilds an extended template from three pieces: the header up to the title, a new font block,
// and the control items copied unchanged. When it returns false, out has not been touched.
bool load_dialog_template(const wchar_t* name, std::vector<unsigned char>& out) {
  HRSRC res = FindResourceW(g_engineModule, name, MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (!res) return false;
  HGLOBAL handle = LoadResource(g_engineModule, res);
  const auto* p = static_cast<const unsigned char*>(handle ? LockResource(handle) : nullptr);
  const size_t size = SizeofResource(g_engineModule, res);
  if (!p || size < 26) return false;
  WORD version, signature;
  std::memcpy(&version, p, 2);
  std::memcpy(&signature, p + 2, 2);
  if (version != 1 || signature != 0xFFFF) {  // only extended templates are kept by the engine
    // An old-style template is passed on as it is and keeps its own font.
    out.assign(p, p + size);
    return true;
  }
  DWORD style;
  // In the extended header the style is at offset 12, after the version, signature, help id and
  // extended style.
  std::memcpy(&style, p + 12, 4);
  size_t at = 26;  // after the fixed header
  at = skip_sz_or_ord(p, at, size);  // menu
  at = skip_sz_or_ord(p, at, size);  // class
  at = skip_sz_or_ord(p, at, size);  // title
  if (at > size) return false;
  size_t items = at;
  // There is an old font block to skip only if the style says so; the fields before its face name
  // take six bytes.
  if (style & DS_SETFONT) {
    items = skip_sz_or_ord(p, at + 6, size);  // size, weight, italic, charset, face
    if (items > size) return false;
  }
  // Control items start on a 4-byte boundary: 50 becomes 52, and 52 stays.
  items = (items + 3) & ~size_t{3};
  out.assign(p, p + at);
  // The flag has to be set even when the template had no font, or the inserted font block would be
  // read as the first control.
  style |= DS_SETFONT;
  std::memcpy(out.data() + 12, &style, 4);
  const DialogFont& f = dialog_font();
  put_word(out, f.points);
  put_word(out, FW_NORMAL);
  out.push_back(0);                 // italic
  out.push_back(DEFAULT_CHARSET);  // charset
  for (const wchar_t* c = f.face; *c; ++c) put_word(out, static_cast<WORD>(*c));
  put_word(out, 0);
  while (out.size() % 4) out.push_back(0);
  // The padding above brings the items back to a 4-byte boundary, which the new face name can
  // upset by having another length than the old one.
  if (items < size) out.insert(out.end(), p + items, p + size);
  return true;
}

HWND dialog_owner() {
  // A question has to sit on the progress dialog while there is one; being modal, it also disables
  // that dialog and its Cancel button until it is answered.
  if (HWND progress = static_cast<HWND>(progress_dialog())) return progress;
  return static_cast<HWND>(call_state().hwndOwner);
}

void centre_dialog(HWND dialog) {
  RECT area{};
  HWND owner = static_cast<HWND>(call_state().hwndOwner);  // the client's window, not the progress dialog
  if (owner && IsWindow(owner) && IsWindowVisible(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  // The work area of the screen the owner is on: an owner partly off the
  // screen must not take the dialog's buttons with it.
  RECT work{};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &mi))
    work = mi.rcWork;
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT r{};
  GetWindowRect(dialog, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  // The work area comes last, so it wins over the owner's rectangle. Left and top are checked
  // after right and bottom, so a dialog larger than the bound keeps its upper left corner in view.
  // An owner from 0 to 400 and a dialog 600 wide give x -100, then -200, then 0.
  for (const RECT& bound : {area, work}) {
    if (x + w > bound.right) x = bound.right - w;
    if (y + h > bound.bottom) y = bound.bottom - h;
    if (x < bound.left) x = bound.left;
    if (y < bound.top) y = bound.top;
  }
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Questions& dialog_questions() {
  static DialogQuestions q;
  return q;
}

bool ask_file_name_dialog(u16view memberPath, u16string& newName) {
  std::vector<unsigned char> tmpl;
  if (!load_dialog_template(L"GetFNameDlg32", tmpl)) {
    last_error().system = GetLastError();
    return false;
  }
  FileNameCall call{u16string(memberPath), {}};
  const INT_PTR r = DialogBoxIndirectParamW(g_engineModule, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                            dialog_owner(), GetFileNameDlgProc, reinterpret_cast<LPARAM>(&call));
  // Anything but 1 counts as no name: Cancel, an empty field or a dialog that could not be
  // created.
  if (r != 1) return false;
  newName = call.name;
  return true;
}

}  // namespace ov

extern "C" {
// question_proc serves this entry and the next two alike; which question appears depends on the
// QuestionCall passed as the creation parameter, not on the entry.
OV_CALLBACK INT_PTR CALLBACK OverWriteMsgDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return ov::question_proc(d, m, w, l); }
OV_CALLBACK INT_PTR CALLBACK OWReadOnlyMsgDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return ov::question_proc(d, m, w, l); }
OV_CALLBACK INT_PTR CALLBACK MakeDirMsgDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return ov::question_proc(d, m, w, l); }
OV_CALLBACK INT_PTR CALLBACK GetFileNameDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return ov::file_name_proc(d, m, w, l); }
}

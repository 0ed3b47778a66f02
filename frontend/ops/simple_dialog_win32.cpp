#include "frontend/ops/simple_dialog.h"

#include "frontend/shell/dialog_templates.h"

namespace orvel {
namespace {

__attribute__((force_align_arg_pointer)) INT_PTR CALLBACK SimpleDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                                           LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG, so d is used only in the cases below.
  const auto* d = reinterpret_cast<const SimpleDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      d = reinterpret_cast<const SimpleDialog*>(lParam);
      if (d->init) d->init(dialog, d->data);
      return TRUE;
    case WM_COMMAND:
      // A null ok accepts at once; a false result falls through and leaves the dialog open.
      if (LOWORD(wParam) == IDOK && (!d->ok || d->ok(dialog, d->data))) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

INT_PTR RunSimpleDialog(HWND owner, const wchar_t* templateName, const SimpleDialog& d) {
  const INT_PTR r = ShowDialog(GetModuleHandleW(nullptr), templateName, owner, SimpleDialogProc,
                               reinterpret_cast<LPARAM>(&d));
  return r == 0 ? -1 : r;
}

}  // namespace orvel

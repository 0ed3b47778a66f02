// A modal dialog with OK and Cancel whose controls are filled from, and read
// back into, one record: `init` fills them, `ok` reads them (false keeps the
// dialog open).
#pragma once
#include <windows.h>

namespace orvel {

struct SimpleDialog {
  void (*init)(HWND dialog, void* data);
  bool (*ok)(HWND dialog, void* data);
  void* data;
};

// IDOK or IDCANCEL (-1 when the template is missing). The template (the
// current language's name) is shown in the dialog font.
INT_PTR RunSimpleDialog(HWND owner, const wchar_t* templateName, const SimpleDialog& d);

}  // namespace orvel

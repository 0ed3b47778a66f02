// Dialog templates read straight from a module's resources, as the system
// finds them: the frame's style, place and caption, and every control's id,
// class, place in dialog units, style and text.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ovtest {

struct TemplateControl {
  DWORD id = 0;
  std::wstring cls;   // "Button", "Edit", "Static", ... or the class name given
  std::wstring text;  // "#n" for an ordinal (an icon resource)
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogResource {
  bool found = false;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring caption;
  std::vector<TemplateControl> controls;
  const TemplateControl* Control(DWORD id) const;
};

// What a test expects of one control; kind is compared as (style & kindMask).
struct ExpectedControl {
  DWORD id;
  const wchar_t* cls;
  short x, y, cx, cy;  // cx 0: the place is set at run time, not checked
  DWORD kindMask, kind;
  const wchar_t* text;  // nullptr: set at run time, not checked
};
// Checks that d holds exactly these controls (gtest expectations).
void ExpectControls(const DialogResource& d, const std::vector<ExpectedControl>& expected);

// Reads both the classic and the extended template form; language 0 takes
// whichever copy the resource has.
DialogResource ReadDialogResource(HMODULE module, const wchar_t* name, WORD language = 0);

}  // namespace ovtest

// The result dialog as a window: its title, the width rule, the limit, no
// selection on focus, the layout after resizing, and pictures of the English
// and Japanese dialogs. Each test drives the dialog it opened itself, found
// through the dialog module (never by caption), from a thread timer that runs
// inside the dialog's own message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/drivers/driver_table.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/log_dialog.h"
#include "support/dialog_script.h"
#include "support/gui.h"

namespace orvel {
namespace {

// Steps run one per timer tick while the dialog is open; the dialog is closed
// after the last one (or when no dialog appeared within the tick budget).
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  // Counts ticks without a visible dialog and is not reset within a run; at 20 ms a tick, 200 of
  // them are about four seconds.
  int idleTicks = 0;
};
// A timer callback has no parameter for user data, so the running script is reached through this
// pointer. It is set only while RunScript is running.
Script* g_script = nullptr;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Script& s = *g_script;
  HWND dialog = CurrentLogDialog();
  if (!dialog || !IsWindowVisible(dialog)) {
    // The quit message ends the dialog's message loop, so a dialog that never shows cannot hang
    // the test run.
    if (++s.idleTicks > 200) PostQuitMessage(0);
    return;
  }
  if (s.next < s.steps.size()) {
    // The index moves on before the step runs, so a tick that arrives while the step handles
    // messages does not start the same step again.
    s.steps[s.next++](dialog);
    return;
  }
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Blocks until the dialog closes, so steps may capture the caller's locals by reference and the
// caller checks them afterwards. The result is the dialog's own.
INT_PTR RunScript(wchar_t code, const std::wstring& text, bool continued, size_t limit, Script& script) {
  g_script = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
  const INT_PTR r = ShowLogDialog(nullptr, code, text, continued, limit);
  // The timer goes first, because Tick dereferences g_script without a check.
  KillTimer(nullptr, timer);
  g_script = nullptr;
  return r;
}

// Four horizontal dialog units make one average character width, so mapping a width of 4 gives
// that width in pixels.
int CharWidth(HWND dialog) {
  RECT r{0, 0, 4, 0};
  MapDialogRect(dialog, &r);
  return r.right;
}
int UnitsY(HWND dialog, int y) {
  RECT r{0, y, 0, 0};
  MapDialogRect(dialog, &r);
  return r.top;
}
int UnitsX(HWND dialog, int x) {
  RECT r{x, 0, 0, 0};
  MapDialogRect(dialog, &r);
  return r.left;
}
int WindowWidth(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r.right - r.left;
}
// A RECT is passed as two points, turning screen coordinates into the dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
// Start and end come packed in the low and high word. Zero therefore means an empty selection at
// the very beginning; a caret at position 5 would give 0x00050005.
DWORD Selection(HWND dialog) { return static_cast<DWORD>(SendDlgItemMessageW(dialog, kLogTextId, EM_GETSEL, 0, 0)); }


std::wstring Listing(int lines, int longest) {
  std::wstring t;
  for (int i = 0; i < lines; ++i) t += L"line " + std::to_wstring(i) + L"\r\n";
  t += std::wstring(static_cast<size_t>(longest), L'w') + L"\r\n";
  return t;
}

class LogDialog : public ::testing::Test {
 protected:
  // The dialog font start-up prepares; the template takes it when shown.
  void SetUp() override { PrepareDialogFont(); }
  // Both the driver flag and the text set outlive a test, so they are reset even for tests that
  // did not change them.
  void TearDown() override {
    driverState().japaneseInterface = false;
    InstallEnglishTexts();
  }
};

TEST_F(LogDialog, WidthFollowsTheWidestLineWithinItsBounds) {
  for (int longest : {200, 1}) {
    Script s;
    int width = 0, cw = 0;
    // Measured while the window exists and compared after RunScript, when it is gone.
    s.steps = {[&](HWND d) {
      width = WindowWidth(d);
      cw = CharWidth(d);
    }};
    EXPECT_EQ(RunScript(L'l', Listing(3, longest), false, 65500, s), 1);
    ASSERT_GT(cw, 0);
    if (longest == 200)
      EXPECT_EQ(width, 100 * cw + 10);
    else
      EXPECT_EQ(width, 40 * cw + 10);
  }
  // A line of medium length: its own width plus 9 character widths.
  Script s;
  int width = 0, cw = 0, widest = 0;
  s.steps = {[&](HWND d) {
    width = WindowWidth(d);
    cw = CharWidth(d);
    HDC dc = GetDC(d);
    // A fresh DC holds the system font, so the edit's own font is selected before measuring and
    // the old one put back before release. The listing's line is made of w, but with a fixed-pitch
    // font 60 m's are equally wide.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendDlgItemMessageW(d, kLogTextId, WM_GETFONT, 0, 0)));
    SIZE size{};
    const std::wstring line(60, L'm');
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
    widest = size.cx;
    SelectObject(dc, old);
    ReleaseDC(d, dc);
  }};
  RunScript(L'x', Listing(2, 60), false, 65500, s);
  // These bounds make sure the width rule is not clamped: 91 + 9 would already reach the limit of
  // 100 character widths.
  ASSERT_GT(widest, 40 * cw);
  ASSERT_LT(widest, 91 * cw);
  EXPECT_EQ(width, widest + 9 * cw);
}

TEST_F(LogDialog, TitleLimitAndFixedPitchText) {
  Script s;
  std::wstring title, text;
  size_t limit = 0;
  LOGFONTW lf{};
  s.steps = {[&](HWND d) {
    wchar_t buf[128];
    GetWindowTextW(d, buf, 128);
    title = buf;
    limit = static_cast<size_t>(SendDlgItemMessageW(d, kLogTextId, EM_GETLIMITTEXT, 0, 0));
    std::wstring t(4096, L'\0');
    // The call returns the length without the terminator, so the resize drops the unused rest of
    // the buffer.
    t.resize(static_cast<size_t>(GetDlgItemTextW(d, kLogTextId, t.data(), 4096)));
    text = t;
    GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(d, kLogTextId, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  }};
  RunScript(L'x', L"Melted a.txt\r\n...", true, 2097152, s);
  EXPECT_EQ(title, L"Extracting report(Continued...)");
  EXPECT_EQ(limit, 2097152u);
  EXPECT_EQ(text, L"Melted a.txt\r\n...");
  // The low two bits hold the pitch and the upper ones the font family, which is masked off.
  EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
}

TEST_F(LogDialog, FocusOnTheTextSelectsNothing) {
  Script s;
  // Starting at 1 makes a step that never ran fail, instead of looking like an empty selection.
  DWORD atOpen = 1, afterTab = 1;
  HWND focusAtOpen = nullptr;
  s.steps = {[&](HWND d) {
               atOpen = Selection(d);
               focusAtOpen = GetFocus();
               // What the Tab key does: the dialog manager moves the focus and selects all.
               SendMessageW(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, kLogTextId)), TRUE);
             },
             [&](HWND d) { afterTab = Selection(d); }};
  RunScript(L'l', Listing(20, 30), false, 65500, s);
  EXPECT_EQ(atOpen, 0u);
  EXPECT_EQ(afterTab, 0u);
}

TEST_F(LogDialog, ResizingMovesTheTextButtonAndGrip) {
  Script s;
  RECT client{}, text{}, ok{}, grip{};
  std::wstring gripClass;
  LONG gripStyle = 0;
  int u5x = 0, u5y = 0, u10x = 0, u20x = 0, u21y = 0, u33y = 0;
  // The resize and the measuring are separate steps, so the dialog's message loop runs between
  // them.
  s.steps = {[&](HWND d) {
               RECT w;
               GetWindowRect(d, &w);
               SetWindowPos(d, nullptr, 0, 0, w.right - w.left + 120, w.bottom - w.top + 90,
                            SWP_NOMOVE | SWP_NOZORDER);
             },
             [&](HWND d) {
               GetClientRect(d, &client);
               text = ChildRect(d, kLogTextId);
               ok = ChildRect(d, IDOK);
               grip = ChildRect(d, kLogGripId);
               gripClass = ovtest::WindowClass(GetDlgItem(d, kLogGripId));
               gripStyle = GetWindowLongW(GetDlgItem(d, kLogGripId), GWL_STYLE);
               // Dialog units can only be converted while the dialog exists, so the expected
               // distances are taken here too.
               u5x = UnitsX(d, 5), u5y = UnitsY(d, 5), u10x = UnitsX(d, 10), u20x = UnitsX(d, 20);
               u21y = UnitsY(d, 21), u33y = UnitsY(d, 33);
               ovtest::KeepDialogPicture(d, L"log_dialog_resized_E");
             }};
  RunScript(L'u', Listing(12, 50), false, 65500, s);
  // Shows that units and pixels differ, so a layout that used raw units as pixels would fail
  // below. It also fails if the measuring step never ran.
  ASSERT_GT(u5x, 5);
  EXPECT_EQ(text.left, u5x);
  EXPECT_EQ(text.top, u5y);
  EXPECT_EQ(text.right - text.left, client.right - u10x);
  // Of the 33 units, 5 are the margin above the text and 28 lie below it, where the button's top
  // sits 21 units from the bottom edge.
  EXPECT_EQ(text.bottom - text.top, client.bottom - u33y);
  EXPECT_EQ(ok.top, client.bottom - u21y);
  // Twenty units are half the template's 40-unit button, which centres it.
  EXPECT_EQ(ok.left, client.right / 2 - u20x);
  // The grip is 17 pixels square and, unlike the text and button, is not scaled with the dialog
  // font.
  EXPECT_EQ(grip.left, client.right - 17);
  EXPECT_EQ(grip.top, client.bottom - 17);
  EXPECT_EQ(grip.right - grip.left, 17);
  EXPECT_EQ(gripClass, L"ScrollBar");
  EXPECT_TRUE(gripStyle & SBS_SIZEGRIP);
}

// English pictures run in the default dialog font, Japanese ones where the
// prefix has a Japanese font: one test each.
class LogDialogPictures : public LogDialog {
 protected:
  void Take(bool ja);
};

TEST_F(LogDialogPictures, InEnglish) { Take(false); }
TEST_F(LogDialogPictures, InJapanese) { Take(true); }

void LogDialogPictures::Take(bool ja) {
  const std::wstring english =
      L"Extracting from archive : C:\\data\\photos.lzh\r\n\r\nMelted   2024\\beach.jpg\r\n"
      L"Melted   2024\\harbour at dusk.jpg\r\nMelted   notes.txt\r\n";
  const std::wstring japanese =
      L"Extracting from archive : C:\\data\\\u5199\u771f.lzh\r\n\r\nMelted   \u6d77\u8fba.jpg\r\n"
      L"Melted   \u6e2f\u306e\u5915\u66ae\u308c.jpg\r\nMelted   \u30e1\u30e2.txt\r\n";
  {
    // Set before the dialog opens; the inherited TearDown puts both language settings back.
    driverState().japaneseInterface = ja;
    if (ja) InstallJapaneseTexts();
    Script s;
    // Without this flag, a dialog that never appeared would leave no picture and still pass.
    bool taken = false;
    s.steps = {[&](HWND d) {
      ovtest::KeepDialogPicture(d, ja ? L"log_dialog_J" : L"log_dialog_E");
      taken = true;
    }};
    RunScript(L'x', ja ? japanese : english, false, 65500, s);
    EXPECT_TRUE(taken) << ja;
  }
}

}  // namespace
}  // namespace orvel

// Helpers for tests that drive real windows.
//
// Rules for window tests: find and drive only this test's own windows (by
// process and thread, never by the foreground window or a caption alone);
// wait for window states, not fixed times; answer every box (MessageBoxCatcher)
// and keep pictures drawn from the window itself (SaveWindowPicture). Each
// test process runs on a display of its own (scripts/wine-run); tests whose
// name contains "Japanese" run in a prefix with a Japanese dialog font.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ovtest {

// Waits up to timeoutMs for a visible top-level window of process pid whose
// caption equals caption (any caption when empty). Returns null on time-out.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, DWORD timeoutMs);
std::wstring WindowText(HWND window);
std::wstring WindowClass(HWND window);

// Starts a program from the test's folder; the process handle and id come back.
bool StartProgram(const std::wstring& commandLine, PROCESS_INFORMATION* pi);

// Waits up to timeoutMs for a visible top-level window of thread threadId
// whose class (when not empty) and caption (when not empty) match; windows in
// *skip are passed over. Null on time-out.
HWND WaitForThreadWindow(DWORD threadId, const std::wstring& cls, const std::wstring& caption, DWORD timeoutMs,
                         const std::vector<HWND>* skip = nullptr);
// Waits until the thread of window w has handled what was sent to it and is
// back in its message loop (a dialog has finished its set-up). False when w
// is gone or the thread stays busy for timeoutMs.
bool WaitUntilIdle(HWND w, DWORD timeoutMs = 10000);
// Waits up to timeoutMs for w to be destroyed or hidden.
bool WaitUntilGone(HWND w, DWORD timeoutMs = 10000);

// Draws window w with its frame, caption and child controls into a 24-bit
// BMP file, from the window itself (WM_PRINT), so that nothing lying over it
// on the screen shows. Works from any thread of the process while w's thread
// handles messages, or on w's own thread. False when nothing was written.
bool SaveWindowPicture(HWND w, const std::wstring& file);
// PictureDir() + "\\" + name + ".bmp", drawn by SaveWindowPicture.
bool KeepWindowPicture(HWND w, const std::wstring& name);

// A kept picture's pixels (COLORREF, top row first) for tests that check what was drawn.
struct WindowPixels {
  int width = 0, height = 0;
  POINT clientOrigin{};  // the client area's place in the picture
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int Count(const RECT& r, COLORREF c) const;
};
// As KeepWindowPicture, with the pixels; empty when nothing was drawn.
WindowPixels KeepWindowPixels(HWND w, const std::wstring& name);
// The client area alone with its children, drawn the same way (clientOrigin 0, 0).
WindowPixels KeepClientPixels(HWND w, const std::wstring& name);

}  // namespace ovtest

namespace ovtest {

// Runs a program to its end and returns its exit code (-1 when it could not
// start); what it wrote to its standard output comes back in *out.
int RunAndCapture(const std::wstring& commandLine, std::string* out, DWORD timeoutMs = 30000);

// The folder beside the test program where window pictures are kept.
std::wstring PictureDir();
// Keeps a picture of the window of this process that covers exactly r (drawn
// by SaveWindowPicture); only where there is none, of the screen.
void SaveScreenPicture(const RECT& r, const std::wstring& file);
// A dialog drawn into a bitmap of its own with its buttons, check boxes and
// group boxes painted from their state (never copied from the screen),
// kept as NAME.bmp in PictureDir().
void KeepDialogPicture(HWND window, const std::wstring& name);

// Answers the message boxes and dialogs that this thread shows while it lives:
// each is recorded and closed with its default button (or what `pick` chooses).
class MessageBoxCatcher {
 public:
  MessageBoxCatcher();
  ~MessageBoxCatcher();
  struct Box {
    std::wstring caption;
    std::wstring text;
  };
  std::vector<Box> boxes;
  // Called while a box is open, before it is closed (for example to re-enter the engine).
  void (*whileOpen)(void* context) = nullptr;
  // Chooses the answer while the box is open (it may set the box's controls
  // first): the command id to send, or 0 for the default button.
  int (*pick)(HWND box, const Box& seen, void* context) = nullptr;
  void* context = nullptr;
};

}  // namespace ovtest

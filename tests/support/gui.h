// Helpers for tests that drive real windows.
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

}  // namespace ovtest

namespace ovtest {

// Runs a program to its end and returns its exit code (-1 when it could not
// start); what it wrote to its standard output comes back in *out.
int RunAndCapture(const std::wstring& commandLine, std::string* out, DWORD timeoutMs = 30000);

// Answers the message boxes that this thread shows while it lives: each is
// recorded and closed with its default button (or what `pick` chooses).
// The folder beside the test program where window pictures are kept.
std::wstring PictureDir();
// Copies a rectangle of the screen into a 24-bit BMP file.
void SaveScreenPicture(const RECT& r, const std::wstring& file);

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

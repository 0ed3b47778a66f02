// Picture plug-in for the tests: a 64 x 48 picture of four coloured quarters,
// a short timer, and one line per call appended to the file named by
// OV_PICTURE_PLUGIN_LOG, so that a test reads back what was called and when.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// BmpInit2 sets the timer under this id, and BmpTimer and BmpEnd must use the same one to stop it.
constexpr UINT_PTR kTimerId = 77;
constexpr int kTimerTicks = 3;
// BmpInit hands out the address of this rectangle, so it has to outlive the call. Left and top are
// 0, which lets Draw take half of right and bottom as the size of a quarter: 32 x 24.
RECT g_picture{0, 0, 64, 48};
// Set by BmpInit3 and read by Draw; until then the picture is drawn at 0, 0.
POINT g_place{0, 0};
int g_ticks = 0;

// The file is opened and closed for every line, so a test can read the log while the plug-in is
// still loaded.
void Log(const char* format, ...) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("OV_PICTURE_PLUGIN_LOG", path, MAX_PATH);
  // The call returns 0 for a missing variable and the needed size for a value that does not fit;
  // in both cases there is no usable path and nothing is logged.
  if (n == 0 || n >= MAX_PATH) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

// Logs whether there is a window, not its handle, which would differ from run to run.
const char* Who(HWND window) { return window ? "dialog" : "0"; }

void Fill(HDC dc, int x, int y, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Red, green / blue, yellow.
void Draw(HDC dc) {
  const int w = g_picture.right / 2, h = g_picture.bottom / 2;
  Fill(dc, g_place.x, g_place.y, w, h, RGB(255, 0, 0));
  Fill(dc, g_place.x + w, g_place.y, w, h, RGB(0, 255, 0));
  Fill(dc, g_place.x, g_place.y + h, w, h, RGB(0, 0, 255));
  Fill(dc, g_place.x + w, g_place.y + h, w, h, RGB(255, 255, 0));
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(self, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\');
    Log("attach %s", name ? name + 1 : path);
  }
  if (reason == DLL_PROCESS_DETACH) Log("detach");
  return TRUE;
}

__declspec(dllexport) RECT* WINAPI BmpInit(HWND window, UINT message, WPARAM, LPARAM) {
  Log("BmpInit %s %u", Who(window), message);
  return &g_picture;
}

__declspec(dllexport) LRESULT WINAPI BmpInit2(HWND window, UINT message, WPARAM, LPARAM) {
  Log("BmpInit2 %s %u", Who(window), message);
  g_ticks = 0;
  // Without a callback the ticks reach the window as WM_TIMER messages.
  if (window) SetTimer(window, kTimerId, 30, nullptr);
  return 0;
}

__declspec(dllexport) LRESULT WINAPI BmpInit3(int x, int y, int width, int height) {
  Log("BmpInit3 %d %d %d %d", x, y, width, height);
  g_place = POINT{x, y};
  return 0;
}

__declspec(dllexport) LRESULT WINAPI BmpPaint(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Log("BmpPaint");
  // With WM_PRINTCLIENT the caller's device context comes in wParam. Otherwise BeginPaint is
  // needed, as it also marks the area as painted; without that WM_PAINT would keep coming.
  if (message == WM_PRINTCLIENT) {
    Draw(reinterpret_cast<HDC>(wParam));
  } else {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    Draw(dc);
    EndPaint(window, &ps);
  }
  return 0;
}

__declspec(dllexport) LRESULT WINAPI BmpTimer(HWND window, UINT, WPARAM, LPARAM) {
  Log("BmpTimer");
  // The third tick stops the timer, which keeps the number of BmpTimer lines small.
  if (++g_ticks >= kTimerTicks) KillTimer(window, kTimerId);
  return 0;
}

__declspec(dllexport) LRESULT WINAPI BmpEnd(HWND window, UINT message, WPARAM, LPARAM) {
  Log("BmpEnd %s %u", Who(window), message);
  // The dialog may close before the third tick, so the timer is stopped here as well.
  if (window) KillTimer(window, kTimerId);
  return 0;
}

__declspec(dllexport) HICON WINAPI BmpIcon() {
  Log("BmpIcon");
  // LoadIconW gives a shared icon that must not be destroyed; a copy can be.
  return CopyIcon(LoadIconW(nullptr, IDI_WARNING));
}

}  // extern "C"

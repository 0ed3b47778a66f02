// Scoped owners of the program's system objects (handles, registry keys,
// find handles, mapped views, global memory, image lists, DCs with the
// selected object put back, GDI objects), and the per-window record kept in
// GWLP_USERDATA by the program's own control classes.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace orvel {

// Owner of one object; Traits names the empty value, what counts as valid
// and how to close. Converts to the raw object for the system calls.
template <typename Traits>
class UniqueObject {
 public:
  using Type = typename Traits::Type;

  UniqueObject() = default;
  explicit UniqueObject(Type object) : object_(object) {}
  ~UniqueObject() { reset(); }
  UniqueObject(UniqueObject&& other) noexcept : object_(other.release()) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;

  Type get() const { return object_; }
  operator Type() const { return object_; }
  explicit operator bool() const { return Traits::valid(object_); }
  // Gives the object up unclosed (to the system or to a record that closes it).
  Type release() { return std::exchange(object_, Traits::none()); }
  void reset(Type object = Traits::none()) {
    if (Traits::valid(object_)) Traits::close(object_);
    object_ = object;
  }
  // For calls that return the object through a pointer; closes the held one first.
  Type* put() {
    reset();
    return &object_;
  }

 private:
  Type object_ = Traits::none();
};

// Closed with `Close` when not null.
template <typename T, auto Close>
struct NullEmptyTraits {
  using Type = T;
  static Type none() { return nullptr; }
  static bool valid(Type o) { return o != nullptr; }
  static void close(Type o) { Close(o); }
};

// Files, mappings, processes: CreateFile fails with INVALID_HANDLE_VALUE,
// the others with null; neither is ever closed.
struct HandleTraits {
  using Type = HANDLE;
  static Type none() { return nullptr; }
  static bool valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Type h) { CloseHandle(h); }
};
using UniqueHandle = UniqueObject<HandleTraits>;

struct FindHandleTraits {
  using Type = HANDLE;
  static Type none() { return INVALID_HANDLE_VALUE; }
  static bool valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Type h) { FindClose(h); }
};
using UniqueFindHandle = UniqueObject<FindHandleTraits>;

inline void CloseKey(HKEY key) { RegCloseKey(key); }
using UniqueHKey = UniqueObject<NullEmptyTraits<HKEY, CloseKey>>;

// Opens a key for `access`; empty when it cannot be opened.
inline UniqueHKey OpenKey(HKEY root, const wchar_t* path, REGSAM access) {
  UniqueHKey key;
  if (RegOpenKeyExW(root, path, 0, access, key.put()) != ERROR_SUCCESS) key.release();
  return key;
}

inline void UnmapView(void* view) { UnmapViewOfFile(view); }
using UniqueView = UniqueObject<NullEmptyTraits<void*, UnmapView>>;

inline void FreeGlobal(HGLOBAL memory) { GlobalFree(memory); }
using UniqueGlobal = UniqueObject<NullEmptyTraits<HGLOBAL, FreeGlobal>>;

inline void DestroyImageList(HIMAGELIST list) { ImageList_Destroy(list); }
using UniqueImageList = UniqueObject<NullEmptyTraits<HIMAGELIST, DestroyImageList>>;

// An owned GDI object (brush, pen, bitmap, font), deleted at the end.
template <typename T>
void DeleteGdiObject(T object) {
  DeleteObject(object);
}
template <typename T>
using GdiObject = UniqueObject<NullEmptyTraits<T, DeleteGdiObject<T>>>;

// BeginPaint / EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window) { dc_ = BeginPaint(window, &ps_); }
  ~PaintDc() { EndPaint(window_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }
  const RECT& area() const { return ps_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// GetDC / ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  operator HDC() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// CreateCompatibleDC / DeleteDC.
class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// SelectObject, restored at the end of the scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The record of one window of an own class: made on WM_NCCREATE, deleted on
// WM_NCDESTROY.
template <typename T>
T* WindowRecord(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
template <typename T>
void AttachWindowRecord(HWND window) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new T()));
}
template <typename T>
void DeleteWindowRecord(HWND window) {
  delete WindowRecord<T>(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// 32-bit callers may hand window procedures a 4-byte aligned stack.
#define OV_WINDOW_PROC extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK

}  // namespace orvel

// Scoped owners of the engine's system objects: handles, registry keys, find
// handles, mapped views, window DCs with the selected object put back, and
// GDI objects. Each closes what it holds when its scope ends, so neither an
// early return nor a fatal exit leaves one open.
#pragma once
#include <windows.h>

#include <utility>

namespace ov {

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
  // Gives the object up unclosed (to a caller that closes it and checks the result).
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

// Files and mappings: CreateFile fails with INVALID_HANDLE_VALUE,
// CreateFileMapping with null; neither is ever closed.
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

inline void close_key(HKEY key) { RegCloseKey(key); }
using UniqueHKey = UniqueObject<NullEmptyTraits<HKEY, close_key>>;

// Opens a key for `access`; empty when it cannot be opened.
inline UniqueHKey open_key(HKEY root, const wchar_t* path, REGSAM access) {
  UniqueHKey key;
  if (RegOpenKeyExW(root, path, 0, access, key.put()) != ERROR_SUCCESS) key.release();
  return key;
}
// Opens or creates a key for `access`; empty when that fails.
inline UniqueHKey create_key(HKEY root, const wchar_t* path, REGSAM access) {
  UniqueHKey key;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, key.put(), nullptr) != ERROR_SUCCESS) key.release();
  return key;
}

inline void unmap_view(void* view) { UnmapViewOfFile(view); }
using UniqueView = UniqueObject<NullEmptyTraits<void*, unmap_view>>;

template <typename T>
void delete_gdi_object(T object) {
  DeleteObject(object);
}
template <typename T>
using GdiObject = UniqueObject<NullEmptyTraits<T, delete_gdi_object<T>>>;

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

// SelectObject, put back at the end of the scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace ov

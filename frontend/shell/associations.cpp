#include "frontend/shell/associations.h"

#include <windows.h>

#include <vector>

#include "frontend/base/win_handles.h"

namespace orvel {
namespace {

bool KeyExists(const std::wstring& path) {
  if (path.empty() || path.size() > kMaxAssociationKeyPath) return false;
  return static_cast<bool>(OpenKey(HKEY_CLASSES_ROOT, path.c_str(), KEY_QUERY_VALUE));
}

// The default value of a key as text; empty when missing or not text.
std::wstring DefaultValue(const std::wstring& path) {
  if (path.empty() || path.size() > kMaxAssociationKeyPath) return std::wstring();
  UniqueHKey key = OpenKey(HKEY_CLASSES_ROOT, path.c_str(), KEY_QUERY_VALUE);
  if (!key) return std::wstring();
  std::vector<wchar_t> buffer(kMaxAssociationKeyPath + 1, 0);
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  size_t chars = bytes / sizeof(wchar_t);
  size_t length = 0;
  while (length < chars && buffer[length]) ++length;
  return std::wstring(buffer.data(), length);
}

}  // namespace

std::wstring FileTypeOfExtension(const std::wstring& extension) { return DefaultValue(extension); }

std::wstring DefaultVerbOfType(const std::wstring& fileType) {
  std::wstring type = fileType;
  // A "shell" default may name another type instead of a verb; a few hops
  // are followed, so that a loop of types ends.
  for (int hop = 0; hop < 8 && !type.empty(); ++hop) {
    std::wstring verb = DefaultValue(type + L"\\shell");
    if (verb.empty() || KeyExists(type + L"\\shell\\" + verb) || !KeyExists(verb + L"\\shell")) return verb;
    type = verb;
  }
  return std::wstring();
}

bool TypeHasVerb(const std::wstring& fileType, const std::wstring& verb) {
  if (fileType.empty() || verb.empty()) return false;
  return KeyExists(fileType + L"\\shell\\" + verb);
}

bool UnknownTypeHasOpen() { return KeyExists(L"Unknown\\shell\\open"); }

}  // namespace orvel

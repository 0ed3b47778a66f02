#include "engine/command/messages_win32.h"

#include <string>
#include <vector>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"
#include "engine/base/win_handles_win32.h"

namespace ov {
namespace {

// The library's own module, for its string-table resources.
HMODULE g_messagesModule = nullptr;

std::wstring string_key_path(uint16_t langid) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring path = L"Software\\DodavudaDur\\OVLZH32\\String\\";
  // Writes the id as four upper-case hex digits with leading zeros, so 0x0411 ends the path with
  // 0411.
  for (int shift = 12; shift >= 0; shift -= 4) path += kHex[(langid >> shift) & 0xF];
  return path;
}

// A string value of an open key, cut to the longest override; "" when the
// value is missing, empty or not a string.
u16string registry_text(HKEY key, uint32_t number) {
  if (!key) return {};
  const std::wstring name = std::to_wstring(number);
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes < sizeof(wchar_t)) return {};
  // The first query gave only the size. The extra zero unit makes room for a terminator, which a
  // registry string need not have. If the value has outgrown the buffer by the second query, that
  // query fails and the result is "".
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
      ERROR_SUCCESS)
    return {};
  size_t units = got / sizeof(wchar_t);
  if (units > buffer.size()) units = buffer.size();
  size_t length = 0;
  while (length < units && length < kMaxOverrideChars && buffer[length]) ++length;
  return u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

// The entry of the library's string table for a message in one language.
u16string resource_text(uint16_t langid, uint32_t number) {
  // String resources are stored in blocks of 16, numbered from 1. Message 9001 is in block 9001 /
  // 16 + 1 = 563, at entry 9001 % 16 = 9. Resource ids have 16 bits, so larger block numbers are
  // turned away.
  if (!g_messagesModule || number / 16 + 1 > 0xFFFF) return {};
  HRSRC info = FindResourceExW(g_messagesModule, reinterpret_cast<LPCWSTR>(RT_STRING),
                               MAKEINTRESOURCEW(number / 16 + 1), langid);
  if (!info) return {};
  HGLOBAL data = LoadResource(g_messagesModule, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  DWORD size = SizeofResource(g_messagesModule, info);
  if (!bytes || size == 0) return {};
  return string_table_entry({static_cast<const uint8_t*>(bytes), size}, number % 16);
}

// Override texts of one language: the current user's key, then the local
// machine's when that gave nothing, then the string resources. Each key is
// opened once per language.
class OverrideSource {
 public:
  ~OverrideSource() { close(); }

  u16string find(uint16_t langid, uint32_t number) {
    if (!opened_ || langid != langid_) open(langid);
    u16string text = registry_text(user_, number);
    if (text.empty()) {
      if (!machineOpened_) {
        machineOpened_ = true;
        machine_ = open_key(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_QUERY_VALUE);
      }
      text = registry_text(machine_, number);
    }
    if (text.empty()) text = resource_text(langid, number);
    return text;
  }

 private:
  void open(uint16_t langid) {
    close();
    langid_ = langid;
    opened_ = true;
    path_ = string_key_path(langid);
    user_ = open_key(HKEY_CURRENT_USER, path_.c_str(), KEY_QUERY_VALUE);
  }
  void close() {
    user_.reset();
    machine_.reset();
    opened_ = machineOpened_ = false;
  }

  std::wstring path_;
  uint16_t langid_ = 0;
  bool opened_ = false;
  bool machineOpened_ = false;
  UniqueHKey user_;
  UniqueHKey machine_;
};

// The source ends with this call, so its registry keys are closed on return and on an exception
// alike. A failure while loading is reported as false, the same answer as a refusal.
bool select(uint16_t langid) {
  try {
    OverrideSource source;
    return select_language(langid, GetUserDefaultLangID(),
                           [&source](uint16_t lang, uint32_t number) { return source.find(lang, number); });
  } catch (...) {
    return false;
  }
}

}  // namespace

void messages_process_attach(HMODULE self) {
  g_messagesModule = self;
  install_win32_report_hooks();
  try {
    OverrideSource source;
    load_texts_for_user(GetUserDefaultLangID(),
                        [&source](uint16_t lang, uint32_t number) { return source.find(lang, number); });
  } catch (...) {
    // The built-in texts stay in place.
  }
}

// Overrides are dropped and the report hooks emptied, after which ReportMessageBox returns without
// showing a box.
void messages_process_detach() {
  reset_messages();
  install_report_hooks({nullptr, nullptr});
  g_messagesModule = nullptr;
}

}  // namespace ov

OV_ENTRY BOOL OVAPI SetLangueSpecified(WORD langid) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(langid) ? TRUE : FALSE;
  });
}
// Does the same as the export before it; the Japanese and English exports below also come in two
// names with one behaviour.
OV_ENTRY BOOL OVAPI OvLzhSetLangueSpecified(WORD langid) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(langid) ? TRUE : FALSE;
  });
}
// Passes a fixed id that resolve_language takes as it stands, so the user's default language has
// no influence here.
OV_ENTRY BOOL OVAPI SetLangueJapanese() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(ov::kLangJapanese) ? TRUE : FALSE;
  });
}
OV_ENTRY BOOL OVAPI OvLzhSetLangueJapanese() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(ov::kLangJapanese) ? TRUE : FALSE;
  });
}
OV_ENTRY BOOL OVAPI SetLangueEnglish() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(ov::kLangEnglish) ? TRUE : FALSE;
  });
}
OV_ENTRY BOOL OVAPI OvLzhSetLangueEnglish() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::select(ov::kLangEnglish) ? TRUE : FALSE;
  });
}

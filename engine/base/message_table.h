// Every text the engine shows or writes, by message number: built-in Japanese
// and English texts, and the text in use for the current language (a built-in
// or an override loaded from the registry or the library's string resources).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/base/text.h"

namespace ov {

// One row of the built-in table. The table is in number order and ends with a
// row whose number is kMessageTableEnd.
struct MessageText {
  uint32_t number;
  const char16_t* japanese;
  const char16_t* english;
};
inline constexpr uint32_t kMessageTableEnd = 0xFFFFFFFF;

// Longest override text taken from the registry or a string resource.
inline constexpr size_t kMaxOverrideChars = 511;

// Language ids the engine knows by name.
inline constexpr uint16_t kLangJapanese = 0x0411;
inline constexpr uint16_t kLangEnglish = 0x0409;
inline constexpr int kNoLanguage = -1;

// Message numbers used by name.
enum MessageNumber : uint32_t {
  MSG_WARNING_TITLE = 2001,  // "OVLZH32 Warning report"
  MSG_ERROR_TITLE = 2002,    // "OVLZH32 Error report"
};

// The built-in rows, end row included.
std::span<const MessageText> message_table();

// The current text of a message (never null; unknown numbers give "").
const char16_t* msg(uint32_t number);
// The cell where the current text of a message is published: read through it
// at the moment of use. Stable for the life of the process.
const char16_t* const* msg_cell(uint32_t number);
// The message of engine error e (message number e - 0x5CDC); "" when unknown.
const char16_t* error_text(uint32_t e);
// Whether the system error number is shown with error e.
bool error_has_system_number(uint32_t e);

// Low-level text control. Built-ins of one language for every record that has
// no override; an override text (empty texts are ignored, longer ones cut to
// kMaxOverrideChars) for one record; dropping every override.
void set_language_builtins(bool japanese);
void set_override(uint32_t number, u16view text);
void clear_overrides();
// Whether the record's current text is an override.
bool message_overridden(uint32_t number);

// Where SetString looks for replacement texts of one language: the registry,
// then the string resources. Returns "" when there is none.
using OverrideLookup = std::function<u16string(uint16_t langid, uint32_t number)>;

struct LanguageChoice {
  uint16_t langid;  // the language whose overrides are looked up
  bool japanese;    // which built-ins apply
};
// 0x0411 and 0x0409 stand for themselves; any other id means the user's
// default language, with Japanese built-ins when its primary language is Japanese.
LanguageChoice resolve_language(uint16_t requested, uint16_t userDefault);

// Loads the current text of every message for a language: an override when
// the lookup gives one, otherwise the built-in text.
void SetString(uint16_t requested, uint16_t userDefault, const OverrideLookup& lookup);

// Back to the load-time state: no overrides, no current language.
void reset_messages();
// The load-time choice: reset, then the texts of Japanese when the user's
// primary language is Japanese, otherwise of English. The current language
// stays unset, so the first language export always reloads.
void load_texts_for_user(uint16_t userDefault, const OverrideLookup& lookup);
// The language chosen last through select_language, or kNoLanguage.
int current_language();

// One entry of a string-table resource block (16 counted UTF-16 strings,
// little-endian). Untrusted bytes: a block too short for the entry gives "".
// The text is cut to kMaxOverrideChars.
u16string string_table_entry(std::span<const uint8_t> block, unsigned index);

// The language exports: clears the last error; refused (false, nothing
// changed) while a command runs or an archive handle is open; reloads the
// texts when id differs from the current language.
bool select_language(uint16_t id, uint16_t userDefault, const OverrideLookup& lookup);

}  // namespace ov

// The switch letters as data: the letter set of every switch family and the
// table of switches with their value grammar and effect on EngineOptions.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/base/engine_options.h"

namespace ov {

// A switch family: the set the next letter of an argument is read from.
// After 'j' the parser stays in J until a further 'j'; the families JS, JT,
// JY and G cover only the one letter that follows their entry letter.
enum class SwitchFamily : uint8_t { Top, J, JS, JT, JY, G };

struct LetterSet {
  SwitchFamily family;
  const char16_t* prefix;  // letters naming the family in the invalid-switch line
  const char* letters;     // accepted letters, lower case
};

enum class ValueKind : uint8_t {
  Flag,       // a digit up to max, '+' (1) or '-' (0); a bigger digit is eaten as no value
  Method,     // 'a' or a flag value (-jm)
  Number,     // optional sign, decimal digits, optional K (times 1000)
  Character,  // the next character above 32
  Text,       // the rest of the argument up to a control character, at most 512 kept
  WorkDir,    // '0', '1', or text (-w)
  Family,     // no value: the next letter comes from the family `enters`
};

inline constexpr int kNoFlag = -1;
inline constexpr size_t kSwitchTextMax = 512;

struct SwitchValue {
  int flag = kNoFlag;       // Flag, Method, WorkDir
  bool autoMethod = false;  // Method: 'a'
  char16_t sign = 0;        // Number: '+', '-' or 0
  bool hasDigits = false;   // Number
  uint64_t magnitude = 0;   // Number, saturated at 64 bits, K applied
  char16_t ch = 0;          // Character; 0 = no value
  bool hasText = false;     // Text, WorkDir
  u16view text;             // at most kSwitchTextMax characters
};

// What an effect may change: the options, and for 'j' the family that the
// following letters of this argument are read from.
struct SwitchState {
  EngineOptions& opt;
  SwitchFamily base;
};

struct SwitchRow {
  SwitchFamily family;
  char letter;  // lower case
  ValueKind kind;
  int8_t max;           // largest digit of a flag value
  SwitchFamily enters;  // for ValueKind::Family
  void (*apply)(SwitchState& st, const SwitchValue& v);
};

const LetterSet& letter_set(SwitchFamily family);
// Whether a folded (lower-case) character belongs to the family's set.
bool in_letter_set(SwitchFamily family, char16_t folded);
// The switch of that letter, or null for a letter of the set without effect.
const SwitchRow* find_switch(SwitchFamily family, char16_t folded);

// The thread priority and CPU-yield factor for a -jtp priority argument.
struct PriorityChoice {
  int priority;
  int yieldFactor;
};
PriorityChoice jtp_priority(int64_t p);

}  // namespace ov

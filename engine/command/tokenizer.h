// The command-line tokenizer and the use-registry pre-scan that runs on its
// tokens before any switch is parsed.
#pragma once
#include <vector>

#include "engine/base/text.h"

namespace ov {

// Splits a command line into arguments. Characters 1..32 separate them; a
// double quote toggles quoting and is dropped (no escape character, so ""
// inside a token vanishes and a lone "" is an empty argument); inside quotes
// a control character below 32 still ends the argument. The line ends at its
// first NUL.
std::vector<u16string> setarg(u16view line);

// The '-+' / '/+' pre-scan: an argument whose second character is '+' sets
// the use-registry flag for third character '0' or '-' and clears it for '1'
// or '+'; any other third character leaves it. The last such argument wins.
// Returns the flag given its value before the scan.
bool prescan_use_registry(const std::vector<u16string>& tokens, bool current);

}  // namespace ov

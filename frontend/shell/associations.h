// Read-only lookups of the file associations under HKEY_CLASSES_ROOT, used to
// decide how a member is opened.
#pragma once
#include <string>

namespace orvel {

// Longest key path used for these lookups, in characters.
inline constexpr size_t kMaxAssociationKeyPath = 127;

// The file type of an extension given with its dot (".txt"): the default value
// of the extension's key; empty when there is none.
std::wstring FileTypeOfExtension(const std::wstring& extension);
// The default verb of a file type: the default value of its "shell" subkey,
// followed when that names another file type; empty when there is none.
std::wstring DefaultVerbOfType(const std::wstring& fileType);
// Whether the type's "shell" subkey has a subkey named verb.
bool TypeHasVerb(const std::wstring& fileType, const std::wstring& verb);
// Whether "Unknown\shell" has the subkey "open".
bool UnknownTypeHasOpen();

}  // namespace orvel

// The main window's title for the archive shown.
#pragma once
#include <string>
#include <string_view>

namespace orvel {

// "Orvel - No File" for an empty path; otherwise the normalised path with '/'
// separators as "Orvel - <name> on <folder/> [<format>]", or
// "Orvel - <name> [<format>]" when the path has no folder part.
std::u16string WindowTitle(std::u16string_view archivePath, std::u16string_view formatName);

// The path with "." and ".." components resolved and '\' turned into '/'.
std::u16string NormalizeTitlePath(std::u16string_view path);

}  // namespace orvel

// The user's locale for the member lines: CompareString for sorting and the
// thousands separator of the number text.
#pragma once

namespace orvel {

void InstallLocaleTextServices();

}  // namespace orvel

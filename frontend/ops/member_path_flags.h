// Flags of one member path, shared by the listing and extraction.
#pragma once
#include <cstdint>

namespace orvel {

inline constexpr int32_t kPathInvalid = 0x01;   // fails the member path check
inline constexpr int32_t kPathAbsolute = 0x02;  // starts at a root or drive

}  // namespace orvel

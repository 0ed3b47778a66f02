// Text rules of extraction: the validity of a target directory, the name of
// the directory made after the archive, and the tests of member paths before
// and during extraction. No system calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ops/member_path_flags.h"

namespace orvel {

// MakeArcNameDir bits.
inline constexpr int32_t kArcDirIfNew = 0x01;
inline constexpr int32_t kArcDirPlural = 0x02;
inline constexpr int32_t kArcDirSimpleTree = 0x04;
inline constexpr int32_t kArcDirCreate = 0x10;

// InvalidPathCheck bits: ".." first is invalid; ".." anywhere is invalid.
inline constexpr int32_t kDotDotFirstInvalid = 0x01;
inline constexpr int32_t kDotDotInvalid = 0x04;

// The target normalised ("." dropped, ".." resolved, cut at a control
// character); false when it is invalid. A drive or UNC prefix is kept.
bool NormalizeTargetDirectory(const std::wstring& dir, int32_t invalidPathCheck, std::wstring* out);

// MemberList path flags (kPathInvalid, kPathAbsolute).
int32_t MemberPathFlags(const std::wstring& memberPath, int32_t invalidPathCheck);
// The members do not all lie below one top-level directory.
bool MultipleTopLevels(const std::vector<std::wstring>& memberPaths);
// The question before extraction is due.
bool InvalidPathWarningDue(int32_t pathFlags, int32_t invalidPathCheck, bool targetIsRoot);
bool IsRootDirectory(const std::wstring& dir);

// The archive's file name without its last extension; a blank or control
// character before that dot turns the dot into '_' and ends the name there.
std::wstring ArchiveDirectoryName(const std::wstring& archivePath);
bool ArchiveDirectoryWanted(int32_t flags, bool multiTopLevel, size_t namesExtracted);
bool ArchiveDirectoryNumbered(int32_t flags, bool archiveIsNew);

// A member's stored path as the member check sees it: '/' separators, a
// drive or UNC prefix removed (and, when assumed relative, the leading
// separator); "null.bin" when nothing is left.
struct CheckedPath {
  std::wstring path;
  bool absolute = false;  // it had a drive, a UNC prefix or a leading separator
};
CheckedPath StripMemberPrefix(const std::wstring& stored, bool assumeRelative);
// A relative path without the parts that could leave the target: "..", "..."
// and components holding ':' are dropped, "." removed.
std::wstring ChangedMemberPath(const std::wstring& path);

}  // namespace orvel

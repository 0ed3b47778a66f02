// The member check during extraction: a callback the library calls for every
// member it is about to write, which strips drive and UNC prefixes, asks
// about absolute and invalid paths ("OrvelAPDlg", "OrvelBPDlg") and writes
// back an output name below the target directory. Also the rename callback
// that hands a library the new name of one member.
#pragma once
#include <windows.h>

#include <string>

#include "frontend/ops/command_line.h"

namespace orvel {

// Dialog controls.
inline constexpr int kApRelativeId = 201;
inline constexpr int kApInvalidId = 202;
inline constexpr int kApAbsoluteId = 203;
inline constexpr int kApTextId = 204;
inline constexpr int kBpChangeId = 211;
inline constexpr int kBpSkipId = 212;
inline constexpr int kBpChangeAllId = 213;
inline constexpr int kBpSkipAllId = 214;
inline constexpr int kBpTextId = 215;

// The answers of one run.
struct MemberCheckAnswers {
  bool assumeRelative = false;
  bool skipAll = false;
  bool changeAll = false;
  bool treatInvalid = false;
  bool decided = false;  // the absolute-path question was answered
};

struct MemberCheckRun {
  HWND owner = nullptr;
  bool wide = true;     // the record's layout
  std::wstring target;  // with a trailing separator
  int32_t invalidPathCheck = 1;
  MemberCheckAnswers answers{};
  // Change: the new name for one member (the save dialog; replaceable in tests).
  bool (*askNewName)(HWND owner, const std::wstring& suggested, std::wstring* chosen) = nullptr;
};
MemberCheckRun& memberCheckRun();

// The callback itself (the common interface's member record, wide or narrow).
BOOL WINAPI CheckMemberPath(void* record);

// Registers CheckMemberPath for an extraction whose library does not check
// paths itself; clears it when it ends.
class MemberCheckScope {
 public:
  MemberCheckScope(const OperationRequest& r, HWND owner);
  ~MemberCheckScope();
  MemberCheckScope(const MemberCheckScope&) = delete;
  MemberCheckScope& operator=(const MemberCheckScope&) = delete;

 private:
  bool active_ = false;
};

// Registers a callback that renames `oldPath` to `newPath` for a run of n.
class RenameScope {
 public:
  RenameScope(const ArchiverDriver& d, const std::wstring& oldPath, const std::wstring& newPath);
  ~RenameScope();
  bool active() const { return active_; }
  RenameScope(const RenameScope&) = delete;
  RenameScope& operator=(const RenameScope&) = delete;

 private:
  bool active_ = false;
};

}  // namespace orvel

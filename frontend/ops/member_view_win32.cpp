/*
 * Collects the bytes of a viewed member after the library call and turns them into the outcome's
 * text. When the driver offers neither memory extraction nor a print command, NewScratchFolder has
 * to run before the call, so that FinishMemberView can read the extracted file back from that
 * folder and delete both. In the other cases the bytes are already in the outcome.
 */
#include "frontend/ops/member_view.h"

#include "frontend/drivers/library_binding.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/member_text.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/work_directory.h"

namespace orvel {

namespace {

// "docs/a.txt" is looked for as "a.txt", straight in the target folder.
std::wstring LastPart(const std::wstring& member) {
  const size_t slash = member.find_last_of(L"/\\");
  return slash == std::wstring::npos ? member : member.substr(slash + 1);
}

// At most `limit` bytes of the file; false when it cannot be read.
bool ReadFileBytes(const std::wstring& path, size_t limit, std::string* bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) != 0;
  if (ok) {
    const size_t want = static_cast<unsigned long long>(size.QuadPart) < limit ? static_cast<size_t>(size.QuadPart) : limit;
    bytes->assign(want, '\0');
    DWORD got = 0;
    // An empty file counts as read; a short read does not.
    ok = want == 0 || (ReadFile(f, bytes->data(), static_cast<DWORD>(want), &got, nullptr) && got == want);
  }
  CloseHandle(f);
  return ok;
}

}  // namespace

bool ViewReadsBackFromFile(const ArchiverDriver& d) { return !d.hasExtractMem && !d.hasPrintCommand; }

bool NewScratchFolder(const std::wstring& workDir, const std::wstring& archivePath, std::wstring* folder) {
  std::wstring scratch;
  if (!ScratchDirectory(workDir, archivePath, &scratch)) return false;
  for (unsigned n = 0; n < 0x1000; ++n) {
    wchar_t name[16];
    wsprintfW(name, L"OVV%03x", n);
    if (CreateDirectoryW((scratch + name).c_str(), nullptr)) {
      *folder = scratch + name + L'\\';
      return true;
    }
    // A taken name leads to the next one, from OVV000 to OVVfff; another error ends the search.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

void FinishMemberView(const OperationRequest& r, bool readBackFromFile, OperationOutcome* o) {
  const bool succeeded = o->result >= 0 && o->result < 0x8000;
  if (readBackFromFile) {
    std::string bytes;
    const bool read = !r.members.empty() &&
                      ReadFileBytes(r.targetDirectory + LastPart(r.members.front()), OutputBufferChars(), &bytes);
    // The folder goes after the read but before the test of success, so that a failed extraction
    // is cleaned up too. The trailing separator is cut off for the call.
    DeleteTree(r.targetDirectory.substr(0, r.targetDirectory.size() - 1));
    if (!succeeded || !read) return;
    o->memberBytes = std::move(bytes);
  } else if (r.active->hasExtractMem) {
    // Memory extraction has to return exactly 0; the other ways accept results up to 0x7FFF.
    if (o->result != 0) return;
  } else if (!succeeded || o->memberBytes.empty()) {
    // Printed through the wide entry the text comes as the library wrote it.
    return;
  }
  o->output = DecodeMemberText(o->memberBytes, SystemCodePageConverter());
}

}  // namespace orvel

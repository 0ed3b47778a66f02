// The files of a rewritten archive and the operations on them: preparing
// (saved stamps, the replace check), the new archive's file, the copies of
// kept bytes, and the commit that puts the new archive in the old one's place
// (rename or copy back) and restores the stamps. The driver's opening essay
// says which states the archive passes on disk.
//
// Every operation returns 0 or the error it raised through FatalError.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/base/text.h"
#include "engine/format/lzh_header.h"
#include "engine/ops/archive_copy.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

struct TempName {
  u16string path;
  bool made = false;  // a unique name whose file the engine made
};

struct SavedArchiveData {
  bool haveTimes = false;
  FILETIME creation{};
  std::vector<uint8_t> security;  // owner, group and access-control data
};

// What finishing the new archive found.
struct FinishedArchive {
  uint64_t size = 0;
  bool empty = false;  // no member: only the bytes around the members
};

// Owns the files while the command runs; when a fatal error unwinds through
// it, it closes them and deletes what is incomplete.
class ArchiveRewrite {
 public:
  explicit ArchiveRewrite(u16view archive) : archivePath_(archive) {}
  ArchiveRewrite(const ArchiveRewrite&) = delete;
  ArchiveRewrite& operator=(const ArchiveRewrite&) = delete;
  ~ArchiveRewrite();

  // Saves the old archive's creation time and security data and refuses an
  // archive that someone holds open against its replacement. A missing
  // archive is new: an error unless the command may create it.
  uint32_t prepare(bool mayCreate);
  bool is_new() const { return newArchive_; }
  // The old archive, read in place while the new one is written; closed here.
  void adopt_old(FileObject* old) { old_ = old; }
  // Opens the new archive: the archive's own name when it is new, else a
  // temporary file in workDir (the archive's folder when empty, the current
  // folder when neither works).
  uint32_t open_output(u16view workDir);
  FileObject* output() const { return out_; }
  u16view output_path() const { return newArchive_ ? u16view(archivePath_) : u16view(temp_.path); }

  // The bytes in front of the first member.
  uint32_t copy_prefix(uint64_t count);
  // A member copied unchanged.
  void keep_member(const LzhHeader& h, uint64_t headerPos);
  // The end mark and (with copyTrailing) the bytes after the old end mark.
  uint32_t finish(const ArchiveFrame& frame, bool copyTrailing, FinishedArchive& done);
  // Without changes the new archive is dropped and the old one never
  // touched; otherwise the new archive takes its place (an emptied archive
  // is deleted), and its stamps and security data are restored.
  uint32_t commit(bool changed, const FinishedArchive& done);

 private:
  enum class Phase { Working, CopyBack, Done };

  uint32_t discard();
  uint32_t place(const FinishedArchive& done);
  uint32_t copy_back(const FinishedArchive& done);
  uint32_t restore_stamps();
  void close_old();
  void forget_output();
  // Makes the output an ordinary file that outlives its handle: at once,
  // or (later) as the last step of closing it, when it is complete.
  bool keep_output();
  void keep_output_on_close();

  u16string archivePath_;
  SavedArchiveData saved_;
  TempName temp_;             // the new archive while it is written
  TempName copy_;             // the copy-back's file on the archive's drive
  bool tempOnDisk_ = false;   // the temporary archive exists and is ours
  bool newArchive_ = false;   // the output is the archive path itself
  bool outPending_ = false;   // the output goes when its handle closes
  bool copyPending_ = false;  // the copy goes when its handle closes
  bool copyOnDisk_ = false;   // the copy-back's file exists and is incomplete
  FileObject* old_ = nullptr;
  FileObject* out_ = nullptr;     // the new archive (the copy-back's source)
  FileObject* target_ = nullptr;  // the copy-back's file
  Phase phase_ = Phase::Working;
};

}  // namespace ov

#include "engine/ops/archive_rewrite_win32.h"

#include "engine/base/system_hooks.h"
#include "engine/base/win_handles_win32.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/file_seek_source_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

constexpr const char* kArcStampRoutine = "set_arcstamp";
constexpr u16view kTempPrefix = u"LHTM";
constexpr u16view kFixedBackupName = u"LHTMP)1(.LZH";
constexpr u16view kFixedTempName = u"LHTMP)2(.LZH";
constexpr size_t kMaxSecurityBytes = 1024;

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

// The path as the user sees it in reports: system separators.
u16string shown(u16view path) { return from_system(system_path(path)); }

// The directory part including its separator ("" when there is none).
u16string dir_of(u16view path) {
  size_t i = path.size();
  while (i > 0 && !is_sep(path[i - 1]) && path[i - 1] != u':') --i;
  return u16string(path.substr(0, i));
}

u16string name_of(u16view path) { return u16string(path.substr(dir_of(path).size())); }

char16_t drive_letter(u16view path) {
  if (path.size() >= 2 && path[1] == u':') return system_hooks().upper(path[0]);
  return 0;
}

bool same_drive(u16view a, u16view b) {
  const char16_t da = drive_letter(a);
  return da != 0 && da == drive_letter(b);
}

// Deletes a file without touching the recorded last error.
void delete_quietly(u16view path) {
  if (path.empty()) return;
  const LastError saved = last_error();
  MyDeleteFileW(path);
  last_error() = saved;
}

uint32_t fail(uint32_t e, u16view file, const char* routine) {
  FatalError(e, shown(file), routine);
  return e;
}

// ---------------------------------------------------------------------------
// Temporary names

// A unique name in `dir` from the system's name service, which creates the
// file; the fixed name when the service fails.
TempName unique_name(u16view dir, u16view fixedName) {
  TempName t;
  u16string name;
  if (!dir.empty() && MyGetTempFileNameW(dir, kTempPrefix, 0, name)) {
    t.path = name;
    t.made = true;
  } else {
    t.path = u16string(dir) + u16string(fixedName);
  }
  return t;
}

// A new file of the engine's own, marked for deletion while it is open
// (where the system can): until it is kept, a killed engine leaves nothing.
FileObject* open_new_file(u16view path, bool& pending) {
  pending = false;
  return FileOpenSub(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, &pending);
}

// A temporary file under a unique name in `dir`, made the way the name
// service makes its names but created in the same step as it is marked;
// the fixed name when no unique name can be had. t receives the name last
// tried.
FileObject* create_temp_file(u16view dir, u16view fixedName, TempName& t, bool& pending) {
  t = TempName{u16string(dir) + u16string(fixedName), false};
  if (dir.empty()) return nullptr;
  UINT unique = GetTickCount() & 0xFFFF;
  int denied = 0;
  for (int tries = 0; tries < 0x10000; ++tries, unique = (unique + 1) & 0xFFFF) {
    if (unique == 0) continue;
    u16string name;
    if (!MyGetTempFileNameW(dir, kTempPrefix, unique, name)) break;
    t = TempName{name, true};
    if (FileObject* f = open_new_file(name, pending)) return f;
    const uint32_t e = last_error().system;
    // A name in use, or one whose file is still being deleted.
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
    if (e != ERROR_ACCESS_DENIED || ++denied > 8) return nullptr;
  }
  t = TempName{u16string(dir) + u16string(fixedName), false};
  return open_new_file(t.path, pending);
}

// Puts `from` in place of `to` in one step, so that `to` always names
// either file. Without that service the old file steps aside for the
// moment of the swap and comes back when the swap fails.
bool replace_file(u16view from, u16view to) {
  if (engine_settings().bHasMoveFileEx)
    return MyMoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const TempName aside = unique_name(dir_of(to), kFixedBackupName);
  if (aside.made) delete_quietly(aside.path);
  if (!MyMoveFileW(to, aside.path)) return false;
  if (!MyMoveFileW(from, to)) {
    const LastError saved = last_error();
    MyMoveFileW(aside.path, to);
    last_error() = saved;
    return false;
  }
  delete_quietly(aside.path);
  return true;
}

// Whether the archive can be replaced at the end: nobody holds it open
// against deletion.
bool replaceable(u16view path) {
  UniqueHandle h(CreateFileW(system_path(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) {
    record_system_error();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Time stamps and security data of the archive

void read_security(u16view path, SavedArchiveData& saved) {
  if (!engine_settings().bHasFileSecurity) return;
  saved.security.assign(kMaxSecurityBytes, 0);
  DWORD needed = 0;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (!GetFileSecurityW(system_path(path).c_str(), what, saved.security.data(), kMaxSecurityBytes, &needed))
    saved.security.clear();
}

void restore_security(u16view path, SavedArchiveData& saved) {
  if (saved.security.empty()) return;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  SetFileSecurityW(system_path(path).c_str(), what, saved.security.data());
}

uint64_t ft64(const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; }
FILETIME to_ft(uint64_t v) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(v);
  f.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return f;
}

// Whether the volume of path keeps FAT time stamps (2-second write times).
bool fat_volume(u16view path) {
  u16string fs;
  const u16string root = volume_root(path);
  if (root.empty() || !MyGetVolumeInformationW(root, nullptr, nullptr, nullptr, nullptr, &fs)) return false;
  return fs.size() >= 3 && (fs[0] | 0x20) == u'f' && (fs[1] | 0x20) == u'a' && (fs[2] | 0x20) == u't';
}

// A write time as the archive's file system keeps it: FAT rounds up to
// whole even seconds (as the member headers do).
uint64_t write_time_for_volume(uint64_t ft, bool fat) {
  if (!fat) return ft;
  constexpr uint64_t kTwoSeconds = 2 * kFileTimePerSecond;
  const uint64_t rest = ft % kTwoSeconds;
  return rest ? ft + (kTwoSeconds - rest) : ft;
}

// A creation time as FAT keeps it: 10 ms steps.
uint64_t creation_time_for_volume(uint64_t ft, bool fat) {
  constexpr uint64_t kTenMs = 100000;
  return fat ? ft - ft % kTenMs : ft;
}

// The archive time stamp rule: only with -t, the archive's last-write time
// becomes the newest member time stamp.
void set_arcstamp_handle(HANDLE h, u16view path) {
  if (!call_state().opt.bArcTimeNewest) return;
  const uint64_t newest = newest_member_time();
  if (newest == 0) return;  // no member carried a time stamp
  FILETIME local;
  const FILETIME utc = to_ft(newest);
  if (!FileTimeToLocalFileTime(&utc, &local)) {
    last_error().system = SYS_INVALID_DATA;
    fail(ERR_INVALID_TIME, path, kArcStampRoutine);
    return;
  }
  const FILETIME ft = to_ft(write_time_for_volume(newest, fat_volume(path)));
  if (!MySetFileTime(h, nullptr, nullptr, &ft)) fail(ERR_SET_TIME, path, kArcStampRoutine);
}

void set_arcstamp_file(FileObject* f, u16view path) {
  if (!call_state().opt.bArcTimeNewest) return;
  const uint64_t newest = newest_member_time();
  if (newest == 0) return;
  const FILETIME ft = to_ft(write_time_for_volume(newest, fat_volume(path)));
  if (!FileSetTime(f, nullptr, nullptr, &ft)) fail(ERR_SET_TIME, path, kArcStampRoutine);
}

// Largest archive the volume's file system can hold (0: no limit).
uint64_t file_size_limit(u16view path) {
  u16string fs;
  const u16string root = volume_root(path);
  if (root.empty() || !MyGetVolumeInformationW(root, nullptr, nullptr, nullptr, nullptr, &fs)) return 0;
  auto is = [&](u16view name) {
    if (fs.size() != name.size()) return false;
    for (size_t i = 0; i < fs.size(); ++i)
      if (system_hooks().upper(fs[i]) != name[i]) return false;
    return true;
  };
  const EngineSettings& s = engine_settings();
  if (is(u"FAT")) return 1ull << 31;
  if (is(u"FAT32")) return s.platform == PlatformClass::NT4 && s.bNewPlatform ? 1ull << 32 : 1ull << 31;
  return 0;
}

uint64_t existing_size(u16view path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &d)) return 0;
  return (uint64_t{d.nFileSizeHigh} << 32) | d.nFileSizeLow;
}


}  // namespace

ArchiveRewrite::~ArchiveRewrite() {
  if (phase_ == Phase::Done) return;
  const LastError saved = last_error();
  // A complete temporary archive whose copy-back failed stays (the
  // messages say so); everything incomplete goes. The old archive was
  // never touched, except by a copy-back that had to overwrite it.
  if (phase_ == Phase::CopyBack && out_ && outPending_ && MySetDeletePending(out_->handle, false)) outPending_ = false;
  const bool keepTemp = phase_ == Phase::CopyBack;
  if (old_) FileClose(old_);
  if (out_) FileClose(out_);
  if (target_) FileClose(target_);
  old_ = out_ = target_ = nullptr;
  if (tempOnDisk_ && !keepTemp && !outPending_) delete_quietly(output_path());
  if (copyOnDisk_ && !copyPending_) delete_quietly(copy_.path);
  last_error() = saved;
}

bool ArchiveRewrite::keep_output() {
  if (outPending_ && !MySetDeletePending(out_->handle, false)) return false;
  outPending_ = false;
  out_->deletePending = false;
  return true;
}

void ArchiveRewrite::keep_output_on_close() {
  if (!outPending_) return;
  out_->keepOnClose = true;
  outPending_ = false;
}

void ArchiveRewrite::close_old() {
  if (old_) FileClose(old_);
  old_ = nullptr;
}

// The output is closed and gone (or goes with its handle).
void ArchiveRewrite::forget_output() {
  if (!outPending_) delete_quietly(output_path());
  tempOnDisk_ = false;
  phase_ = Phase::Done;
}

uint32_t ArchiveRewrite::prepare(bool mayCreate) {
  FileObject* probe = FileOpenRead(archivePath_);
  if (!probe) {
    newArchive_ = true;
    return mayCreate ? 0 : fail(ERR_CANT_OPEN_ARCHIVE, archivePath_, "execute_cmd (MyCreateFile:read)");
  }
  saved_.haveTimes = FileGetTime(probe, &saved_.creation, nullptr, nullptr);
  if (!FileClose(probe)) return fail(ERR_CLOSE, archivePath_, "execute_cmd (MyCloseFileHandle)");
  read_security(archivePath_, saved_);
  // The old archive stays at its name until the new one replaces it; an
  // archive that someone holds open against that is refused now.
  if (!replaceable(archivePath_)) return fail(ERR_CANT_OPEN_ARCHIVE, archivePath_, "execute_cmd (MoveFile)");
  return 0;
}

uint32_t ArchiveRewrite::open_output(u16view workDir) {
  if (newArchive_) {
    out_ = open_new_file(archivePath_, outPending_);
    if (!out_) return fail(ERR_CANT_OPEN_ARCHIVE, archivePath_, "execute_cmd (MyCreateFile:write)");
    tempOnDisk_ = true;
    return 0;
  }
  u16string tdir(workDir);
  for (auto& ch : tdir)
    if (ch == u'\\') ch = u'/';
  if (!tdir.empty() && !is_sep(tdir.back())) tdir += u'/';
  if (tdir.empty()) tdir = dir_of(archivePath_);
  out_ = create_temp_file(tdir, kFixedTempName, temp_, outPending_);
  if (!out_) {
    u16string here;
    MyGetCurrentDirectoryW(here);
    if (!here.empty() && !is_sep(here.back())) here += u'/';
    temp_ = TempName{here + name_of(temp_.path), false};
    out_ = open_new_file(temp_.path, outPending_);
    if (!out_) return fail(ERR_TEMP_FILE, temp_.path, "execute_cmd (MyCreateFile:write)");
  }
  tempOnDisk_ = true;
  return 0;
}

uint32_t ArchiveRewrite::copy_prefix(uint64_t count) {
  if (count == 0) return 0;
  if (FileSeek(old_, 0, SeekStart) == kSeekFailed) return fail(ERR_SET_POINTER, archivePath_, "execute_cmd (filecopy)");
  if (uint32_t e = copy_byte_range(old_, out_, count)) return fail(e, archivePath_, "execute_cmd (filecopy)");
  return 0;
}

void ArchiveRewrite::keep_member(const LzhHeader& h, uint64_t headerPos) { copylzh(old_, out_, h, headerPos); }

uint32_t ArchiveRewrite::finish(const ArchiveFrame& frame, bool copyTrailing, FinishedArchive& done) {
  FileSeekSink sink(out_);
  if (!write_end_mark(sink)) return fail(ERR_WRITE, out_->path, "execute_cmd (end mark)");
  const uint64_t trailing = copyTrailing && old_ ? frame.trailing() : 0;
  if (trailing) {
    if (FileSeek(old_, static_cast<int64_t>(frame.endMarkPos + 1), SeekStart) == kSeekFailed)
      return fail(ERR_SET_POINTER, archivePath_, "execute_cmd (filecopy)");
    if (uint32_t e = copy_byte_range(old_, out_, trailing)) return fail(e, archivePath_, "execute_cmd (filecopy)");
  }
  done.size = FileSize(out_);
  done.empty = done.size <= frame.prefix + trailing + 1;
  return 0;
}

uint32_t ArchiveRewrite::discard() {
  // Nothing changed: the old archive was never touched.
  FileObject* out = out_;
  out_ = nullptr;
  if (!FileClose(out)) return fail(ERR_CLOSE, output_path(), "execute_cmd (MyCloseFileHandle)");
  close_old();
  forget_output();
  return 0;
}

uint32_t ArchiveRewrite::commit(bool changed, const FinishedArchive& done) {
  if (!changed) return discard();
  close_old();
  if (!FileFlush(out_)) return fail(ERR_WRITE, output_path(), "execute_cmd (MyCloseFileHandle)");
  if (done.empty && !newArchive_) {
    // An archive whose last member was removed disappears; one that cannot
    // be deleted is replaced by the empty archive instead.
    const LastError saved = last_error();
    if (MyDeleteFileW(archivePath_)) {
      FileObject* out = out_;
      out_ = nullptr;
      FileClose(out);
      forget_output();
      return 0;
    }
    last_error() = saved;
  }
  if (!done.empty) set_arcstamp_file(out_, output_path());
  if (!newArchive_) progress_phase(false);
  if (uint32_t e = place(done)) return e;
  phase_ = Phase::Done;
  if (done.empty) {
    // A new archive that ended empty is not kept.
    if (newArchive_) delete_quietly(archivePath_);
    return 0;
  }
  return restore_stamps();
}

uint32_t ArchiveRewrite::place(const FinishedArchive& done) {
  if (newArchive_ || same_drive(temp_.path, archivePath_)) {
    keep_output_on_close();
    FileObject* out = out_;
    out_ = nullptr;
    if (!FileClose(out)) return fail(ERR_CLOSE, output_path(), "execute_cmd (MyCloseFileHandle)");
    if (newArchive_ || replace_file(temp_.path, archivePath_)) {
      tempOnDisk_ = false;
      return 0;
    }
  }
  return copy_back(done);
}

// Copy back to the archive's drive: into a second temporary file beside the
// archive, which then replaces it. Only when there is no room for both does
// the copy overwrite the old archive, and the temporary archive is kept
// until the copy is complete.
uint32_t ArchiveRewrite::copy_back(const FinishedArchive& done) {
  phase_ = Phase::CopyBack;
  const uint64_t newSize = done.size;
  const uint64_t limit = file_size_limit(archivePath_);
  if (limit && newSize >= limit) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (CheckFileSize)");
  uint64_t freeBytes = 0;
  if (!CheckDiskSpace(archivePath_, freeBytes) || freeBytes + existing_size(archivePath_) < newSize)
    return fail(ERR_WRITE_BACK_SPACE, temp_.path, "execute_cmd (Free space check)");
  const bool beside = freeBytes >= newSize;
  if (!out_) {
    out_ = FileOpenRead(temp_.path);
    if (!out_) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (MyCreateFile:write tmp)");
  }
  if (beside) {
    target_ = create_temp_file(dir_of(archivePath_), kFixedBackupName, copy_, copyPending_);
  } else {
    if (!keep_output()) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (MyCreateFile:write tmp)");
    copy_ = TempName{archivePath_, false};
    target_ = FileOpenSub(archivePath_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  }
  if (!target_) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (MyCreateFile:write tmp)");
  copyOnDisk_ = true;
  if (FileSeek(out_, 0, SeekStart) == kSeekFailed || copy_byte_range(out_, target_, newSize))
    return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (filecopy)");
  if (!FileFlush(target_)) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (filecopy)");
  if (!done.empty) set_arcstamp_file(target_, copy_.path);
  if (copyPending_) {
    target_->keepOnClose = true;
    copyPending_ = false;
  }
  FileObject* target = target_;
  target_ = nullptr;
  if (!FileClose(target)) return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (MyCloseFileHandle:tmp)");
  if (beside && !replace_file(copy_.path, archivePath_))
    return fail(ERR_COPY_TEMP, temp_.path, "execute_cmd (MoveFile)");
  copyOnDisk_ = false;
  FileObject* out = out_;
  out_ = nullptr;
  FileClose(out);
  if (!outPending_) delete_quietly(temp_.path);
  tempOnDisk_ = false;
  return 0;
}

// Time stamps and security data of the archive.
uint32_t ArchiveRewrite::restore_stamps() {
  if (newArchive_ && !call_state().opt.bArcTimeNewest) return 0;
  const u16view archive = archivePath_;
  UniqueHandle h(MyCreateFileW(archive, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL));
  if (!h) return fail(ERR_COPY_TEMP, archive, "execute_cmd (MyCreateFile:set time)");
  if (!newArchive_ && saved_.haveTimes) {
    const FILETIME created = to_ft(creation_time_for_volume(ft64(saved_.creation), fat_volume(archive)));
    if (!MySetFileTime(h, &created, nullptr, nullptr))
      return fail(ERR_SET_TIME, archive, "execute_cmd (MySetFileTime:set time)");
  }
  set_arcstamp_handle(h, archive);
  if (!MyCloseHandle(h.release())) return fail(ERR_COPY_TEMP, archive, "execute_cmd (MyCloseFileHandle:set time)");
  restore_security(archive, saved_);
  return 0;
}

}  // namespace ov

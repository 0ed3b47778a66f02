#include "engine/ops/pack_win32.h"

#include <vector>

#include "engine/ops/member_callback.h"
#include "engine/base/tagged_alloc.h"
#include "engine/codec/encoder.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"
#include "engine/format/header_write.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/output_path_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

uint64_t ft64(const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; }

// The archive being written, as the header writer sees it.
class ArchiveSink final : public SeekableSink {
 public:
  explicit ArchiveSink(FileObject* f) : f_(f) {}
  bool write(const uint8_t* src, size_t n) override { return FileWrite(f_, src, n); }
  bool tell(uint64_t& pos) override {
    pos = FileTell(f_);
    return pos != kSeekFailed;
  }
  bool seek(uint64_t pos) override { return FileSeek(f_, static_cast<int64_t>(pos), SeekStart) != kSeekFailed; }

 private:
  FileObject* f_;
};

// Cuts the archive back to `pos`: a shorter later attempt must leave
// nothing of an earlier one behind.
bool cut_archive(FileObject* f, uint64_t pos) {
  // Buffered bytes have to reach the file before the cut; written later, they could land beyond
  // the new end.
  if (!FileFlush(f)) return false;
  if (FileSeek(f, static_cast<int64_t>(pos), SeekStart) == kSeekFailed) return false;
  if (!FileIsMapped(f)) {
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(pos);
    if (!SetFilePointerEx(f->handle, li, nullptr, FILE_BEGIN) || !SetEndOfFile(f->handle)) {
      last_error().system = GetLastError();
      return false;
    }
  }
  // A mapped file is not shortened on disk here; only its recorded size changes. The recorded size
  // must follow the cut in both cases, because freeze_fb compares FileSize with the member's end.
  f->fileSize = pos;
  return true;
}

constexpr uint32_t kMsgSlidingDictionary = 2124;  // "Make %dK bytes Sliding Dictionary"
constexpr uint32_t kMsgAccessProhibited = 2116;   // "[%s]\r\nFile accessing is prohibited.\r\nSkip this File."
constexpr uint32_t kMsgInvalidPathSkip = 3104;    // " : invalid path."

// A warning box owned by the client's window (the caller checked that boxes are allowed).
void warning_box(u16view text) {
  const CallState& cs = call_state();
  if (cs.opt.bBeep) MessageBeep(MB_ICONEXCLAMATION);
  // MessageBoxW needs a terminated string, which a view does not guarantee, hence the copy.
  const u16string t(text);
  MessageBoxW(static_cast<HWND>(cs.hwndOwner), reinterpret_cast<LPCWSTR>(t.c_str()),
              reinterpret_cast<LPCWSTR>(msg(MSG_WARNING_TITLE)), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// The first "%s" or "%d" of a message text replaced.
u16string fill_one(u16view pattern, u16view value) {
  u16string out(pattern);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == u'%' && (out[i + 1] == u's' || out[i + 1] == u'd')) {
      // Stops after one replacement, so a "%s" inside the inserted value, such as a file name,
      // stays as it is.
      out.replace(i, 2, value);
      break;
    }
  }
  return out;
}

// Connects the encoder to one member of freeze_fb. The pointers are borrowed from locals and
// arguments there and must be set before encode_member runs.
struct FileHost final : EncodeHost {
  FileObject* src = nullptr;
  FileObject* out = nullptr;
  ArchiveSink* sink = nullptr;
  LzhHeader* h = nullptr;
  std::vector<uint8_t>* image = nullptr;
  DWORD lastReport = GetTickCount();
  // The match finder may get less than it asks for: the encoder then works
  // with a smaller dictionary instead of ending the command.
  void* allocate(size_t size, const char* tag) override { return ov_try_alloc(size ? size : 1, tag); }
  void release(void* p) override { mfree(p); }
  void dictionary_reduced(unsigned kib) override {
    if (call_state().opt.bMessageBox) warning_box(fill_one(msg(kMsgSlidingDictionary), ascii_to_u16(std::to_string(kib))));
  }
  bool progress(uint64_t done, uint64_t total) override {
    const DWORD now = GetTickCount();
    // Limits reports to about 30 a second. The unsigned subtraction stays right when the tick
    // count wraps to 0. A quickly packed member may get no report here, which is why freeze_fb
    // sends a final one.
    if (now - lastReport > 33) {
      progress_update(1, total, done);
      lastReport = GetTickCount();
    }
    return true;
  }
  uint32_t begin_data(int method) override {
    char id[6];
    method_id_of(method, id);
    // The method goes into the header before it is written, so the header in front of the data
    // names what the encoder chose, not the provisional value from freeze_fb. The id takes 5
    // characters and a terminator.
    set_method(*h, id);
    return WriteHeaderImage(*sink, *h, *image);
  }
  bool rewind() override {
    if (FileSeek(src, 0, SeekStart) == kSeekFailed) return false;
    // Goes back to the start of the member's header, not just of its data, so both parts of the
    // abandoned attempt disappear. qwHeaderPos must already be known at this point.
    return cut_archive(out, h->qwHeaderPos);
  }
};

u16view file_part(u16view p) {
  // The colon counts as a separator too, so "C:a.txt" gives "a.txt".
  const size_t k = p.find_last_of(u"/\\:");
  return k == u16view::npos ? p : p.substr(k + 1);
}

void log_line(u16view text) {
  LogWriter& log = call_state().log;
  if (!log.active()) return;
  u16string s(text);
  s += log.line_end();
  log.write(s);
}

u16string percent3(int v) {
  u16string d = ascii_to_u16(std::to_string(v));
  while (d.size() < 3) d.insert(d.begin(), u' ');
  return d;
}

}  // namespace

// Maps a Windows error code to the engine's own. Codes not listed are reported as prohibited
// access, like 5, 32 and 33.
uint32_t share_error_of(uint32_t e) {
  switch (e) {
    case 2: case 3: case 18: return ERR_LISTED_NOT_FOUND;
    case 4: case 36: return ERR_CANT_OPEN;
    case 5: case 32: case 33: return ERR_ACCESS_PROHIBITED;
    case 8: case 14: return ERR_MEMORY_OVERFLOW;
    case 15: case 20: case 21: case 26: case 31: return ERR_NO_DEVICE;
    case 19: return ERR_READ_ONLY;
    case 29: return ERR_WRITE;
    case 30: return ERR_READ;
    case 38: return ERR_UNKNOWN_EOF;
    case 39: return ERR_DISK_FULL;
    case 1235: return ERR_USER_SKIP;
    default: return ERR_ACCESS_PROHIBITED;
  }
}

// Returns 1 when the source can be packed and 0 when it is to be left out. A missing file is only
// logged; a file that exists but cannot be opened goes to FatalError unless bSkipShareError is
// set. Directories pass without being opened.
int ShareCheck(u16view path) {
  const std::wstring sp = system_path(path);
  const DWORD attr = GetFileAttributesW(sp.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    ReportLogLine(ERR_LISTED_NOT_FOUND, path, "ShareCheck", GetLastError());
    return 0;
  }
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return 1;
  HANDLE h = CreateFileW(sp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The first open fails while another program has the file open for writing. Sharing write access
  // as well lets such a file through, although its content may then change during packing.
  if (h == INVALID_HANDLE_VALUE)
    h = CreateFileW(sp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved at once, because the message box and log calls below may overwrite the thread's last
    // error.
    const DWORD sys = GetLastError();
    if (call_state().opt.bSkipShareError) {
      if (call_state().opt.bMessageBox) warning_box(fill_one(msg(kMsgAccessProhibited), shown_path(path)));
      log_line(u16string(u"Skipped  ") + u16string(file_part(path)) + u"  : Disabled file access.");
      return 0;
    }
    last_error().system = sys;
    FatalError(share_error_of(sys), shown_path(path), "ShareCheck");
    return 0;
  }
  if (!CloseHandle(h)) {
    last_error().system = GetLastError();
    FatalError(ERR_CLOSE, shown_path(path), "ShareCheck");
  }
  return 1;
}

// Returns 1 when the member was written, and 0 when it was skipped or failed. out must stand where
// the new member is to begin.
int freeze_fb(FileObject* out, u16view sourcePathIn, u16view storedNameIn, const PackPermissions& perm) {
  // The source is looked up as the file system spells it; a path the
  // strict form refuses (or one too long to be named whole) is not read.
  NormalisedDestination norm;
  if (!normalise_destination(sourcePathIn, u16view(), path_check_state().nBadPathLevel, norm) || norm.cut) {
    log_line(u16string(u"Skipped  ") + pad_name_25(file_part(sourcePathIn)) + msg(kMsgInvalidPathSkip));
    return 0;
  }
  u16string source = norm.path;
  if (MemberCallbackHook hook = member_callback_state().hook) {
    // The hook sees a header holding only the stored name. It can refuse the member by returning
    // false or by leaving source empty.
    LzhHeader probe;
    probe.wszPath = storedNameIn;
    if (!hook(kMemberEventUpdate, probe, source) || source.empty()) return 0;
  }
  // This view points into source, so it is taken only after the hook has finished with the string,
  // and source must not change from here on.
  const u16view sourcePath = source;
  if (!ShareCheck(sourcePath)) return 0;
  const EngineOptions& opt = call_state().opt;
  const std::wstring sp = system_path(sourcePath);
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  if (!GetFileAttributesExW(sp.c_str(), GetFileExInfoStandard, &fa)) {
    last_error().system = GetLastError();
    FatalError(ERR_FILE_INFO, shown_path(sourcePath), "freeze");
    return 0;
  }
  uint32_t attr = fa.dwFileAttributes == 0xFFFF ? 0 : fa.dwFileAttributes;
  const bool isDir = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isDir && !perm.bMakeDirEntries) return 0;
  // Mode 0 keeps the read-only, directory and archive bits and drops hidden and system, so 0x27
  // becomes 0x21.
  if (opt.nAttrMode == 0) attr &= 0x31;
  attr &= 0xFF;

  u16string stored(storedNameIn);
  for (auto& ch : stored)
    if (ch == u'\\') ch = u'/';
  if (isDir && (stored.empty() || stored.back() != u'/')) stored += u'/';

  LzhHeader h;
  h.sLevel = static_cast<int16_t>(opt.nHeaderLevel);
  h.wszPath = stored;
  {
    const size_t slash = isDir ? stored.size() : stored.rfind(u'/');
    // The directory length includes the separator: "docs/readme.txt" gives 5, "readme.txt" gives
    // 0, and for the directory "docs/" it is the whole path, 5.
    h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : (isDir ? stored.size() : slash + 1));
  }
  h.dwAttribute = attr;
  h.ftCreate = ft64(fa.ftCreationTime);
  h.ftWrite = ft64(fa.ftLastWriteTime);
  h.ftAccess = ft64(fa.ftLastAccessTime);
  h.qwOriginalSize = isDir ? 0 : (uint64_t{fa.nFileSizeHigh} << 32) | fa.nFileSizeLow;
  h.wOsId = kOsIdMsDos;
  // For a file this is provisional: begin_data replaces it with the encoder's choice, and the
  // result of encode_member has the last word.
  set_method(h, isDir ? "-lhd-" : "-lh5-");
  note_member_time(h.ftWrite);

  const HeaderWriteOptions hw = header_write_options(engine_settings().systemCodePage);
  std::vector<uint8_t> image(kHeaderImageCapacity);
  // Built before anything is written, so a header that cannot be made leaves the archive as it
  // was.
  if (uint32_t e = MakeHeaderImage(h, hw, image)) {
    FatalError(e, shown_path(sourcePath), "freeze");
    return 0;
  }
  progress_member(sourcePath, sourcePath, 0);
  ArchiveSink sink(out);
  if (isDir) {
    if (uint32_t e = WriteHeaderImage(sink, h, image)) FatalError(e, shown_path(out->path), "freeze");
  } else {
    FileObject* src = FileOpenRead(sourcePath);
    if (!src) {
      FatalError(share_error_of(last_error().system), shown_path(sourcePath), "freeze");
      return 0;
    }
    FileByteSource in(src);
    FileHost host;
    host.src = src;
    host.out = out;
    host.sink = &sink;
    host.h = &h;
    host.image = &image;
    EncodeJob job;
    job.method = opt.nMethod;
    job.force_lh1 = perm.bForceLh1;
    job.pin_method = perm.bPinMethod;
    job.allow_lh6 = perm.bAllowLh6;
    job.allow_lh7 = perm.bAllowLh7;
    job.source_name = sourcePath;
    job.input = &in;
    job.size = h.qwOriginalSize;
    FileByteSink outSink(out);
    job.output = &outSink;
    const EncodeResult r = encode_member(job, host);
    if (r.error) {
      FileClose(src);
      if (r.error == ERR_HEAP_OVERFLOW) last_error().system = SYS_NOT_ENOUGH_MEMORY;
      // A read error is reported against the source file, any other against the archive.
      FatalError(r.error, shown_path(r.error == ERR_READ ? sourcePath : u16view(out->path)), r.routine);
      return 0;
    }
    if (!FileClose(src)) {
      FatalError(ERR_CLOSE, shown_path(sourcePath), "freeze");
      return 0;
    }
    // These values have to be in h before RewriteHeader, and qwPackedSize also before the member's
    // end is computed below.
    h.qwPackedSize = r.packed_size;
    h.wCrc = r.crc;
    set_method(h, r.method_id);
    if (uint32_t e = RewriteHeader(sink, h, image)) {
      FatalError(e, shown_path(out->path), "freeze");
      return 0;
    }
    // A shorter last attempt than an earlier one: nothing may follow it.
    const uint64_t end = h.qwHeaderPos + h.dwHeaderSize + h.qwPackedSize;
    // With the header at 1000, a header size of 60 and 500 packed bytes, the member ends at 1560;
    // an archive still 1800 bytes long is cut back to that.
    if (FileSize(out) > end && !cut_archive(out, end)) {
      FatalError(ERR_WRITE, shown_path(out->path), "freeze");
      return 0;
    }
    // Rewriting the header moved the position, so it is put back to the end, where the next member
    // has to start.
    FileSeek(out, static_cast<int64_t>(end), SeekStart);
    progress_update(1, h.qwOriginalSize, h.qwOriginalSize);
  }
  const int pct = isDir ? 0 : frozen_percent(h.qwPackedSize, h.qwOriginalSize);
  // A directory's path ends with a separator and may leave no name part, so the whole path is
  // shown then.
  u16view shown = h.name().empty() ? h.path() : h.name();
  log_line(u16string(u"Frozen   ==> ") + percent3(pct) + u"% " + u16string(shown));
  return 1;
}

}  // namespace ov

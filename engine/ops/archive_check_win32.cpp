/*
 * Opens an archive, lets getstyle walk its headers and returns the member count, style and result.
 * The probe and the data test are bound to one LzhHeader, so the test takes its sizes from the
 * header of the current walk. Fatal results also go through FatalError; others are only returned.
 */
#include "engine/ops/archive_check_win32.h"

#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/format/archive_scan.h"
#include "engine/format/header_read.h"
#include "engine/format/lzh_header.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/file_seek_source_win32.h"
#include "engine/ops/output_path_win32.h"

namespace ov {
namespace {

struct FileCloser {
  FileObject* f;
  ~FileCloser() {
    if (f) FileClose(f);
  }
};

// The data test of the full check: each member's data lie just before the
// next header; decode them and compare the CRC.
class MemberDataTest final : public GetStyleHooks {
 public:
  explicit MemberDataTest(const LzhHeader& h) : h_(h) {}
  uint32_t test_member(SeekableSource& src, uint64_t, const HeaderHit& hit) override {
    // Also keeps the subtraction below from wrapping: with nextPos 160 and packed size 100 the
    // data start at 60.
    if (hit.endMark || h_.qwPackedSize > hit.nextPos) return ERR_PACKED_BROKEN;
    if (!src.seek(hit.nextPos - h_.qwPackedSize)) return ERR_SET_POINTER;
    uint32_t rc = member_test(h_, src);
    // Decoding moves the position, so the source returns to the next header even after a failed
    // test; a failed seek replaces that result.
    if (!src.seek(hit.nextPos)) return ERR_SET_POINTER;
    return rc;
  }

 private:
  const LzhHeader& h_;
};

}  // namespace

ArchiveCheckRecord check_archive_file(u16view path, unsigned mode) {
  const auto& cs = call_state();
  ArchiveCheckRecord out;
  FileObject* f = FileOpenRead(path);
  if (!f) {
    FatalError(ERR_CANT_OPEN_ARCHIVE, shown_path(path), "getstyle");
    out.result = ERR_CANT_OPEN_ARCHIVE;
    return out;
  }
  // Declared before src, so the file is closed only after src is gone.
  FileCloser closer{f};
  FileSeekSource src(f);
  const HeaderReadOptions hopt =
      header_read_options(cs.opt, cs.archiveCodePage ? cs.archiveCodePage : engine_settings().systemCodePage);
  LzhHeader header;
  GethdrProbe probe(hopt, header);
  MemberDataTest dataTest(header);
  GetStyleResult r = getstyle(src, FileSize(f), mode, first_header_options(cs.opt), probe, &dataTest);
  out.members = r.members;
  out.style = r.sfx.style;
  out.result = r.result;
  if (r.bFatal) {
    // A system code already recorded is kept; 13 fills in only for read and seek errors.
    if (!last_error().system && (r.result == ERR_READ || r.result == ERR_SET_POINTER)) last_error().system = 13;
    FatalError(r.result, shown_path(path), r.routine ? r.routine : "getstyle");
  }
  return out;
}

}  // namespace ov

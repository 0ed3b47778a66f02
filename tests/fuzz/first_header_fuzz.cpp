// Archive scanning over arbitrary files: style, first header (with and
// without a search limit and the check for data inside other archives),
// the search after a damaged header, and the archive check.
//
// Input: byte 0 flags (bit 0 involved check, bit 1 strict headers, bits 2..4
// check mode), bytes 1..2 search limit (little-endian, 0 = none), then the
// file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_check.h"
#include "engine/format/archive_scan.h"

namespace {

using namespace ov;

// The header reader, with checks that the scanner only offers candidates it
// may offer.
class CheckedProbe final : public HeaderProbe {
 public:
  CheckedProbe(const HeaderReadOptions& opt, LzhHeader& h, uint64_t size) : inner_(opt, h), size_(size) {}
  void reset() override { inner_.reset(); }
  uint32_t read_header(SeekableSource& src, uint64_t pos, HeaderHit& hit) override {
    if (scanning_) {
      FUZZ_CHECK(pos >= minStart_);
      FUZZ_CHECK(pos < size_);
      if (limit_) FUZZ_CHECK(pos + 2 < limit_);
    }
    ++calls_;
    const uint32_t code = inner_.read_header(src, pos, hit);
    if (code == 0 && !hit.endMark) FUZZ_CHECK(hit.nextPos > pos);
    return code;
  }
  void scanning(uint64_t minStart, uint64_t limit) {
    scanning_ = true;
    minStart_ = minStart;
    limit_ = limit;
  }
  void walking() { scanning_ = false; }
  uint64_t calls() const { return calls_; }

 private:
  GethdrProbe inner_;
  uint64_t size_;
  bool scanning_ = false;
  uint64_t minStart_ = 0, limit_ = 0;
  uint64_t calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const uint64_t limit = data[1] | (data[2] << 8);
  const std::span<const uint8_t> file(data + 3, size - 3);
  const uint64_t fileSize = file.size();

  HeaderReadOptions ro;
  ro.bStrictHeader = (flags & 2) != 0;
  FirstHeaderOptions fo;
  fo.bInvolvedCheck = (flags & 1) != 0;
  fo.qwSearchLimit = limit;
  const unsigned mode = (flags >> 2) & 7;

  LzhHeader h;
  CheckedProbe probe(ro, h, fileSize);
  MemorySeekSource src(file);

  SfxType sfx;
  FUZZ_CHECK(CheckSFXType(src, fileSize, sfx) == 0);

  probe.scanning(0, limit);
  FirstHeader first;
  const uint32_t rc = find_first_header(src, fileSize, fo, probe, first);
  FUZZ_CHECK(probe.calls() <= fileSize);
  if (rc == 0) {
    FUZZ_CHECK(first.start < fileSize);
    FUZZ_CHECK(first.involved == kNotInvolved);
    // The search after a damaged header finds a later one, if any.
    probe.scanning(first.start + 1, 0);
    uint64_t next = 0;
    HeaderHit hit;
    if (search_next_header(src, fileSize, first.start, probe, next, hit) == 0) FUZZ_CHECK(next > first.start);
  } else {
    FUZZ_CHECK(rc == 0x801B || rc == 0x804D || rc == 0x8044);
  }

  probe.walking();
  const GetStyleResult r = getstyle(src, fileSize, mode, fo, probe);
  FUZZ_CHECK(r.members <= fileSize);
  FUZZ_CHECK(r.sfx.style == sfx.style);
  if (rc == 0) {
    FUZZ_CHECK(r.archiveStart == first.start);
  } else {
    FUZZ_CHECK(r.bFatal && r.result == 0x801B);
  }
  return 0;
}

// The walk over the member headers of an archive, with its recovery after
// damaged headers. Every reader of an archive (the command driver, its
// total-size pre-scan, the handle search, the archive check) walks through
// this one class; what each of them reports lives in its WalkReport.
//
// Rules of the walk:
//  - A header error without recovery ends the walk: 0x8045 and 0x8043 are
//    cleared (the archive counts as read to its end), any other error stands.
//  - With recovery (-jc, check mode 4) every error but 0x8038 and 0x8044 is
//    reported as a damaged header; the walk goes back to it and, for 0x8016,
//    0x8046, 0x8047 and 0x8048, searches for the next header from there. If
//    none is found the walk ends normally.
//  - An error raised by the extended headers ends the walk whatever the
//    policy says.
//  - A header must move the walk forward (else 0x8046), and its member must
//    end inside the file (else 0x8042).
//
// The archive is untrusted: nothing is read beyond the file size and every
// step moves forward, so a walk ends after at most fileSize headers.
#pragma once
#include <cstdint>

#include "engine/format/archive_scan.h"

namespace ov {

struct WalkPolicy {
  bool bSkipDamaged = false;      // pass over damaged headers
  bool bEndMarkOnlyEmpty = false; // a file of one zero byte is an empty archive, not "no archive"
};

// What a walk tells its user while it goes. Every hook is optional.
class WalkReport {
 public:
  virtual ~WalkReport() = default;
  // The archive (or a damaged header in front of it) starts after offset 0.
  virtual void data_in_front(const FirstHeader& first) { (void)first; }
  // A header error that recovery passes over, before the search for the next header.
  virtual void damaged_header(uint32_t code, uint64_t pos) { (void)code, (void)pos; }
  // Recovery goes on at `to`: the bytes from `from` were passed over.
  virtual void skipped(uint64_t from, uint64_t to) { (void)from, (void)to; }
  // 0x8045 or 0x8043 without recovery: cleared.
  virtual void end_mark_error(uint32_t code) { (void)code; }
  // A member header was read and is current.
  virtual void member(uint64_t pos, const HeaderHit& hit) { (void)pos, (void)hit; }
};

// Why a walk stopped with an error.
enum class WalkStopCause {
  None,      // ended normally (end mark, cleared error, nothing more to recover)
  Header,    // a header error that stands
  Recovery,  // the seek back or the search for the next header failed (0x8038, 0x801A)
  Extended,  // raised by the extended headers (kExtHeaderRoutine)
};

class MemberWalk {
 public:
  MemberWalk(SeekableSource& src, uint64_t fileSize, HeaderProbe& probe, const WalkPolicy& policy,
             WalkReport* report = nullptr);

  // Finds the first header: 0, or 0x801B (also for an exploit header or data
  // inside another archive), 0x8038 or 0x801A.
  uint32_t find_first(const FirstHeaderOptions& opt);
  const FirstHeader& first() const { return first_; }

  // The first member current (after find_first); false when the walk ends at once.
  bool begin();
  // Reads the header at pos (a position a previous walk handed out) and makes it current.
  bool start_at(uint64_t pos);
  // The next member current; false at the end of the walk.
  bool advance();
  // The current member failed with `code` (its data are broken): recovery as
  // for a header error at its position.
  bool fail_member(uint32_t code);

  uint64_t file_size() const { return size_; }
  // The current header, or where the walk ended.
  uint64_t pos() const { return pos_; }
  const HeaderHit& hit() const { return hit_; }
  bool ended_on_end_mark() const { return endMark_; }
  // The error that ended the walk (0: a normal end) and why.
  uint32_t error() const { return error_; }
  WalkStopCause stop_cause() const { return cause_; }

 private:
  uint32_t read_at(uint64_t pos);
  bool settle(uint32_t code);
  bool recover(uint32_t code);
  bool stop(uint32_t code, WalkStopCause cause);

  SeekableSource& src_;
  uint64_t size_;
  HeaderProbe& probe_;
  WalkPolicy policy_;
  WalkReport* report_;
  FirstHeader first_;
  uint64_t pos_ = 0;
  HeaderHit hit_;
  bool endMark_ = false;
  uint32_t error_ = 0;
  WalkStopCause cause_ = WalkStopCause::None;
};

}  // namespace ov

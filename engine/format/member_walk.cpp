/*
 * Steps through an archive's member headers and turns each read result into a current member or
 * the end of the walk. begin starts from the hit that a successful find_first stored, while
 * start_at needs no such search. Both, like advance and fail_member, hand a code to settle, which
 * accepts the member, ends the walk or lets recover replace pos_ and hit_.
 */
#include "engine/format/member_walk.h"

#include "engine/base/error_codes.h"

namespace ov {

MemberWalk::MemberWalk(SeekableSource& src, uint64_t fileSize, HeaderProbe& probe, const WalkPolicy& policy,
                       WalkReport* report)
    : src_(src), size_(fileSize), probe_(probe), policy_(policy), report_(report) {}

uint32_t MemberWalk::find_first(const FirstHeaderOptions& opt) {
  uint32_t code = find_first_header(src_, size_, opt, probe_, first_);
  if (code == 0) {
    if (first_.walk_start() != 0 && report_) report_->data_in_front(first_);
    return 0;
  }
  // Failures other than seek and read collapse into one code, which the empty-archive test below
  // relies on.
  if (code != ERR_SET_POINTER && code != ERR_READ) code = ERR_NOT_ARCHIVE;
  uint8_t byte = 1;
  if (code == ERR_NOT_ARCHIVE && policy_.bEndMarkOnlyEmpty && size_ == 1 && src_.seek(0) &&
      read_full(src_, &byte, 1) == 1 && byte == 0) {
    first_ = FirstHeader{};
    first_.hit.endMark = true;
    first_.hit.nextPos = 1;
    return 0;
  }
  return code;
}

bool MemberWalk::begin() {
  pos_ = first_.walk_start();
  hit_ = first_.damagedCode ? HeaderHit{} : first_.hit;
  endMark_ = false;
  return settle(first_.damagedCode);
}

bool MemberWalk::start_at(uint64_t pos) {
  // Set here too, because read_at leaves pos_ alone when pos lies past the file size.
  pos_ = pos;
  hit_ = HeaderHit{};
  endMark_ = false;
  return settle(read_at(pos));
}

bool MemberWalk::advance() {
  uint32_t code;
  if (hit_.nextPos <= pos_)
    code = ERR_HEADER_SIZE;  // a header must move the walk forward
  else
    code = read_at(hit_.nextPos);
  return settle(code);
}

bool MemberWalk::fail_member(uint32_t code) { return settle(code); }

// With size_ 500, position 501 fails at once and pos_ stays on the previous member, so recovery
// starts there; 500 still reaches the probe.
uint32_t MemberWalk::read_at(uint64_t pos) {
  // The member before ran past the end of the file.
  if (pos > size_) return ERR_UNEXPECTED_EOF;
  pos_ = pos;
  return probe_.read_header(src_, pos, hit_);
}

bool MemberWalk::settle(uint32_t code) {
  error_ = 0;
  cause_ = WalkStopCause::None;
  // Runs at most twice: after a successful recover the code is 0, and the second pass handles the
  // header found, which may be an end mark.
  for (;;) {
    if (code == 0) {
      if (hit_.endMark) {
        endMark_ = true;
        return false;
      }
      if (report_) report_->member(pos_, hit_);
      return true;
    }
    if (hit_.fatal) return stop(code, WalkStopCause::Extended);
    if (!recover(code)) return false;
    code = 0;
  }
}

// After a header error at pos_: true when the walk goes on at a header found
// further on.
bool MemberWalk::recover(uint32_t code) {
  if (policy_.bSkipDamaged && code != ERR_SET_POINTER && code != ERR_INVOLVED) {
    if (report_) report_->damaged_header(code, pos_);
    if (!src_.seek(pos_)) return stop(ERR_SET_POINTER, WalkStopCause::Recovery);
    if (resync_action(code) != ResyncAction::Search) return stop(0, WalkStopCause::None);
    uint64_t next = 0;
    HeaderHit hit;
    // Locals keep pos_ and hit_ unchanged when the search fails.
    const uint32_t e = search_next_header(src_, size_, pos_, probe_, next, hit);
    if (e == ERR_SET_POINTER || e == ERR_READ) return stop(e, WalkStopCause::Recovery);
    if (e) return stop(0, WalkStopCause::None);  // nothing further to recover
    if (report_) report_->skipped(pos_, next);
    pos_ = next;
    hit_ = hit;
    return true;
  }
  if (code == ERR_NO_END_MARK || code == ERR_BAD_END_MARK) {
    if (report_) report_->end_mark_error(code);
    return stop(0, WalkStopCause::None);
  }
  return stop(code, WalkStopCause::Header);
}

bool MemberWalk::stop(uint32_t code, WalkStopCause cause) {
  error_ = code;
  cause_ = cause;
  return false;
}

}  // namespace ov

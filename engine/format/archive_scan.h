// Finding the LZH data in a file: the archive style of the front part
// (self-extracting programs), the first member header, LZH data that lie
// inside another archive, the search for the next header after a damaged one,
// the restrictions a style puts on new members, and the archive check behind
// command W.
//
// Everything here reads an untrusted file: it never reads beyond the given
// file size, stops at the search limit, and every loop moves forward.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/base/byte_io.h"
#include "engine/format/header_read.h"
#include "engine/format/lzh_header.h"

namespace ov {

struct EngineOptions;

// An archive file as scanning reads it: reads at the current position, and a
// seek to an absolute position (false: the seek failed).
class SeekableSource : public ByteSource {
 public:
  virtual bool seek(uint64_t pos) = 0;
};

class MemorySeekSource final : public SeekableSource {
 public:
  explicit MemorySeekSource(std::span<const uint8_t> data) : data_(data) {}
  size_t read(uint8_t* dst, size_t n) override {
    if (pos_ >= data_.size()) return 0;
    size_t k = n < data_.size() - pos_ ? n : data_.size() - pos_;
    if (k) std::memcpy(dst, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  bool seek(uint64_t pos) override {
    if (pos > data_.size()) return false;
    pos_ = static_cast<size_t>(pos);
    return true;
  }
  uint64_t position() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Routine names of the fatal errors raised from here.
inline constexpr const char* kCheckSfxRoutine = "CheckSFXType";
inline constexpr const char* kGetStyleRoutine = "getstyle";
inline constexpr const char* kCheckAddRoutine = "CheckLARCAdd";  // with system error 5

// ---------------------------------------------------------------------------
// Archive style

// What kind of program carries the archive.
enum SfxKind : int { kSfxKindWin32 = 0, kSfxKindDos = 1, kSfxKindOther = 2 };

struct SfxType {
  int style = 0;  // 0: a plain archive or no self-extractor this engine knows
  int kind = kSfxKindDos;
};

// Files up to this size are plain archives.
inline constexpr uint64_t kSfxPlainMaxSize = 592;

// The bytes CheckSFXType decides on.
struct SfxFront {
  uint8_t head[64] = {};       // offset 0
  uint8_t at512[32] = {};      // offset 512
  uint8_t newHeader[64] = {};  // at the new-header offset (head + 0x3C)
  bool hasNewHeader = false;   // read only for "MZ" files with a paragraph count other than 2
};

SfxType classify_sfx_front(const SfxFront& f);

// Reads the front part of a file of fileSize bytes and classifies it.
// Returns 0, 0x801A for a short read or 0x8038 for a failed seek; both are
// fatal errors of routine kCheckSfxRoutine. The caller opens and closes the
// file (a failed close is 0x803C).
uint32_t CheckSFXType(SeekableSource& src, uint64_t fileSize, SfxType& out);

// ---------------------------------------------------------------------------
// Restrictions for members added to an archive of a given style

struct StyleRestrictions {
  int headerLevel = -1;        // level of new headers; -1: as asked
  bool bNoLh7 = false;         // -lh7- becomes -lh6-; the automatic choice stops at -lh6-
  bool bNoLh6 = false;         // -lh6- / -lh7- become -lh5-; the automatic choice stops at -lh5-
  bool bForceLh1 = false;      // new members are packed with -lh1-
  bool bNoDirNames = false;    // directory names are not stored
  bool bNoDirEntries = false;  // directories are not stored as -lhd- members
  bool bRefuseAdd = false;     // commands A and U are refused (0x802E)
};

StyleRestrictions style_restrictions(int style);

// The packer's method permissions for one command. All on (and nothing
// pinned) unless the archive's style turned them off.
struct PackPermissions {
  bool bAllowLh6 = true;       // the automatic choice may use -lh6-
  bool bAllowLh7 = true;       // the automatic choice may use -lh7-
  bool bForceLh1 = false;      // pack with -lh1- (the store rules still apply)
  bool bPinMethod = false;     // the automatic choice keeps the forced method
  bool bMakeDirEntries = true; // directories may become -lhd- members
};

// Applies the restrictions of `style` to the options of an adding command:
// nHeaderLevel, nMethod (only lowered: -lh0- stays, the automatic choice
// stays automatic) and bUseDirNames. Returns the permissions for the packer.
// Style 0 changes nothing.
PackPermissions apply_style_restrictions(int style, EngineOptions& opt);

// 0, or 0x802E "Can't add to this SFX Archive." for the styles that take no
// new members (routine kCheckAddRoutine, system error 5).
uint32_t CheckLARCAdd(int style);

// ---------------------------------------------------------------------------
// Header search

// What a successful header read tells the scanner.
struct HeaderHit {
  uint64_t nextPos = 0;   // where the next header starts
  bool endMark = false;   // the end mark was read instead of a header
  bool fatal = false;     // an error raised by the extended headers: it ends the command
};

// Reads a candidate header for the scanner.
class HeaderProbe {
 public:
  virtual ~HeaderProbe() = default;
  // A new archive is searched: forget what earlier headers established.
  virtual void reset() {}
  // Reads the header at pos (no warnings): 0 or an engine error number.
  virtual uint32_t read_header(SeekableSource& src, uint64_t pos, HeaderHit& hit) = 0;
};

// The header reader as a probe: each header read lands in `h` (the current
// header) and `result` keeps the reader's details of the last read.
class GethdrProbe final : public HeaderProbe {
 public:
  GethdrProbe(const HeaderReadOptions& opt, LzhHeader& h) : opt_(opt), h_(h) {}
  void reset() override { state_ = HeaderReadState{}; }
  uint32_t read_header(SeekableSource& src, uint64_t pos, HeaderHit& hit) override;

  HeaderReadState& state() { return state_; }
  const HeaderReadResult& result() const { return res_; }

 private:
  HeaderReadOptions opt_;
  LzhHeader& h_;
  HeaderReadState state_;
  HeaderReadResult res_;
};

struct FirstHeaderOptions {
  uint64_t qwSearchLimit = 0;  // -gs: candidates whose method starts at or beyond it are not tried; 0 = no limit
  bool bInvolvedCheck = true;  // NoEndExData: refuse LZH data inside ZIP, cabinet or ARJ archives
};

// The search limit of the call and the NoEndExData setting.
FirstHeaderOptions first_header_options(const EngineOptions& opt);

// Kind of archive that encloses the LZH data.
enum InvolvedKind : int { kNotInvolved = 0, kInvolvedZip = 1, kInvolvedCab = 2, kInvolvedArj = 3 };

struct FirstHeader {
  uint64_t start = 0;       // the archive start; the bytes before it are the prefix
  HeaderHit hit;            // the first header (read into the probe's header)
  int involved = kNotInvolved;
  // In a file that is not a program, the first candidate in front of `start`
  // that failed the header checks with an error a walk resynchronises after
  // (0x8016, 0x8046, 0x8047, 0x8048): a damaged member, so the walk begins
  // there and meets its error. 0 when there is none.
  uint32_t damagedCode = 0;
  uint64_t damagedPos = 0;
  // Where the walk begins: the damaged header, else the first header.
  uint64_t walk_start() const { return damagedCode ? damagedPos : start; }
};

// Searches the file from offset 0 for the first header. Returns 0 (found:
// out.start, out.hit) or why not:
//   0x801B no header (end of file or search limit),
//   0x804D the search met an exploit header and stopped,
//   0x8044 the header lies inside another archive (out.involved says which),
//   0x8038 / 0x801A a failed seek or read.
// Callers report every failure but a seek or read error as 0x801B. The
// source's position is undefined afterwards.
uint32_t find_first_header(SeekableSource& src, uint64_t fileSize, const FirstHeaderOptions& opt,
                           HeaderProbe& probe, FirstHeader& out);

// Whether LZH data starting at `start` lie inside a ZIP, cabinet or ARJ
// archive: kNotInvolved or the InvolvedKind. Leaves the source at offset 0.
int involved_check(SeekableSource& src, uint64_t fileSize, uint64_t start);

// What a walk does after a header error when damaged headers are skipped.
enum class ResyncAction {
  Search,   // 0x8016, 0x8046, 0x8047, 0x8048: search for the next header
  Keep,     // 0x8038, 0x8044: nothing to recover; the error stands
  EndWalk,  // any other error: the walk ends normally
};
ResyncAction resync_action(uint32_t code);

// Searches for the next header that starts after `damaged` (the position of
// the damaged header), without the search limit. Returns 0 (found: pos, hit),
// 0x801B, 0x804D, 0x8038 or 0x801A as find_first_header does.
uint32_t search_next_header(SeekableSource& src, uint64_t fileSize, uint64_t damaged, HeaderProbe& probe,
                            uint64_t& pos, HeaderHit& hit);

// ---------------------------------------------------------------------------
// Archive check (command W, OvLzhCheckArchive)

// Check mode bits.
inline constexpr unsigned kCheckDepthMask = 0x03;  // 0: first 3 headers; 1, 3: every header; 2: also the data
inline constexpr unsigned kCheckRecovery = 0x04;   // skip damaged headers
inline constexpr unsigned kCheckReportStyle = 0x08;

class GetStyleHooks {
 public:
  virtual ~GetStyleHooks() = default;
  // Depth 2: decode the member whose header is at headerPos (read into the
  // current header) and test its CRC. 0, 0x8048 for a broken member, or
  // another error, which ends the check with that result.
  virtual uint32_t test_member(SeekableSource& src, uint64_t headerPos, const HeaderHit& hit) {
    (void)src, (void)headerPos, (void)hit;
    return 0;
  }
  // One more member was counted (progress display).
  virtual void on_member(uint32_t count, uint64_t headerPos) { (void)count, (void)headerPos; }
};

struct GetStyleResult {
  uint32_t result = 0;            // 0: the archive is valid; otherwise the error
  bool bFatal = false;            // raise `result` as a fatal error of `routine`
  const char* routine = nullptr;
  SfxType sfx;                    // the archive style
  uint64_t archiveStart = 0;
  uint32_t members = 0;           // headers counted (OvLzhGetFileCount)
};

// The archive check over an open archive of fileSize bytes: style, first
// header, then the headers (and data) as the mode asks. `hooks` may be null.
GetStyleResult getstyle(SeekableSource& src, uint64_t fileSize, unsigned mode, const FirstHeaderOptions& opt,
                        HeaderProbe& probe, GetStyleHooks* hooks = nullptr);

}  // namespace ov

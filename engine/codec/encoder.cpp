/*
 * Packs one member by settling on a method, encoding the source, sometimes encoding it again with
 * other settings, and copying it plain when the packed form is not smaller. encode_member hands
 * the job to a Freezer, whose run() drives these passes over one shared match-finder storage. The
 * host must rewind source and output before every pass after the first. A failing step leaves its
 * error and routine in the shared result and returns false, which ends the run.
 */
#include "engine/codec/encoder.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/codec/copy_range.h"
#include "engine/codec/decoder.h"
#include "engine/codec/match_finder.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

constexpr uint32_t kSmallBlock = 16384;
constexpr uint32_t kLargeBlock = 32768;
constexpr int kMinDictionaryBits = 12;

int table_dictionary_bits(int method) { return method_dictionary_bits(method); }

// The path is cut off before the dot is searched for, so "a.b/readme" has an empty extension
// rather than "b/readme".
u16view extension_of(u16view name) {
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != u16view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind(u'.');
  return dot == u16view::npos ? u16view() : name.substr(dot + 1);
}

// Folds only A to Z of the name, so the list entries must be lower case.
bool ext_in(u16view name, std::initializer_list<std::string_view> list) {
  const u16view ext = extension_of(name);
  for (std::string_view e : list) {
    if (e.size() != ext.size()) continue;
    size_t i = 0;
    for (; i < e.size(); ++i) {
      char16_t c = ext[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != static_cast<char16_t>(e[i])) break;
    }
    if (i == e.size()) return true;
  }
  return false;
}

bool progress_hook(void* ctx, uint64_t done, uint64_t total) {
  return static_cast<EncodeHost*>(ctx)->progress(done, total);
}

// The method, dictionary and block choices go in; attempt() fills in the rest. Being a plain
// value, it can be saved and restored to repeat an earlier pass.
struct Attempt {
  int method = 0;
  bool small_dictionary = false;
  uint32_t block_size = kSmallBlock;
  uint64_t packed = 0;
  bool not_packable = false;
  int window_bits = 0;
};

class Freezer {
 public:
  Freezer(const EncodeJob& job, EncodeHost& host) : job_(job), host_(host) {}
  EncodeResult run();

 private:
  bool fail(uint32_t e, const char* routine) {
    res_.error = e;
    res_.routine = routine;
    return false;
  }
  bool allocate_memory(int method, bool small);
  bool attempt(Attempt& a);
  bool reset_freeze() { return host_.rewind() || fail(ERR_SET_POINTER, "ResetFreeze"); }
  bool store();

  const EncodeJob& job_;
  EncodeHost& host_;
  MatchStorage storage_;
  EncodeResult res_;
};

// allocate_memory: the match finder's storage, one dictionary bit less after
// each refusal, down to 12 bits.
bool Freezer::allocate_memory(int method, bool small) {
  int want = table_dictionary_bits(method);
  // -lh5- drops from 13 to 12 bits, which is already the floor, so one refusal then fails the
  // member.
  if (small && method >= 5) --want;
  int bits = want;
  while (!storage_.allocate(host_, bits)) {
    if (--bits < kMinDictionaryBits) return fail(ERR_HEAP_OVERFLOW, "allocate_memory");
  }
  // Compared with the reduced wish, so a deliberately small dictionary is not reported. Wanting 15
  // bits and getting 14 reports 1 << 4 = 16 KiB.
  if (bits < want) host_.dictionary_reduced(1u << (bits - 10));
  return true;
}

bool Freezer::attempt(Attempt& a) {
  if (const uint32_t e = host_.begin_data(a.method)) return fail(e, "freeze");
  LzJob lj;
  lj.method = a.method;
  lj.input = job_.input;
  lj.original_size = job_.size;
  lj.output = job_.output;
  lj.block_size = a.block_size;
  const LzResult r = encode(lj, storage_, host_);
  if (r.error) return fail(r.error, r.routine);
  a.packed = r.packed_size;
  a.not_packable = r.not_packable;
  a.window_bits = storage_.dictionary_bits();
  // Each pass overwrites this.
  res_.crc = r.crc;
  return true;
}

// The stored copy, with the CRC-16.
bool Freezer::store() {
  if (const uint32_t e = host_.begin_data(0)) return fail(e, "freeze");
  CopyJob cj;
  cj.input = job_.input;
  cj.output = job_.output;
  cj.length = job_.size;
  cj.with_crc = true;
  cj.progress_step = progress_step(job_.size);
  cj.progress = progress_hook;
  cj.ctx = &host_;
  const CopyResult r = copyfile3(cj);
  if (r.error) return fail(r.error, r.routine ? r.routine : "copyfile3");
  res_.crc = r.crc;
  res_.packed_size = job_.size;
  return true;
}

EncodeResult Freezer::run() {
  const bool automatic = job_.method == PackMethod::Auto;
  Attempt a;
  a.method = job_.method == PackMethod::Lh6 ? 6 : job_.method == PackMethod::Lh7 ? 7 : 5;
  if (job_.method == PackMethod::Lh1 || job_.force_lh1) a.method = 1;
  if (automatic) {
    a.small_dictionary = false;
    if (!job_.pin_method) {
      const uint64_t size = job_.size;
      // The limits follow the window sizes: up to 4,096 bytes a 12-bit window spans the whole
      // source, up to 8,192 a 13-bit one, up to 16,384 a 14-bit one and up to 32,768 a 15-bit one.
      // A 10,000-byte source thus gets -lh6- with 14 bits if -lh6- is allowed.
      if (size <= 4096) {
        a.method = 5;
        a.small_dictionary = true;
      } else if (!job_.allow_lh6 || size <= 8192) {
        a.method = 5;
      } else if (size <= 16384) {
        a.method = 6;
        a.small_dictionary = true;
      } else if (!job_.allow_lh7 || size <= 32768) {
        a.method = 6;
      } else {
        a.method = 7;
      }
    }
    if (is_large_block_extension(job_.source_name)) a.block_size = kLargeBlock;
  }
  if (job_.method == PackMethod::Lh0) a.method = 0;
  // Storing empty sources also keeps the ratio below from dividing by zero.
  if (job_.size == 0 || (automatic && is_archive_extension(job_.source_name))) a.method = 0;

  bool stored = a.method == 0;
  if (!stored) {
    if (!allocate_memory(a.method, a.small_dictionary) || !attempt(a)) return res_;
    if (automatic && a.method > 4) {
      const Attempt first = a;
      bool again = false;
      if (job_.lh1_trials && job_.size < 1000) {
        a.method = 1;
        a.small_dictionary = false;
        // A first pass with a 12-bit dictionary already fits -lh1-, so its storage is reused.
        if (storage_.dictionary_bits() != table_dictionary_bits(1) && !allocate_memory(1, false)) return res_;
        // Integer division: 20,000 bytes packed to 6,000 give 300 and are retried with large
        // blocks; 6,020 give 301 and are not.
        again = true;
      } else if (a.packed * 1000 / job_.size <= 300 && a.block_size <= kSmallBlock && job_.size > 16384) {
        a.block_size = kLargeBlock;
        again = true;
      }
      if (again) {
        if (!reset_freeze() || !attempt(a)) return res_;
        // A tie keeps the second result. When the first was smaller, its output has already been
        // rewound over, so it must be encoded a third time.
        if (a.packed > first.packed) {
          a = first;
          if (!allocate_memory(a.method, a.small_dictionary) || !reset_freeze() || !attempt(a)) return res_;
        }
      }
    }
    // Equal size counts as no gain. The rewind is needed only here, because a member stored from
    // the outset has written nothing yet.
    if (a.not_packable || a.packed >= job_.size) {
      if (!reset_freeze()) return res_;
      stored = true;
    }
    storage_.release();
  }
  if (stored) {
    a.method = 0;
    if (!store()) return res_;
  } else {
    res_.packed_size = a.packed;
    res_.window_bits = a.window_bits;
  }
  res_.method = a.method;
  res_.dictionary_bits = table_dictionary_bits(a.method);
  // Also set for empty sources and archive extensions, where no compression was tried.
  res_.stored_instead = a.method == 0 && job_.method != PackMethod::Lh0;
  method_id_of(a.method, res_.method_id);
  return res_;
}

}  // namespace

EncodeResult encode_member(const EncodeJob& job, EncodeHost& host) { return Freezer(job, host).run(); }

void method_id_of(int method, char out[6]) {
  std::memcpy(out, "-lh5-", 6);
  out[3] = static_cast<char>('0' + (method >= 0 && method <= 9 ? method : 5));
}

// Rounds down: 2 of 3 bytes give 666, then 66.
int frozen_percent(uint64_t packed, uint64_t size) {
  return size == 0 ? 0 : static_cast<int>(packed * 1000 / size / 10);
}

bool is_archive_extension(u16view name) {
  return ext_in(name, {"lzh", "zip", "cab", "arj", "zoo", "arc", "pak", "lzs"});
}

bool is_large_block_extension(u16view name) {
  return ext_in(name, {"bmp", "txt", "doc", "log", "xls", "html", "htm", "ico", "lwp", "oas", "sam", "wk4", "cur"});
}

}  // namespace ov

// Archives written the way the packer writes them (header image, data,
// fix-up; rewinding between attempts), read back by the independent LZH
// tools of the system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/codec/crc16.h"
#include "engine/codec/encoder.h"
#include "engine/format/header_write.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;
namespace ct = codec_test;

// Keeps the archive in memory. A write replaces the bytes at pos and grows the vector only past
// its end, so a finished header can overwrite its earlier image and leave the data behind it
// alone.
class ArchiveSink final : public SeekableSink {
 public:
  bool write(const uint8_t* p, size_t n) override {
    if (pos + n > bytes.size()) bytes.resize(pos + n);
    std::memcpy(bytes.data() + pos, p, n);
    pos += n;
    return true;
  }
  bool tell(uint64_t& p) override {
    p = pos;
    return true;
  }
  bool seek(uint64_t p) override {
    // A position equal to the size is accepted; rewind seeks exactly there after its cut.
    if (p > bytes.size()) return false;
    pos = p;
    return true;
  }
  Bytes bytes;
  size_t pos = 0;
};

class Source final : public ByteSource {
 public:
  explicit Source(const Bytes& d) : d_(d) {}
  size_t read(uint8_t* dst, size_t n) override {
    // Cuts the read to what is left: with 5 bytes remaining, a request for 8 returns 5 and the
    // next returns 0.
    const size_t k = n < d_.size() - pos ? n : d_.size() - pos;
    if (k) std::memcpy(dst, d_.data() + pos, k);
    pos += k;
    return k;
  }
  size_t pos = 0;

 private:
  // Held by reference, so the member's bytes must outlive the source.
  const Bytes& d_;
};

// The packer's side of the attempts: the header image before each attempt's
// data, and on rewinding the source back to 0 and the archive cut back to
// the header (an earlier, longer attempt leaves nothing behind).
struct ArchiveHost : EncodeHost {
  ArchiveSink* out;
  Source* src;
  LzhHeader* h;
  Bytes* image;
  uint32_t begin_data(int method) override {
    char id[6];
    method_id_of(method, id);
    // The id is set before the image is written, so each attempt's header names the method of the
    // data that follow.
    set_method(*h, id);
    return WriteHeaderImage(*out, *h, *image);
  }
  bool rewind() override {
    src->pos = 0;
    // Cuts at the header, not at the data, because begin_data writes the image again for the next
    // attempt.
    out->bytes.resize(h->qwHeaderPos);
    return out->seek(h->qwHeaderPos);
  }
};

struct Member {
  std::string name;
  Bytes data;
};

const TimeZoneHooks kUtc{};

// Appends to methods the method finally kept for each member, in member order; the test indexes
// the list by that order.
Bytes write_archive(const std::vector<Member>& members, PackMethod method, int level, std::vector<int>* methods) {
  ArchiveSink out;
  for (const Member& m : members) {
    LzhHeader h;
    h.sLevel = static_cast<int16_t>(level);
    h.wszPath = ascii_to_u16(m.name);
    h.wDirLen = 0;
    h.qwOriginalSize = m.data.size();
    // Unix seconds are shifted to the 1601 epoch, then scaled to the 100 ns units of a FILETIME.
    h.ftCreate = h.ftWrite = h.ftAccess = (1614834368ull + 11644473600ull) * 10000000ull;
    h.dwAttribute = 0x20;
    // Only a starting value: begin_data sets the id for each attempt, and the result's id replaces
    // it after packing.
    set_method(h, "-lh5-");
    HeaderWriteOptions opt;
    opt.tz = &kUtc;
    Bytes image(kHeaderImageCapacity);
    EXPECT_EQ(MakeHeaderImage(h, opt, image), 0u);
    Source src(m.data);
    ArchiveHost host;
    host.out = &out;
    host.src = &src;
    host.h = &h;
    host.image = &image;
    EncodeJob job;
    job.method = method;
    job.source_name = h.wszPath;
    job.input = &src;
    job.size = m.data.size();
    job.output = &out;
    const EncodeResult r = encode_member(job, host);
    EXPECT_EQ(r.error, 0u) << m.name;
    EXPECT_EQ(out.pos, h.qwHeaderPos + h.dwHeaderSize + r.packed_size) << m.name;
    // Packed size, CRC and final method are known only now, so the header is written a second
    // time.
    h.qwPackedSize = r.packed_size;
    h.wCrc = r.crc;
    set_method(h, r.method_id);
    EXPECT_EQ(RewriteHeader(out, h, image), 0u);
    methods->push_back(r.method);
  }
  // A zero where the next header's size would stand ends an LZH archive.
  const uint8_t end = 0;
  out.write(&end, 1);
  return out.bytes;
}

// The fixed seed gives the same bytes on every run. The order matters: the test expects index 2
// (noise) and index 3 (empty) to be stored.
std::vector<Member> members() {
  std::mt19937 rng(5);
  std::vector<Member> ms;
  std::string text;
  while (text.size() < 90000) text += "member " + std::to_string(rng() % 5000) + " of the archive, packed and read back\n";
  ms.push_back({"text.txt", Bytes(text.begin(), text.end())});
  Bytes bin;
  for (uint32_t i = 0; bin.size() < 200000; ++i) {
    // Writes the wrapped 32-bit product low byte first: i = 1 gives B1 79 37 9E. The zero runs put
    // in between give the matcher something long to find.
    for (int k = 0; k < 4; ++k) bin.push_back(static_cast<uint8_t>((i * 2654435761u) >> (8 * k)));
    if (rng() % 7 == 0) bin.insert(bin.end(), 300, 0);
  }
  ms.push_back({"records.bin", bin});
  Bytes noise(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  ms.push_back({"noise.dat", noise});
  ms.push_back({"empty.txt", {}});
  ms.push_back({"run.bin", Bytes(70000, 'x')});  // 256-byte matches
  ms.push_back({"small.txt", Bytes(text.begin(), text.begin() + 700)});
  return ms;
}

struct Tool {
  const char* name;
  const char* extract;  // run in the output directory with the archive path appended
  int max_level;
  bool reads_lh1;
};

TEST(EncoderInterop, IndependentReadersExtractEveryMember) {
  const Tool tools[] = {{"lhasa", "lhasa xq ", 3, true},
                        {"7z", "7z x -y -bd >/dev/null ", 2, false},
                        {"bsdtar", "bsdtar -xf ", 3, false}};
  const std::vector<Member> ms = members();
  ct::ScratchDir root;
  int ran = 0;
  struct Run {
    PackMethod method;
    int level;
  };
  const Run runs[] = {{PackMethod::Lh5, 2}, {PackMethod::Lh6, 1}, {PackMethod::Lh7, 0},
                      {PackMethod::Lh1, 2}, {PackMethod::Auto, 2}, {PackMethod::Auto, 3}};
  for (const Run& run : runs) {
    std::vector<int> methods;
    const Bytes arc = write_archive(ms, run.method, run.level, &methods);
    const std::string tag = "m" + std::to_string(static_cast<int>(run.method)) + "l" + std::to_string(run.level);
    const auto path = root.path / (tag + ".lzh");
    ct::write_file(path, arc);
    // Taken from the methods really used, not the one requested, because the automatic choice may
    // also settle on -lh1- for a small member.
    const bool has_lh1 = std::find(methods.begin(), methods.end(), 1) != methods.end();
    EXPECT_EQ(methods[2], 0) << "noise is stored";
    EXPECT_EQ(methods[3], 0) << "the empty file is stored";
    for (const Tool& t : tools) {
      if (run.level > t.max_level || (has_lh1 && !t.reads_lh1) || !ct::have_tool(t.name)) continue;
      SCOPED_TRACE(std::string(t.name) + " " + tag);
      // One directory per archive and tool, so files from an earlier extraction can't satisfy the
      // comparison.
      const auto dir = root.path / (tag + t.name);
      std::filesystem::create_directories(dir);
      // The shell changes directory first, so the archive path has to be absolute.
      const std::string cmd = "cd " + dir.string() + " && " + t.extract + path.string() + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      for (const Member& m : ms) EXPECT_EQ(ct::read_file(dir / m.name), m.data) << m.name;
      ++ran;
    }
    // lhasa's test command checks every CRC as well.
    if (ct::have_tool("lhasa") && run.level <= 3) {
      int status = 0;
      ct::run_capture("lhasa t " + path.string() + " 2>&1", &status);
      EXPECT_EQ(status, 0) << tag;
    }
  }
  // Without a reader only the writing side was checked, so the test reports a skip instead of a
  // pass.
  if (ran == 0) GTEST_SKIP() << "no LZH reader installed";
}

}  // namespace
}  // namespace ov

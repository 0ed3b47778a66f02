// Decoding speed of -lh5-, -lh6-, -lh7- and -lh1- on generated corpora
// (text: system headers; binaries: shared libraries; random bytes), beside
// the LZH readers installed here (7z t, bsdtar -xOf, lhasa t) on the same
// archives in the same run, and the peak memory of a process that only
// decodes. Prints its figures; never a test.
//
//   decode_bench [MB per corpus, default 24]
//
// The -lh5- .. -lh7- archives are written by jlha ("lha"); no installed tool
// writes -lh1-, so those members come from the engine's own encoder. Our
// figure is a whole member test: packed bytes read from the archive file,
// decoded, CRC-16 checked, nothing written; the peers run their test or
// extract-to-null command on the same file (process start included, which
// is small against tens of MB).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/codec/decoder.h"
#include "engine/codec/encoder.h"
#include "engine/format/header_read.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

namespace {

// Buffered reads of the archive file from the member's data.
class FileSource final : public ov::ByteSource {
 public:
  FileSource(const fs::path& p, uint64_t offset) : f_(std::fopen(p.c_str(), "rb")) {
    if (f_) std::fseek(f_, static_cast<long>(offset), SEEK_SET);
  }
  ~FileSource() override {
    if (f_) std::fclose(f_);
  }
  size_t read(uint8_t* dst, size_t n) override { return f_ ? std::fread(dst, 1, n, f_) : 0; }

 private:
  FILE* f_;
};

struct CountSink final : ov::ByteSink {
  uint64_t n = 0;
  bool write(const uint8_t*, size_t k) override {
    n += k;
    return true;
  }
};

// A new attempt starts over: the source from its beginning, the output empty.
struct Host final : ov::EncodeHost {
  const Bytes* data = nullptr;
  ov::MemorySource* src = nullptr;
  ov::VectorSink* sink = nullptr;
  bool rewind() override {
    *src = ov::MemorySource(*data);
    sink->bytes.clear();
    return true;
  }
};

Bytes gather(const fs::path& root, bool recursive, bool (*want)(const fs::path&), size_t limit) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && !it->is_symlink(ec) && want(it->path())) files.push_back(it->path());
    }
  } else {
    for (auto& e : fs::directory_iterator(root, ec))
      if (e.is_regular_file(ec) && want(e.path())) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const fs::path& p : files) {
    if (out.size() >= limit) break;
    std::ifstream f(p, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out.insert(out.end(), b.begin(), b.end());
  }
  // Repeat what was found if the system has less than asked for.
  for (size_t n = out.size(); n && out.size() < limit;) out.insert(out.end(), out.begin(), out.begin() + std::min(n, limit - out.size()));
  out.resize(std::min(out.size(), limit));
  return out;
}

void write_file(const fs::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes read_head(const fs::path& p, size_t n) {
  std::ifstream f(p, std::ios::binary);
  Bytes b(n);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(n));
  b.resize(static_cast<size_t>(f.gcount()));
  return b;
}

// A one-member archive with a level-0 header for data packed here.
Bytes level0_archive(const char* method, const Bytes& packed, const Bytes& original) {
  Bytes h;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const std::string name = "data.bin";
  h.push_back(static_cast<uint8_t>(22 + name.size()));
  h.push_back(0);
  h.insert(h.end(), method, method + 5);
  put32(static_cast<uint32_t>(packed.size()));
  put32(static_cast<uint32_t>(original.size()));
  put32(0x5A210000);
  h.push_back(0x20);
  h.push_back(0);
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  uint16_t crc = ov::crc16_update(0, original.data(), original.size());
  h.push_back(static_cast<uint8_t>(crc));
  h.push_back(static_cast<uint8_t>(crc >> 8));
  uint8_t sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
  h[1] = sum;
  h.insert(h.end(), packed.begin(), packed.end());
  h.push_back(0);
  return h;
}

struct Member {
  int method = 0;
  uint64_t data_at = 0, packed = 0, original = 0;
  uint16_t crc = 0;
  bool ok = false;
};

Member first_member(const fs::path& arc) {
  Member m;
  Bytes head = read_head(arc, 65536);
  ov::HeaderReadOptions opt;
  ov::HeaderReadState st;
  ov::LzhHeader h;
  ov::HeaderReadResult res;
  if (ov::gethdr(std::span<const uint8_t>(head), 0, opt, st, h, res) != 0 || h.is_end_mark()) return m;
  m.method = ov::method_code(h.method());
  m.data_at = h.dwHeaderSize;
  m.packed = h.qwPackedSize;
  m.original = h.qwOriginalSize;
  m.crc = h.wCrc;
  m.ok = true;
  return m;
}

ov::DecodeResult decode_once(const fs::path& arc, const Member& m) {
  FileSource src(arc, m.data_at);
  ov::CodecJob job;
  job.method = m.method;
  job.input = &src;
  job.packed_size = m.packed;
  job.original_size = m.original;
  return ov::decode_member(job);
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Best of `runs` wall times of a shell command; negative when it fails.
double time_command(const std::string& cmd, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    best = std::min(best, seconds_since(t));
  }
  return best;
}

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The process's own peak resident set (VmHWM), in KiB.
long own_peak_kib() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Peak resident set of a fresh process that decodes the member and nothing
// else (with m = null: one that only starts), in KiB.
long child_peak_kib(const char* self, const fs::path& arc, const Member* m) {
  std::string cmd = std::string(self) + (m ? " --one " + arc.string() + " " + std::to_string(m->method) + " " +
                                                 std::to_string(m->data_at) + " " + std::to_string(m->packed) + " " +
                                                 std::to_string(m->original)
                                           : std::string(" --idle"));
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kib = -1;
  if (std::fscanf(p, "%ld", &kib) != 1) kib = -1;
  pclose(p);
  return kib;
}

int decode_one(char** argv) {
  Member m;
  m.method = std::atoi(argv[3]);
  m.data_at = std::strtoull(argv[4], nullptr, 10);
  m.packed = std::strtoull(argv[5], nullptr, 10);
  m.original = std::strtoull(argv[6], nullptr, 10);
  int rc = decode_once(argv[2], m).error ? 1 : 0;
  std::printf("%ld\n", own_peak_kib());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && std::strcmp(argv[1], "--one") == 0) return decode_one(argv);
  if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0) {
    std::printf("%ld\n", own_peak_kib());
    return 0;
  }
  const size_t mb = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 24;
  const size_t limit = mb << 20;
  const bool lha = have_tool("lha");

  char tmpl[] = "/tmp/ov_decode_bench_XXXXXX";
  const fs::path dir = mkdtemp(tmpl);

  struct Corpus {
    const char* name;
    Bytes data;
  };
  std::vector<Corpus> corpora;
  corpora.push_back({"text", gather("/usr/include", true,
                                    [](const fs::path& p) { return p.extension() == ".h" || p.extension() == ".hpp"; },
                                    limit)});
  corpora.push_back({"binaries", gather("/usr/lib/x86_64-linux-gnu", false,
                                        [](const fs::path& p) { return p.filename().string().find(".so") != std::string::npos; },
                                        limit)});
  Bytes rnd(limit);
  std::mt19937_64 rng(42);
  for (size_t i = 0; i + 8 <= rnd.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(&rnd[i], &v, 8);
  }
  corpora.push_back({"random", std::move(rnd)});

  struct Peer {
    const char* name;
    const char* cmd;   // %s: the archive
    bool lh1;          // reads -lh1-
  };
  const Peer peers[] = {
      {"7z", "7z t %s >/dev/null 2>&1", false},
      {"bsdtar", "bsdtar -xOf %s >/dev/null 2>&1", false},
      {"lhasa", "lhasa t %s >/dev/null 2>&1", true},
  };
  std::vector<const Peer*> present;
  for (const Peer& p : peers) {
    std::string tool(p.cmd, std::strchr(p.cmd, ' '));
    if (have_tool(tool.c_str())) present.push_back(&p);
  }

  std::printf("decode_bench: %zu MB per corpus, best of %d runs, MB/s of original data (1 MB = 2^20 bytes)\n\n", mb, kRuns);
  std::printf("%-9s %-6s %7s %6s %9s", "corpus", "method", "MB", "ratio", "ours");
  for (const Peer* p : present) std::printf(" %9s", p->name);
  std::printf(" %12s\n", "ours/fastest");

  double worst_ratio = 1e30;
  long worst_peak = 0;
  fs::path peak_arc;
  Member peak_member;
  for (Corpus& c : corpora) {
    fs::path src = dir / (std::string(c.name) + ".dat");
    write_file(src, c.data);
    for (int method : {5, 6, 7, 1}) {
      fs::path arc = dir / (std::string(c.name) + "_lh" + std::to_string(method) + ".lzh");
      if (method == 1) {
        ov::MemorySource in(c.data);
        ov::VectorSink out;
        Host host;
        host.data = &c.data;
        host.src = &in;
        host.sink = &out;
        ov::EncodeJob job;
        job.method = ov::PackMethod::Lh1;
        job.force_lh1 = job.pin_method = true;
        job.input = &in;
        job.size = c.data.size();
        job.output = &out;
        ov::EncodeResult r = ov::encode_member(job, host);
        if (r.error) continue;
        char id[6];
        ov::method_id_of(r.method, id);
        write_file(arc, level0_archive(id, out.bytes, c.data));
      } else {
        if (!lha) continue;
        std::string cmd = "cd " + dir.string() + " && lha c2o" + std::to_string(method) + " " + arc.string() + " " +
                          src.filename().string() + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) continue;
      }
      Member m = first_member(arc);
      if (!m.ok) continue;
      const double size_mb = static_cast<double>(m.original) / (1 << 20);
      char label[8];
      std::snprintf(label, sizeof label, "-lh%d-", m.method);

      // Rounds of one run each, ours and every peer in turn, so that all of
      // them meet the same load on the machine; the best of the rounds counts.
      std::vector<const Peer*> rivals;
      for (const Peer* p : present)
        if (m.method != 1 || p->lh1) rivals.push_back(p);
      double ours = 1e30;
      std::vector<double> best(rivals.size(), 1e30);
      bool good = true;
      for (int round = 0; round < kRuns; ++round) {
        auto t = Clock::now();
        ov::DecodeResult r = decode_once(arc, m);
        ours = std::min(ours, seconds_since(t));
        good = good && r.error == 0 && r.crc == m.crc && r.produced == m.original;
        for (size_t k = 0; k < rivals.size(); ++k) {
          if (best[k] < 0) continue;
          char cmd[1024];
          std::snprintf(cmd, sizeof cmd, rivals[k]->cmd, arc.c_str());
          double tp = time_command(cmd, 1);
          best[k] = tp < 0 ? -1 : std::min(best[k], tp);
        }
      }
      std::printf("%-9s %-6s %7.1f %5.1f%% %9.1f", c.name, label, size_mb,
                  100.0 * static_cast<double>(m.packed) / static_cast<double>(m.original), size_mb / ours);
      double fastest = 0;
      for (const Peer* p : present) {
        auto it = std::find(rivals.begin(), rivals.end(), p);
        if (it == rivals.end()) {
          std::printf(" %9s", "-");
          continue;
        }
        double tp = best[static_cast<size_t>(it - rivals.begin())];
        if (tp < 0) {
          std::printf(" %9s", "failed");
          continue;
        }
        fastest = std::max(fastest, size_mb / tp);
        std::printf(" %9.1f", size_mb / tp);
      }
      if (fastest > 0) {
        double ratio = (size_mb / ours) / fastest;
        worst_ratio = std::min(worst_ratio, ratio);
        std::printf(" %11.2fx", ratio);
      }
      std::printf("%s%s\n", m.method != method ? "  (stored by the writer)" : "", good ? "" : "  OUTPUT WRONG");
      long peak = child_peak_kib(argv[0], arc, &m);
      if (peak > worst_peak) {
        worst_peak = peak;
        peak_arc = arc;
        peak_member = m;
      }
    }
    fs::remove(src);
  }
  long idle = child_peak_kib(argv[0], {}, nullptr);
  std::printf("\nworst ours/fastest peer: %.2fx\n", worst_ratio);
  std::printf("peak resident memory of a process that decodes one member: %ld KiB (%s); of one that only starts: %ld KiB;"
              " the decoder's share: %ld KiB\n",
              worst_peak, peak_arc.filename().c_str(), idle, worst_peak - idle);
  fs::remove_all(dir);
  return 0;
}

// Packing speed and ratio of -lh5-, -lh6-, -lh7- and -lh1- on generated
// corpora (text: system headers; binaries: shared libraries; random bytes),
// beside jlha ("lha", when installed) at the same method in the same run.
// Prints its figures; never a test.
//
//   encode_bench [MB per corpus, default 16]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/codec/encoder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

struct CountSink final : ov::ByteSink {
  uint64_t n = 0;
  bool write(const uint8_t*, size_t k) override {
    n += k;
    return true;
  }
};

// Attempts start over: the source from its beginning, the count from 0.
struct Host final : ov::EncodeHost {
  // All three pointers are borrowed and rewind() uses them unchecked, so they must be set before
  // encode_member is called. The assignment in rewind() replaces the contents of the source
  // object, not its address, so the job's input pointer stays valid across attempts.
  const Bytes* data = nullptr;
  ov::MemorySource* src = nullptr;
  CountSink* sink = nullptr;
  bool rewind() override {
    *src = ov::MemorySource(*data);
    sink->n = 0;
    return true;
  }
};

// Returns at most limit bytes, and fewer when the roots hold less. The file that crosses the limit
// is read whole and then cut: with a limit of 16 MiB and 15 MiB gathered, a 3 MiB file makes 18
// MiB, trimmed back to 16. A root that cannot be opened reports through ec instead of throwing and
// adds nothing.
Bytes gather(const std::vector<fs::path>& roots, bool (*want)(const fs::path&), size_t limit) {
  std::vector<fs::path> files;
  for (const fs::path& r : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(r, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && !it->is_symlink(ec) && want(it->path())) files.push_back(it->path());
    }
  }
  // Directory iteration has no fixed order; sorting makes the same set of files yield the same
  // corpus on each run.
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const fs::path& p : files) {
    if (out.size() >= limit) break;
    std::ifstream f(p, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out.insert(out.end(), b.begin(), b.end());
  }
  out.resize(std::min(out.size(), limit));
  return out;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor time (user + system) of this process or of its finished children.
double cpu_seconds(int who) {
  // User and system parts are added separately and need no carry: 1 s + 600000 us and 0 s + 700000
  // us give 1 + 1.3 = 2.3. Callers use only the difference of two readings. For RUSAGE_CHILDREN
  // the kernel counts a child only once it has been waited for.
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Both times come from one run, the one with the shortest wall time, so cpu is not a minimum of
// its own.
struct Figure {
  double seconds = 0;
  double cpu = 0;
  uint64_t packed = 0;
  int method = -1;
};

// Each repeat builds its source, sink and host anew, because a run consumes the input and raises
// the count. An encoder error ends the whole program with status 1, so a returned figure stands
// for a completed packing.
Figure ours(const Bytes& data, ov::PackMethod m, int repeats) {
  Figure best;
  for (int r = 0; r < repeats; ++r) {
    ov::MemorySource src(data);
    CountSink sink;
    Host host;
    host.data = &data;
    host.src = &src;
    host.sink = &sink;
    ov::EncodeJob job;
    job.method = m;
    job.source_name = u"corpus.dat";
    job.input = &src;
    job.size = data.size();
    job.output = &sink;
    // The clocks start after the job is set up, so the figures cover encode_member alone,
    // including attempts it starts over through the host.
    const auto t0 = Clock::now();
    const double c0 = cpu_seconds(RUSAGE_SELF);
    const ov::EncodeResult res = ov::encode_member(job, host);
    const double s = seconds_since(t0), c = cpu_seconds(RUSAGE_SELF) - c0;
    if (res.error) {
      std::fprintf(stderr, "encode error %#x\n", res.error);
      std::exit(1);
    }
    // The first run has to be taken unconditionally: best.seconds starts at 0, which no measured
    // time could beat. The method stored is the one the encoder reports, which may differ from the
    // m asked for.
    if (r == 0 || s < best.seconds) best = {s, c, res.packed_size, res.method};
  }
  return best;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// jlha at option o5/o6/o7: wall time of the whole command and the packed size
// as lhasa lists it.
Figure jlha(const fs::path& dir, const fs::path& file, int method, int repeats) {
  Figure best;
  const fs::path arc = dir / ("j" + std::to_string(method) + ".lzh");
  for (int r = 0; r < repeats; ++r) {
    // Each repeat starts without the archive of the previous one. The removal comes before the
    // clock is read, so it is not timed.
    fs::remove(arc);
    // The command runs inside dir and names the input by its bare file name, so file must lie in
    // dir.
    const std::string cmd = "cd " + dir.string() + " && lha aqo" + std::to_string(method) + " " + arc.string() + " " +
                            file.filename().string() + " >/dev/null 2>&1";
    const auto t0 = Clock::now();
    const double c0 = cpu_seconds(RUSAGE_CHILDREN);
    // system() returns after the shell has ended, so its processor time, with that of the children
    // it waited for, is already in RUSAGE_CHILDREN when it is read below.
    if (std::system(cmd.c_str()) != 0) return {};
    const double s = seconds_since(t0), c = cpu_seconds(RUSAGE_CHILDREN) - c0;
    if (r == 0 || s < best.seconds) best.seconds = s, best.cpu = c;
  }
  const std::string list = "lhasa v " + arc.string() + " 2>/dev/null";
  if (FILE* p = popen(list.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      unsigned long long packed = 0, size = 0;
      char name[64];
      // A line counts only if it has a word, then two numbers, and "-lh" somewhere in it. For
      // instance "x 700 1000 -lh5-" sets packed to 700, while a heading without numbers is passed
      // over. If no line fits, packed stays 0.
      if (std::sscanf(line, "%63s %llu %llu", name, &packed, &size) == 3 && std::strstr(line, "-lh")) best.packed = packed;
    }
    pclose(p);
  }
  best.method = method;
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const size_t limit = mb << 20;
  struct Corpus {
    const char* name;
    Bytes data;
  };
  std::vector<Corpus> corpora;
  corpora.push_back({"text", gather({"/usr/include"}, [](const fs::path& p) { return p.extension() == ".h"; }, limit)});
  corpora.push_back({"binaries", gather({"/usr/lib/x86_64-linux-gnu"},
                                        [](const fs::path& p) { return p.filename().string().find(".so") != std::string::npos; },
                                        limit)});
  // Random bytes are capped at 4 MiB even when the other corpora are larger; a smaller limit still
  // applies.
  Bytes rnd(std::min<size_t>(limit, size_t{4} << 20));
  // The fixed seed gives the same random bytes on each run. The size is a whole number of MiB, so
  // steps of 8 fill the buffer with no tail left over.
  std::mt19937_64 rng(1);
  for (size_t i = 0; i + 8 <= rnd.size(); i += 8) {
    const uint64_t v = rng();
    std::memcpy(rnd.data() + i, &v, 8);
  }
  corpora.push_back({"random", rnd});

  // Both tools are needed: lha does the packing, and the packed size is read from lhasa's listing.
  const bool with_jlha = have("lha") && have("lhasa");
  // The process id in the name keeps simultaneous runs out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("ov_encode_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  double startup = 0, startup_cpu = 0;
  if (with_jlha) {
    // The temporary stream closes at the end of this statement, so the byte is on file before the
    // command below reads it.
    std::ofstream(dir / "tiny").put('x');
    const Figure f = jlha(dir, dir / "tiny", 5, 3);
    startup = f.seconds;
    startup_cpu = f.cpu;
    std::printf("jlha start-up (1-byte file): %.3f s wall, %.3f s processor; subtracted in the net columns\n", startup,
                startup_cpu);
  }
  std::printf("wall: elapsed time; cpu: processor time of all threads (jlha runs several)\n");
  std::printf("%-9s %-6s %6s | %9s %8s %7s | %9s %8s %8s %7s | %6s %6s %6s\n", "corpus", "method", "MB", "ours MB/s",
              "cpu MB/s", "ratio", "jlha MB/s", "net MB/s", "cpu net", "ratio", "wall", "net", "cpu");
  for (const Corpus& c : corpora) {
    // Sizes are asked for in units of 2^20 bytes but reported in units of 10^6: a full 16 MB
    // corpus is 16777216 bytes and shows as 16.8.
    const double size_mb = double(c.data.size()) / 1e6;
    fs::path file = dir / (std::string(c.name) + ".dat");
    // The inner block closes the stream, and so flushes it, before jlha() opens the file.
    if (with_jlha) {
      std::ofstream f(file, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.data.data()), static_cast<std::streamsize>(c.data.size()));
    }
    for (int method : {5, 6, 7, 1}) {
      const ov::PackMethod pm = method == 5   ? ov::PackMethod::Lh5
                                : method == 6 ? ov::PackMethod::Lh6
                                : method == 7 ? ov::PackMethod::Lh7
                                              : ov::PackMethod::Lh1;
      const Figure o = ours(c.data, pm, 3);
      const double our_speed = size_mb / o.seconds, our_cpu = size_mb / o.cpu;
      // The ratio is packed size over original size, so lower is better: 4000000 bytes from
      // 16000000 give 25 %.
      const double our_ratio = 100.0 * double(o.packed) / double(c.data.size());
      char stored = o.method == 0 ? '*' : ' ';
      if (with_jlha && method != 1) {
        const Figure j = jlha(dir, file, method, 2);
        // Net speed leaves out the start-up measured on the tiny file: 16.8 MB in 2.1 s is 8.0
        // MB/s, and with 0.1 s of start-up it is 16.8 / 2.0 = 8.4. The floor of 1e-9 keeps the
        // divisor positive when a run takes no longer than the start-up did.
        const double js = size_mb / j.seconds, jn = size_mb / std::max(1e-9, j.seconds - startup);
        const double jc = size_mb / std::max(1e-9, j.cpu - startup_cpu);
        const double jr = 100.0 * double(j.packed) / double(c.data.size());
        // The last three columns divide our speed by jlha's, so a value above 1 means ours is
        // faster.
        std::printf("%-9s -lh%d-  %6.1f | %9.2f %8.2f %6.2f%%%c| %9.2f %8.2f %8.2f %6.2f%% | %5.2fx %5.2fx %5.2fx\n",
                    c.name, method, size_mb, our_speed, our_cpu, our_ratio, stored, js, jn, jc, jr, our_speed / js,
                    our_speed / jn, our_cpu / jc);
      } else {
        std::printf("%-9s -lh%d-  %6.1f | %9.2f %8.2f %6.2f%%%c| %9s %8s %8s %7s |\n", c.name, method, size_mb, our_speed,
                    our_cpu, our_ratio, stored, "-", "-", "-", "-");
      }
      // Rows take a long time to compute; flushing shows each one at once even when the output
      // goes to a pipe.
      std::fflush(stdout);
    }
  }
  std::printf("* stored: the data did not compress; the time is that of finding it out and storing.\n");
  if (with_jlha) std::printf("jlha has no -lh1- writer (its o1 switch packs -lh5-): the -lh1- rows stand alone.\n");
  // With an error code, a failed clean-up does not throw and leaves the exit status alone.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

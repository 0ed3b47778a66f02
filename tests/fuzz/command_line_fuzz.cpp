// The whole command-line grammar: a command line and up to three response
// files (which may name each other and themselves), in UTF-16 or ANSI. The
// parse ends, and what it hands on keeps its documented limits.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/base/byte_io.h"
#include "engine/command/command_line.h"
#include "engine/command/tokenizer.h"

namespace {

// Aborting makes the fuzzer report the input as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

class NullLog final : public ov::LogWriter {
 public:
  void write(ov::u16view text) override { size_ += text.size(); }
  ov::u16view line_end() const override { return u"\r\n"; }
  // Saying the log is active sends code that asks first down its logging path.
  bool active() const override { return true; }
  size_t size_ = 0;
};

// Answers the parser's questions from memory, so a run depends on the input bytes alone and not on
// the machine's folders or files.
class Host final : public ov::CommandLineHost {
 public:
  ov::u16string current_directory() override { return u"C:\\work"; }
  bool current_directory_of(ov::u16view dir, ov::u16string& out) override {
    if (dir.size() < 2) return false;
    // Drops the first two characters, the drive and colon: "E:x" becomes "D:\cur\x".
    out = u"D:\\cur\\" + ov::u16string(dir.substr(2));
    return true;
  }
  std::unique_ptr<ov::ByteSource> open_response_file(ov::u16view name) override {
    ++opened;
    auto it = files.find(ov::u16string(name));
    if (it == files.end()) return nullptr;
    // The source reads from the string held in the map, so files must not change while a response
    // file is open.
    return std::make_unique<ov::MemorySource>(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()));
  }
  bool needs_short_names(ov::u16view) override { return shortNames; }
  bool short_name(ov::u16view path, ov::u16string& out) override {
    if (path.size() < 3) return false;
    // Keeps the root and replaces the rest: "C:\work\a" becomes "C:\SHORT~1".
    out = ov::u16string(path.substr(0, 3)) + u"SHORT~1";
    return true;
  }
  std::map<ov::u16string, std::string> files;
  bool shortNames = false;
  size_t opened = 0;
};

// Splits the input at 0xFF 0xFF pairs: the line (UTF-16LE), then the bodies
// of the response files "r0", "r1" and "r2".
std::vector<std::string> parts(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    // After three separators there are four parts, and further 0xFF pairs stay in the last body as
    // data.
    if (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFF && out.size() < 4) {
      out.emplace_back();
      ++i;
      continue;
    }
    out.back() += static_cast<char>(data[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bits 0 and 1 set the two input flags, bit 2 short names, bit 3 the code page and bit 4 the
  // base directory.
  const uint8_t control = data[0];
  std::vector<std::string> p = parts(data + 1, size - 1);
  ov::u16string line;
  // Low byte first; an odd last byte is dropped. Writing the test as i + 1 also keeps an empty
  // line from wrapping below zero.
  for (size_t i = 0; i + 1 < p[0].size(); i += 2)
    line += static_cast<char16_t>(static_cast<uint8_t>(p[0][i]) | static_cast<uint8_t>(p[0][i + 1]) << 8);
  Host host;
  host.shortNames = control & 4;
  // The lookup compares names exactly, so each body is stored under its full path here and its
  // bare name below. p[1] becomes r0.
  for (size_t i = 1; i < p.size(); ++i) host.files[u"C:/work/r" + ov::u16string(1, static_cast<char16_t>(u'0' + i - 1))] = p[i];
  for (size_t i = 1; i < p.size(); ++i) host.files[u"r" + ov::u16string(1, static_cast<char16_t>(u'0' + i - 1))] = p[i];

  std::vector<ov::u16string> tokens = ov::setarg(line);
  ov::CommandLineInput in;
  in.tokens = &tokens;
  in.wideExport = control & 1;
  in.anyCommandLetter = control & 2;
  in.ansiCodePage = (control & 8) ? 65001 : 1252;
  ov::EngineOptions opt;
  ov::SearchNameList patterns;
  ov::initpat(patterns);
  NullLog log;
  ov::ParsedCommand out;
  ov::CommandLineError err;
  const uint32_t rc = ov::GetCommand(in, opt, patterns, host, log, out, err, (control & 16) ? u"E:\\base\\" : u"");
  if (rc == 0) {
    check(out.archiveName.size() <= ov::kMaxArchiveName);
    check(out.command != 0);
  } else {
    // A failure must give a code of 0x8000 or more; smaller nonzero values count as a broken
    // contract.
    check(rc >= 0x8000);
  }
  // Pairs with initpat and runs after failed parses too.
  ov::freepat(patterns);
  return 0;
}

/*
 * Runs command lines through setarg and GetCommand and checks the command letter, archive name,
 * search patterns and error details that come back. Parse builds fresh tokens, options, log and
 * pattern list for each line, so only the FakeHost carries state from one call to the next. The
 * host answers from memory, so a test sets its files or shortNames before it parses.
 */
#include "engine/command/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/base/error_codes.h"
#include "engine/command/tokenizer.h"

namespace ov {
namespace {

class NullLog final : public LogWriter {
 public:
  void write(u16view text) override { text_ += text; }
  u16view line_end() const override { return u"\r\n"; }
  bool active() const override { return true; }
  u16string text_;
};

class FakeHost final : public CommandLineHost {
 public:
  u16string current_directory() override { return u"C:\\work"; }
  bool current_directory_of(u16view dir, u16string& out) override {
    out = u"D:\\cur\\" + u16string(dir.substr(2));
    return true;
  }
  std::unique_ptr<ByteSource> open_response_file(u16view name) override {
    auto it = files.find(u16string(name));
    if (it == files.end()) return nullptr;
    // The span points into the string held in files, so that entry must stay unchanged while the
    // source is being read.
    return std::make_unique<MemorySource>(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()));
  }
  bool needs_short_names(u16view) override { return shortNames; }
  bool short_name(u16view, u16string&) override { return false; }
  std::map<u16string, std::string> files;
  bool shortNames = false;
};

struct Parsed {
  uint32_t rc;
  ParsedCommand cmd;
  CommandLineError err;
  SearchNameList patterns;
  u16string log;
};

Parsed Parse(const char16_t* line, FakeHost& host, bool wide = true) {
  Parsed p;
  auto tokens = setarg(line);
  CommandLineInput in;
  in.tokens = &tokens;
  in.wideExport = wide;
  EngineOptions opt;
  NullLog log;
  initpat(p.patterns);
  p.rc = GetCommand(in, opt, p.patterns, host, log, p.cmd, p.err, u"");
  p.log = log.text_;
  return p;
}

// Joins each node as base|pattern in list order, with "-" where a node has no base directory.
std::vector<u16string> PatternsWithBase(const SearchNameList& list) {
  std::vector<u16string> r;
  for (const auto& n : list.nodes) r.push_back((n.pwszBaseDir ? *n.pwszBaseDir : u16string(u"-")) + u"|" + n.wszPattern);
  return r;
}

TEST(GetCommand, PositionsBaseDirectoriesAndLiteralNames) {
  FakeHost host;
  auto p = Parse(u"x arc.lzh sub\\ a.txt -gc-name -gcdir\\ ./ b", host);
  ASSERT_EQ(p.rc, 0u);
  EXPECT_EQ(p.cmd.command, u'X');
  EXPECT_EQ(p.cmd.archiveName, u"C:/work/arc.lzh");
  EXPECT_EQ(PatternsWithBase(p.patterns),
            (std::vector<u16string>{u"C:\\work\\sub\\|a.txt", u"C:\\work\\sub\\|-name", u"C:\\work\\sub\\|dir/",
                                    u"C:\\work\\|b"}));
}

TEST(GetCommand, ArchiveFirstMeansListAndTrailingBaseGetsStarDotStar) {
  FakeHost host;
  auto p = Parse(u"\"my arc.lzh\" out\\", host);
  ASSERT_EQ(p.rc, 0u);
  EXPECT_EQ(p.cmd.command, u'L');
  EXPECT_EQ(p.cmd.archiveName, u"C:/work/my arc.lzh");
  EXPECT_EQ(PatternsWithBase(p.patterns), (std::vector<u16string>{u"C:\\work\\out\\|*.*"}));
  auto d = Parse(u"D: arc", host);  // "D:" as the first argument is no command: it is the archive
  EXPECT_EQ(d.cmd.command, u'L');
}

TEST(GetCommand, ResponseFileTokensAndNoNesting) {
  FakeHost host;
  // The literal is split after the byte order mark because the "e" would otherwise be read as
  // another hex digit of \xBF.
  host.files[u"list.txt"] = std::string("\xEF\xBB\xBF" "e arc @other.txt \"a b.txt\"");
  auto p = Parse(u"@list.txt c.txt", host);
  ASSERT_EQ(p.rc, 0u);
  EXPECT_EQ(p.cmd.command, u'E');
  // The list's tokens take the place of @list.txt, ahead of c.txt, and @other.txt inside it stays
  // a plain name.
  EXPECT_EQ(PatternsWithBase(p.patterns),
            (std::vector<u16string>{u"C:\\work\\|@other.txt", u"C:\\work\\|a b.txt", u"C:\\work\\|c.txt"}));
  auto missing = Parse(u"e arc @nothere.txt", host);
  EXPECT_EQ(missing.rc, ERR_RESPONSE_FILE);
  EXPECT_EQ(missing.err.name, u"nothere.txt");
}

TEST(GetCommand, Errors) {
  FakeHost host;
  EXPECT_EQ(Parse(u"", host).rc, ERR_NO_ARCHIVE_NAME);
  // The lone "a" is not taken as an archive name.
  EXPECT_EQ(Parse(u"-r a", host).rc, ERR_NO_ARCHIVE_NAME);
  auto d = Parse(u"d arc", host);
  EXPECT_EQ(d.rc, ERR_NO_FILE_NAME);
  EXPECT_EQ(d.err.systemError, SYS_INVALID_DATA);
  auto bad = Parse(u"e arc ...\\", host);
  EXPECT_EQ(bad.rc, ERR_INVALID_PATH);
  EXPECT_EQ(bad.err.name, u"...\\");
}

TEST(GetCommand, ShortNameVolumeCutsTheNewArchiveName) {
  FakeHost host;
  host.shortNames = true;
  auto p = Parse(u"a \"C:\\dir\\long name here.lzhx\" f", host);
  ASSERT_EQ(p.rc, 0u);
  // With short_name failing, the name is cut to 8.3 form: spaces go, "longnamehere" keeps 8
  // characters and "lzhx" keeps 3.
  EXPECT_EQ(p.cmd.archiveName, u"C:/dir/longname.lzh");
}

TEST(GetCommand, LongArchiveNameIsCut) {
  FakeHost host;
  // 100,003 characters with the drive prefix; the excess is cut without an error.
  u16string line = u"l C:\\" + u16string(100000, u'x');
  auto p = Parse(line.c_str(), host);
  ASSERT_EQ(p.rc, 0u);
  EXPECT_EQ(p.cmd.archiveName.size(), kMaxArchiveName);
}

}  // namespace
}  // namespace ov

/*
 * Parses the command line into a command letter, an archive name and a list of file patterns.
 * Parser::run() takes words from the token list, or from a response file while one is open, and
 * hands each to take(). That tries it as a switch, then as a response file, and otherwise uses it
 * by position: command, archive, then files. Each pattern is registered with the base directory in
 * force at that moment, so the order of the arguments matters. The first error fills in the error
 * record and ends the parse.
 */
#include "engine/command/command_line.h"

#include "engine/base/system_hooks.h"
#include "engine/base/error_codes.h"
#include "engine/command/response_file.h"
#include "engine/command/switch_parser.h"

namespace ov {
namespace {

// Negative positions name what is still expected; from 0 on the position counts the file names
// taken.
constexpr int kExpectCommand = -2;
constexpr int kExpectArchive = -1;

bool is_sep(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t upper(char16_t c) { return system_hooks().upper(c); }

bool is_absolute(u16view name) {
  if (!name.empty() && is_sep(name[0])) return true;
  return name.size() >= 3 && name[1] == u':' && is_sep(name[2]);
}

u16string to_internal_separators(u16view s) {
  u16string r(s);
  for (auto& c : r)
    if (c == u'\\' || c == 0xFFFF) c = u'/';
  return r;
}

// The last component cut to 8.3, spaces removed: the form a short-name volume
// would give a file that does not exist yet.
u16string cut_to_short_form(u16view name) {
  // For example, dir\long file name.text becomes dir\longfile.tex: the spaces go first, then the
  // base is cut to 8 characters and the extension to 3. The last dot divides the two.
  size_t slash = name.find_last_of(u"/\\");
  size_t start = slash == u16view::npos ? 0 : slash + 1;
  u16string dir(name.substr(0, start));
  u16string last;
  for (char16_t c : name.substr(start))
    if (c != u' ') last.push_back(c);
  size_t dot = last.rfind(u'.');
  u16string base = last.substr(0, dot), ext;
  if (dot != u16string::npos) ext = last.substr(dot + 1);
  if (base.size() > 8) base.resize(8);
  if (ext.size() > 3) ext.resize(3);
  return dir + base + (dot != u16string::npos ? u"." + ext : u16string());
}

class Parser {
 public:
  Parser(const CommandLineInput& in, EngineOptions& opt, SearchNameList& patterns, CommandLineHost& host,
         LogWriter& log, ParsedCommand& out, CommandLineError& err)
      : in_(in), opt_(opt), patterns_(patterns), host_(host), log_(log), out_(out), err_(err) {}

  uint32_t run(u16view initialBaseDir) {
    // The base directory is set before any argument is read, so a file name can be registered even
    // if no directory precedes it.
    if (uint32_t e = regbdir(initialBaseDir, host_, path_check_state().nBadPathLevel, base_))
      return fail(e, initialBaseDir, memory_error(e));
    u16string arg;
    size_t next = 0;
    const auto& tokens = *in_.tokens;
    for (;;) {
      bool fromFile = false;
      if (response_) {
        if (response_->next(arg)) {
          fromFile = true;
        } else {
          // The reader works on the source, so it is released first. Parsing then goes on with the
          // token after the response file's name.
          response_.reset();
          responseSource_.reset();
          continue;
        }
      } else if (next < tokens.size()) {
        arg = tokens[next++];
      } else {
        break;
      }
      if (arg.empty()) continue;  // "" stands for nothing
      if (uint32_t e = take(arg, fromFile)) return e;
    }
    return finish();
  }

 private:
  // Only running out of memory has a system error of its own here; other codes report 0.
  static uint32_t memory_error(uint32_t e) { return e == ERR_HEAP_OVERFLOW ? uint32_t{SYS_NOT_ENOUGH_MEMORY} : 0; }
  uint32_t fail(uint32_t code, u16view name, uint32_t sys) {
    err_.code = code;
    err_.name = u16string(name);
    err_.systemError = sys;
    return code;
  }

  uint32_t take(const u16string& arg, bool fromFile) {
    // Switches are recognised at any position and do not move it, so they may stand before,
    // between or after the names.
    SwitchResult kind = ParseSwitchArgument(arg, opt_, log_);
    if (kind == SwitchResult::Switch) return 0;
    // A response file cannot open another one: while one is being read, a word with the prefix is
    // treated as an ordinary argument.
    if (kind == SwitchResult::NotSwitch && opt_.wResponsePrefix && !arg.empty() &&
        arg[0] == opt_.wResponsePrefix && !fromFile && !response_)
      return open_response(u16view(arg).substr(1));
    bool literal = kind == SwitchResult::LiteralName;
    // A literal name loses its first three characters here and is never tried as a command or as a
    // base directory.
    u16view text = literal ? u16view(arg).substr(3) : u16view(arg);
    if (position_ == kExpectCommand) {
      if (!literal && take_command(text)) return 0;
      // Without a command the listing is assumed and the same word goes on to be the archive name:
      // a.lzh alone acts as L a.lzh.
      out_.command = u'L';
      position_ = kExpectArchive;
    }
    if (position_ == kExpectArchive) return take_archive(text);
    return take_file(text, literal);
  }

  uint32_t open_response(u16view name) {
    // The host records the system's reason for a file it cannot open.
    last_error().system = 0;
    responseSource_ = host_.open_response_file(name);
    if (!responseSource_) {
      // Read at once, before another call can change the recorded error; if the host left no
      // reason, file not found is reported.
      const uint32_t sys = last_error().system;
      return fail(ERR_RESPONSE_FILE, name, sys ? sys : uint32_t{SYS_FILE_NOT_FOUND});
    }
    auto mode = in_.wideExport ? ResponseFileReader::Utf16LE : ResponseFileReader::Ansi;
    response_ = std::make_unique<ResponseFileReader>(*responseSource_, mode, in_.ansiCodePage);
    return 0;
  }

  bool take_command(u16view text) {
    // Longer words are never commands, so a first argument of several letters falls through to the
    // archive name.
    if (text.size() != 1) return false;
    char16_t c = upper(text[0]);
    bool letter = c >= u'A' && c <= u'Z';
    if (!(in_.anyCommandLetter ? letter : is_command_letter(c))) return false;
    out_.command = c;
    out_.bModifying = is_modifying_command(c);
    // The options are set as soon as the letter is met, so switches further along the line are
    // parsed after them.
    if (c == u'X') {
      opt_.bUseDirNames = true;
      opt_.bNoAskOverwrite = true;
      opt_.bNoAskMkdir = true;
    }
    position_ = kExpectArchive;
    return true;
  }

  uint32_t take_archive(u16view text) {
    u16string name;
    if (is_absolute(text)) {
      name = u16string(text);
    } else {
      // A relative archive name is joined to the current directory, not to the base directory used
      // for file names.
      name = host_.current_directory();
      if (!name.empty() && !is_sep(name.back())) name.push_back(u'\\');
      name += text;
    }
    if (name.size() > kMaxArchiveName) name.resize(kMaxArchiveName);
    if (host_.needs_short_names(name)) {
      u16string shortName;
      // An archive that has no short name yet gets one made from its long name. The result is
      // limited in length again because it replaces the name cut above.
      name = host_.short_name(name, shortName) ? shortName : cut_to_short_form(name);
      if (name.size() > kMaxArchiveName) name.resize(kMaxArchiveName);
    }
    out_.archiveName = to_internal_separators(name);
    position_ = 0;
    return 0;
  }

  uint32_t take_file(u16view text, bool literal) {
    // A trailing separator or colon marks a base directory for the names that follow. It does not
    // count as a file name, so a line ending with one still gets the default pattern, in that
    // directory.
    if (!literal && !text.empty() && (is_sep(text.back()) || text.back() == u':')) {
      u16view dir = (text == u".\\" || text == u"./") ? u16view() : text;
      BaseDir base;
      if (uint32_t e = regbdir(dir, host_, path_check_state().nBadPathLevel, base))
        return fail(e, text, memory_error(e));
      base_ = base;
      return 0;
    }
    if (uint32_t e = regpat(patterns_, to_internal_separators(text), base_)) return fail(e, text, SYS_NOT_ENOUGH_MEMORY);
    ++files_;
    ++position_;
    return 0;
  }

  uint32_t finish() {
    // A negative position means no archive name came, for instance when the line held only
    // switches.
    if (position_ < 0) return fail(ERR_NO_ARCHIVE_NAME, u"", SYS_INVALID_DATA);
    if (files_ == 0) {
      // Deletion must name its files; any other command without names works on *.* in the last
      // base directory.
      if (out_.command == u'D') return fail(ERR_NO_FILE_NAME, u"", SYS_INVALID_DATA);
      if (uint32_t e = regpat(patterns_, u"*.*", base_)) return fail(e, u"*.*", SYS_NOT_ENOUGH_MEMORY);
    }
    return 0;
  }

  const CommandLineInput& in_;
  EngineOptions& opt_;
  SearchNameList& patterns_;
  CommandLineHost& host_;
  LogWriter& log_;
  ParsedCommand& out_;
  CommandLineError& err_;
  int position_ = kExpectCommand;
  int files_ = 0;
  BaseDir base_;
  // Declared before the reader so that it is destroyed after it.
  std::unique_ptr<ByteSource> responseSource_;
  std::unique_ptr<ResponseFileReader> response_;
};

}  // namespace

// Expects an upper-case letter; take_command() converts it first.
bool is_command_letter(char16_t c) {
  for (char16_t l : u16view(u"EXLVPTDAUFMSNCJY"))
    if (c == l) return true;
  return false;
}

bool is_modifying_command(char16_t c) {
  for (char16_t l : u16view(u"AUMFDNCJY"))
    if (c == l) return true;
  return false;
}

uint32_t GetCommand(const CommandLineInput& in, EngineOptions& opt, SearchNameList& patterns,
                    CommandLineHost& host, LogWriter& log, ParsedCommand& out, CommandLineError& err,
                    u16view initialBaseDir) {
  // The parser lives only for this call, so a response file still open after an error is released
  // on return.
  Parser parser(in, opt, patterns, host, log, out, err);
  return parser.run(initialBaseDir);
}

}  // namespace ov

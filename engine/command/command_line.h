// The command-line grammar: command letter, archive name, base directories,
// file patterns and response files, on top of the tokenizer and the switches.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/byte_io.h"
#include "engine/base/text.h"
#include "engine/base/engine_options.h"
#include "engine/base/log_output.h"
#include "engine/format/patterns.h"

namespace ov {

inline constexpr size_t kMaxArchiveName = 512;  // characters, without the terminator

// What the grammar needs from the system besides current directories.
class CommandLineHost : public DirectoryHost {
 public:
  // Opens a response file for reading; null when it cannot be opened.
  virtual std::unique_ptr<ByteSource> open_response_file(u16view name) = 0;
  // True when the volume of `path` keeps only 8.3 names (not NTFS and a
  // maximum component length below 13).
  virtual bool needs_short_names(u16view path) = 0;
  // The system's short form of an existing file; false when it has none.
  virtual bool short_name(u16view path, u16string& out) = 0;
};

struct CommandLineInput {
  const std::vector<u16string>* tokens = nullptr;
  bool wideExport = false;       // response files default to UTF-16LE
  bool anyCommandLetter = false; // the engine's own callers may use any letter
  unsigned ansiCodePage = 0;     // for ANSI response files
};

struct ParsedCommand {
  char16_t command = 0;    // upper-case letter
  bool bModifying = false;
  u16string archiveName;   // absolute, '/' separators, at most 512 characters
};

// A failure of the grammar: engine error, the name to show, the system error.
struct CommandLineError {
  uint32_t code = 0;
  u16string name;
  uint32_t systemError = 0;
};

// The letters accepted as commands from outside callers.
bool is_command_letter(char16_t upper);
bool is_modifying_command(char16_t upper);

// Parses the tokens into `out`, the options and the pattern list. Returns 0 or
// an engine error described in `err`.
// `initialBaseDir` is the default extraction directory when the registry's
// directory mode asks for it, otherwise empty (the current directory).
uint32_t GetCommand(const CommandLineInput& in, EngineOptions& opt, SearchNameList& patterns,
                    CommandLineHost& host, LogWriter& log, ParsedCommand& out, CommandLineError& err,
                    u16view initialBaseDir);

}  // namespace ov

// Whole command lines through the pre-scan, the registry defaults and the
// switch walk: every field stays inside its documented range.
#include <cstdint>
#include <cstring>

#include "engine/base/engine_settings.h"
#include "engine/base/log_output.h"
#include "engine/command/registry_defaults.h"
#include "engine/command/switch_parser.h"
#include "engine/command/tokenizer.h"

namespace {

// Counts the characters logged and drops the text; the total is held against the line's length at
// the end.
struct CountingLog final : ov::LogWriter {
  void write(ov::u16view t) override { chars += t.size(); }
  ov::u16view line_end() const override { return u"\r\n"; }
  bool active() const override { return true; }
  size_t chars = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks registry values; the rest is the UTF-16 line.
  ov::EngineSettings s;
  // For example, 0x35 gives OverWriteMode 1, DirectoryMode 1, TotalBar -1 and MakeDirectoryMode 1.
  s.OverWriteMode = data[0] & 3;
  s.DirectoryMode = (data[0] >> 2) & 1;
  s.TotalBar = (data[0] & 0x10) ? -1 : 0;
  s.MakeDirectoryMode = (data[0] >> 5) & 1;
  // An odd last byte is dropped: a size of 6 leaves 5 bytes, which make 2 characters.
  ov::u16string line((size - 1) / 2, u'\0');
  if (!line.empty()) std::memcpy(line.data(), data + 1, line.size() * 2);

  // This state outlives the call, so without the reset one input could change the result of the
  // next.
  ov::path_check_state() = ov::PathCheckState{};
  const std::vector<ov::u16string> tokens = ov::setarg(line);
  ov::EngineOptions o;
  // The pre-scan's answer is in o before the defaults are applied, and the defaults before the
  // switches are parsed, so a switch can still override a default.
  o.bUseRegistry = ov::prescan_use_registry(tokens, o.bUseRegistry);
  ov::apply_registry_defaults(o, s);
  CountingLog log;
  for (const ov::u16string& t : tokens) {
    const ov::SwitchResult r = ov::ParseSwitchArgument(t, o, log);
    if (r == ov::SwitchResult::LiteralName && t.size() <= 3) __builtin_trap();
  }
  const int pl = ov::path_check_state().nBadPathLevel;
  // The log may hold 40 characters for each one of the line: 10 allow 400, an empty line none.
  const bool ok = o.nAttrMode >= 0 && o.nAttrMode <= 2 && o.nHeaderLevel >= 0 && o.nHeaderLevel <= 3 &&
                  o.nRecurse >= 0 && o.nRecurse <= 2 && o.nRootMode >= 0 && o.nRootMode <= 2 &&
                  o.wszWorkDir.size() <= 512 && o.pwszBasePath.size() <= 512 && pl >= 0 && pl <= 31 &&
                  (o.nPriority == ov::kNoPriority || (o.nPriority >= -15 && o.nPriority <= 2)) &&
                  (o.wSwitchChar == 0 || o.wSwitchChar == u'-' || o.wSwitchChar == u'/') &&
                  log.chars <= line.size() * 40;
  if (!ok) __builtin_trap();
  return 0;
}

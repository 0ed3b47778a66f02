// OvLzhCheckArchive(W) and OvLzhGetFileCount(W): the archive check of
// command W run through the command path on a command line built here.
#include <windows.h>

#include <cstring>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/system_hooks.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/format/archive_scan.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"

namespace ov {
namespace {

// Finds out whether an archive passes the check, and how many members it holds, by running one
// internal W command. The exports go through export_guard into check_archive or file_count, and
// both rely on run_check, which begins the engine call, turns the name into UTF-16, builds the
// line and ends the call. A CheckOutcome left at its defaults means not valid, so a name refused
// on the way reads as a failed check.
struct CheckOutcome {
  bool valid = false;
  int style = 0;
  uint32_t members = 0;
};

bool readable_text(const void* text, bool wide) {
  return wide ? !IsBadStringPtrW(static_cast<LPCWSTR>(text), UINT_PTR(-1))
              : !IsBadStringPtrA(static_cast<LPCSTR>(text), UINT_PTR(-1));
}

// The archive name as one quoted argument. A name that starts with a quote
// is taken up to its closing quote; a quote or control character left inside
// cannot belong to a file name and would split the argument, so such a name
// is refused (empty result).
u16string quoted_archive_name(u16view name) {
  u16string n(name);
  if (!n.empty() && n[0] == u'"') {
    n.erase(0, 1);
    size_t q = n.find(u'"');
    if (q != u16string::npos) {
      // Only blanks may follow the closing quote: "a b.lzh" with trailing blanks gives a b.lzh,
      // while "a" b is refused.
      if (n.find_first_not_of(u' ', q + 1) != u16string::npos) return {};
      n.resize(q);
    }
  }
  if (n.empty()) return {};
  for (char16_t c : n)
    if (c == u'"' || c < 32) return {};
  return u"\"" + n + u"\"";
}

CheckOutcome run_check(const void* name, unsigned mode, bool wide, const char* exportName) {
  CheckOutcome out;
  CallState& cs = call_state();
  // A failed start returns before alloc_call_enter, so the closing steps at the end are not owed.
  if (uint32_t e = Init2(nullptr)) {
    last_error().engine = e;
    return out;
  }
  cs.bWideExport = wide;
  cs.exportName = exportName;
  alloc_call_enter();
  if (!name || !readable_text(name, wide)) {
    if (name) last_error() = LastError{ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER};
  } else {
    u16string text;
    if (wide) {
      text = static_cast<const char16_t*>(name);
    } else {
      const char* s = static_cast<const char*>(name);
      system_hooks().to_utf16(engine_settings().systemCodePage, std::string_view(s, std::strlen(s)), text);
    }
    u16string quoted = quoted_archive_name(text);
    if (!quoted.empty()) {
      u16string line = u"W ";
      // Any of the bits 0x01, 0x02 and 0x10 drops the -gs switch. Mode 0 with a.lzh builds W
      // -gs131072 -jsg1 "a.lzh".
      if (!(mode & 0x13)) line += u"-gs131072 ";
      line += (mode & 0x20) ? u"-jsg0 " : u"-jsg1 ";
      line += quoted;
      cs.opt.bProgress = false;
      cs.opt.bMessageBox = false;
      const CommandOutcome run = RunInternalCommand(line.c_str(), mode);
      // Style and member count are copied even after a failure; callers must look at valid first.
      out.valid = run.code == 0;
      out.style = run.check.style;
      out.members = run.check.members;
    }
  }
  // Refused names come through here too, which keeps alloc_call_enter and alloc_call_end paired.
  CloseAllFiles();
  CloseAllSearches();
  EndCall();
  alloc_call_end(exportName);
  return out;
}

int check_archive(const void* name, int mode, bool wide) {
  const unsigned m = static_cast<unsigned>(mode);
  CheckOutcome r = run_check(name, m, wide, wide ? "OvLzhCheckArchiveW" : "OvLzhCheckArchive");
  if (!r.valid) return 0;
  // Style 3 comes back as 0x8003, and style 0 as a plain 1.
  if ((m & kCheckReportStyle) && r.style != 0) return 0x8000 + r.style;
  return 1;
}

int file_count(const void* name, bool wide) {
  // Mode 1 leaves out the -gs switch. A valid archive without members gives 0, which stays
  // distinct from the -1 of a failure.
  CheckOutcome r = run_check(name, 1, wide, wide ? "OvLzhGetFileCountW" : "OvLzhGetFileCount");
  return r.valid ? static_cast<int>(r.members) : -1;
}

}  // namespace
}  // namespace ov

OV_ENTRY BOOL OVAPI OvLzhCheckArchive(LPCSTR name, int mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::check_archive(name, mode, false);
  });
}
OV_ENTRY BOOL OVAPI OvLzhCheckArchiveW(LPCWSTR name, int mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::check_archive(name, mode, true);
  });
}
OV_ENTRY int OVAPI OvLzhGetFileCount(LPCSTR name) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::file_count(name, false);
  });
}
OV_ENTRY int OVAPI OvLzhGetFileCountW(LPCWSTR name) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::file_count(name, true);
  });
}

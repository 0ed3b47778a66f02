/*
 * Prepares a library's answer for the result dialog and decides whether that dialog applies, from
 * the arguments alone.
 */
#include "frontend/ops/result_text.h"

#include <cstdio>

namespace orvel {

ResultText PrepareResultText(const std::wstring& output, size_t limit, int result) {
  ResultText out{L"", false};
  std::wstring& t = out.text;
  t.reserve(output.size() + output.size() / 16);
  for (size_t i = 0; i < output.size(); ++i) {
    const wchar_t c = output[i];
    if (c == L'\r') {
      t += L"\r\n";
      // Skips the LF of a pair, which would otherwise add a second line break.
      if (i + 1 < output.size() && output[i + 1] == L'\n') ++i;
    } else if (c == L'\n') {
      t += L"\r\n";
    } else {
      t += c;
    }
  }
  if (limit > 0 && t.size() >= limit) {
    // With limit 10, "abcd", CR LF and "efgh" is cut to 9 characters, then back to 6, and "..."
    // makes 9. Without any line break only "..." remains.
    t.resize(limit - 1);
    const size_t end = t.rfind(L"\r\n");
    t.resize(end == std::wstring::npos ? 0 : end + 2);
    t += L"...";
    out.continued = true;
  }
  // Added after the cut so that it is not lost; the text may then exceed the limit.
  if (result >= 0x8000) {
    wchar_t line[40];
    std::swprintf(line, 40, L"\r\n## DLL return code [%04X]", static_cast<unsigned>(result));
    t += line;
  }
  return out;
}

bool ShouldShowResult(const ResultDialogRule& r) {
  if (r.code == L'E' || r.code == L'R' || r.code == L'r') return false;
  if (!r.withDialogs && r.noDialog) return false;
  if (r.fromCommandLine && (r.code == L'u' || r.code == L'd')) return false;
  // The codes l and p need no showResultLog.
  if (!(r.showResultLog || r.code == L'l' || r.code == L'p')) return false;
  switch (r.code) {
    case L'x': return r.extractLog;
    case L'u': return r.addLog || r.commandLineMode;
    case L'd': return r.deleteLog;
    default: return true;
  }
}

}  // namespace orvel

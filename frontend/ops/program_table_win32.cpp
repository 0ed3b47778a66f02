/*
 * Keeps program entries as text in one settings section, with a value for each extension and ten
 * numbered values for the history.
 */
#include "frontend/ops/program_table.h"

#include "frontend/shell/settings.h"

namespace orvel {

namespace {

constexpr size_t kHistoryEntries = 10;

std::wstring HistoryName(size_t i) { return L"Prog" + std::to_wstring(i); }

}  // namespace

ProgramEntry StoredProgramFor(const std::wstring& extension) {
  if (extension.empty()) return {};
  return ParseProgramEntry(ReadSettingString(kSectionExecutable, extension.c_str(), L"", kPathSettingChars));
}

void StoreProgramFor(const std::wstring& extension, const ProgramEntry& entry) {
  if (extension.empty()) return;
  // An empty program is stored without its mode, as plain empty text.
  const std::wstring text = entry.program.empty() ? L"" : FormatProgramEntry(entry);
  // Written even when it reads as the default, so that an emptied entry stays empty.
  WriteSettingString(kSectionExecutable, extension.c_str(), text.c_str(), L"\x1");
}

std::vector<std::wstring> ReadProgramHistory() {
  std::vector<std::wstring> h;
  for (size_t i = 0; i < kHistoryEntries; ++i) {
    const std::wstring v = ReadSettingString(kSectionExecutable, HistoryName(i).c_str(), L"", kPathSettingChars);
    // Gaps close up: with Prog0 empty and Prog1 set, Prog1 comes first in the list.
    if (!v.empty()) h.push_back(v);
  }
  return h;
}

void SaveProgramHistory(const std::vector<std::wstring>& history) {
  // Writes all ten slots, so that a shorter history blanks the old values behind it; entries past
  // the tenth are dropped.
  for (size_t i = 0; i < kHistoryEntries; ++i)
    WriteSettingString(kSectionExecutable, HistoryName(i).c_str(), i < history.size() ? history[i].c_str() : L"", L"");
}

}  // namespace orvel

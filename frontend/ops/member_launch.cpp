#include "frontend/ops/member_launch.h"

#include <cwctype>

namespace orvel {

namespace {

constexpr const wchar_t* kExecutableExtensions[] = {L"EXE", L"COM", L"BAT", L"SCR", L"MSI", L"CPL", L"MSC", L"REG",
                                                    L"VBS", L"VBE", L"AWK", L"PL",  L"JS",  L"PHP", L"INF"};
constexpr size_t kProgramHistorySize = 10;

std::wstring Upper(std::wstring t) {
  for (wchar_t& c : t) c = static_cast<wchar_t>(std::towupper(c));
  return t;
}

std::wstring LastPart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring MemberExtension(const std::wstring& memberPath) {
  const std::wstring name = LastPart(memberPath);
  // The last dot counts: "a.tar.gz" gives "gz", ".profile" gives "profile", and "name." gives an
  // empty extension.
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? L"" : name.substr(dot + 1);
}

bool IsExecutableExtension(const std::wstring& extension) {
  const std::wstring e = Upper(extension);
  for (const wchar_t* x : kExecutableExtensions)
    if (e == x) return true;
  return false;
}

OpenQuestions MemberOpenQuestions(const std::wstring& memberPath) {
  OpenQuestions q{};
  q.askDanger = memberPath.find(L"        ") != std::wstring::npos;
  const std::wstring ext = MemberExtension(memberPath);
  q.noExtension = ext.empty();
  q.askExecutable = !q.noExtension && IsExecutableExtension(ext);
  return q;
}

ProgramEntry ParseProgramEntry(const std::wstring& stored) {
  ProgramEntry e;
  // Splitting at the last comma keeps commas in the path: "C:\a,b.exe,2" gives C:\a,b.exe with
  // mode 2.
  const size_t comma = stored.find_last_of(L',');
  if (comma == std::wstring::npos) {
    e.program = stored;
    return e;
  }
  e.program = stored.substr(0, comma);
  const std::wstring mode = stored.substr(comma + 1);
  // Exactly one digit from 0 to 2 is accepted; "7" or "12" leaves the quoted default.
  if (mode.size() == 1 && mode[0] >= L'0' && mode[0] <= L'2') e.mode = mode[0] - L'0';
  return e;
}

std::wstring FormatProgramEntry(const ProgramEntry& e) { return e.program + L"," + std::to_wstring(e.mode); }

std::vector<std::wstring> PushProgramHistory(const std::vector<std::wstring>& history, const std::wstring& entry) {
  std::vector<std::wstring> out{entry};
  for (const std::wstring& h : history)
    if (out.size() < kProgramHistorySize && !h.empty() && Upper(h) != Upper(entry)) out.push_back(h);
  return out;
}

std::wstring DirectCommandLine(const std::wstring& program, const std::wstring& path, const std::wstring& shortPath,
                               int32_t mode, bool win32s) {
  std::wstring line = win32s ? program : L"\"" + program + L"\"";
  line += L' ';
  switch (mode) {
    case kLaunchUnquoted: return line + path;
    // An empty short path falls back to the long one, still without quotes.
    case kLaunchShortPath: return line + (shortPath.empty() ? path : shortPath);
    default: return line + L"\"" + path + L"\"";
  }
}

namespace {

std::wstring BackslashPath(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

bool ExtractedUnderMemberPath(const std::wstring& extractedPath, const std::wstring& memberPath) {
  const std::wstring member = BackslashPath(memberPath);
  return extractedPath.size() > member.size() &&
         Upper(extractedPath.substr(extractedPath.size() - member.size())) == Upper(member) &&
         extractedPath[extractedPath.size() - member.size() - 1] == L'\\';
}

bool IsPlainMemberPath(const std::wstring& memberPath) {
  const std::wstring m = BackslashPath(memberPath);
  if (m.empty() || m.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = m.find(L'\\', start);
    const std::wstring part = m.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

std::wstring WriteBackListLine(const std::wstring& extractedPath, const std::wstring& memberPath) {
  // The folder the member was extracted into: the member path names the file below it.
  std::wstring dir;
  if (ExtractedUnderMemberPath(extractedPath, memberPath)) {
    dir = extractedPath.substr(0, extractedPath.size() - BackslashPath(memberPath).size());
  } else {
    const size_t slash = extractedPath.find_last_of(L'\\');
    dir = slash == std::wstring::npos ? L"" : extractedPath.substr(0, slash + 1);
  }
  return L"\"" + dir + L"\" \"-gb" + memberPath + L"\"\r\n";
}

std::wstring WriteBackCommand(const WriteBackRequest& r) {
  const wchar_t q = r.quoteWorkDir ? L'"' : L' ';
  std::wstring c = L"u \"" + r.archivePath + L"\" ";
  c += L"\"@" + r.listFile + L"\" " + (r.useLzhTSwitch ? L"-t" : L"") + L" -jr " + r.pathsSwitch;
  c += r.addOption + L" ";
  c += r.compressionSwitches;
  c += q + std::wstring(L"-w") + r.workDir + q + L" ";
  return c;
}

}  // namespace orvel

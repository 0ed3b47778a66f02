// Opening a member in a program, and writing an edited member back: the
// questions a member name asks, the stored program entries ("path,mode"),
// the direct command line, and the write-back list and command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

// How the extracted file's path is passed to a program.
enum LaunchMode : int32_t {
  kLaunchQuoted = 0,     // in double quotes
  kLaunchUnquoted = 1,   // "No &Quote"
  kLaunchShortPath = 2,  // "Use &Dos name": the short path without quotes
};

struct OpenQuestions {
  bool askDanger;      // more than 7 blanks in a row
  bool noExtension;    // not opened at all
  bool askExecutable;  // an extension of the executable list
};
OpenQuestions MemberOpenQuestions(const std::wstring& memberPath);
// The extension of the name's last part without the dot; empty when none.
std::wstring MemberExtension(const std::wstring& memberPath);
bool IsExecutableExtension(const std::wstring& extension);

struct ProgramEntry {
  std::wstring program;
  int32_t mode = kLaunchQuoted;
};
// "path,mode": the mode digit after the last comma (0 when missing or not 0-2).
ProgramEntry ParseProgramEntry(const std::wstring& stored);
std::wstring FormatProgramEntry(const ProgramEntry& e);
// The chosen entry first, the rest after it without repeats, 10 at most.
std::vector<std::wstring> PushProgramHistory(const std::vector<std::wstring>& history, const std::wstring& entry);

// The program in double quotes (bare on Win32s), a blank, the file by the mode.
std::wstring DirectCommandLine(const std::wstring& program, const std::wstring& path, const std::wstring& shortPath,
                               int32_t mode, bool win32s);

// One line of the write-back list: the extracted file's folder with '\' in
// quotes, a blank, and -gb with the member path in quotes.
std::wstring WriteBackListLine(const std::wstring& extractedPath, const std::wstring& memberPath);
// The library finds the file under the folder of the line by the member path:
// true when the extracted file lies there, i.e. it was extracted with the
// member's folders or the member has none.
bool ExtractedUnderMemberPath(const std::wstring& extractedPath, const std::wstring& memberPath);
// A member path that names a place below a folder: relative, without drive,
// without empty, "." or ".." parts.
bool IsPlainMemberPath(const std::wstring& memberPath);

struct WriteBackRequest {
  std::wstring archivePath;
  std::wstring listFile;
  bool useLzhTSwitch = false;
  std::wstring pathsSwitch;          // the LZH paths switch on, with its blank: the member keeps its folder
  std::wstring addOption;            // the stored "LZHAddOption"
  std::wstring compressionSwitches;  // each followed by a blank
  std::wstring workDir;              // with its trailing '\'
  bool quoteWorkDir = true;          // blanks instead of quotes for unlha32.dll before 0.37
};
std::wstring WriteBackCommand(const WriteBackRequest& r);

}  // namespace orvel

// The command line a library receives for an archive operation: a pure
// function of the driver records, the operation's snapshot and the selected
// members. No system calls; the executor writes the response file and calls
// the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/drivers/archiver_driver.h"
#include "frontend/ops/operation_snapshot.h"

namespace orvel {

// Facts about the loaded library beyond its driver records (set by the probe).
struct LibraryFacts {
  bool lzhSkipSharedSwitch;
  bool lzhSpecialDirSwitch;
  bool lzhHuffmanBufferSwitch;
  bool tarU2Switch;
  bool lzhSfxLanguageSwitch;
  bool lzhConvertCapitalSwitch;
  bool lzhConvertAllSwitch;
  int tarArchiveType;            // TarGetArchiveType of the archive, -1 when unknown
  bool foregroundSwitchApplies;  // the system honours the foreground switch (95, NT before 2000)
};

struct OperationRequest {
  wchar_t code = L'x';                     // OperationCode
  const ArchiverDriver* active = nullptr;  // the record whose library is called; its writerTwin is the twin
  int slot = 0;
  OperationSnapshot snapshot{};
  LibraryFacts facts{};

  std::wstring archivePath;
  std::wstring targetDirectory;      // empty: none
  std::vector<std::wstring> members; // selected members' paths ('/' ends a folder)
  size_t listLineCount = 0;          // lines of the member list
  bool archiveIsEmpty = false;       // new, or without members
  bool withDialogs = true;
  bool membersFromCommandLine = false;
  std::wstring folderFilter;         // folder shown by the list's folder filter, empty when off

  // Adding (collected by the add workflow): response-file texts, a base
  // directory or a name each, and the run's choices.
  std::vector<std::wstring> addLines;
  bool moving = false;
  bool freshening = false;
  bool recursive = false;
  bool forceR1Mode = false;
  bool sfxWhileAdding = false;

  std::wstring convertSource;  // j: the archive whose files go into the new one

  // Self-extracting archives through unlha32.dll.
  struct SfxOptions {
    int kind = 0;  // 1 to 5 ("Select SFX Type"), 0: none chosen
    bool japanese = false;  // the program's message language
    bool convertCapital = false, convertAll = false;
    std::wstring name;  // "Specify SFX Name(&R)"
  } sfx;

  // driverName + "Option", the per-operation option and the program's extra switches.
  std::wstring driverOption;
  std::wstring operationOption;
  std::wstring extraSwitches;

  std::wstring responseFilePath;  // where the executor will write the list
};

enum class Refusal { kNone, kNotPermitted };

struct BuiltCommand {
  Refusal refusal = Refusal::kNone;
  bool listMode = false;
  bool readBackFromFile = false;  // p: the member text is read from the extracted file
  std::wstring archiveName;       // the archive as named on the line (".exe" for a 7z SFX)
  std::wstring commandLine;
  std::vector<std::wstring> responseLines;  // without line ends
};

inline constexpr int kPriorityTable[6] = {2, 1, 0, -1, -2, -15};
int PriorityValue(int32_t setting);

// Is the operation permitted for the driver and the archive (no message)?
bool OperationPermitted(const OperationRequest& r);
// The record the command for the operation is built from.
const ArchiverDriver& WriterRecordFor(const OperationRequest& r);
// Is the member list sent in a response file?
bool UsesListMode(const OperationRequest& r);
// A selected name that cannot be written without changing what the line
// names (quotes, control characters) is left out of the list.
bool IsSafeMemberName(const std::wstring& name);
// Options of the operation: driver option, operation option, extra switches, each followed by a blank.
std::wstring ComposeOptions(const OperationRequest& r);

BuiltCommand BuildCommandLine(const OperationRequest& r);
// The format's compression switches alone, each followed by a blank (the
// write-back of edited members carries the LZH ones).
std::wstring CompressionSwitchText(const OperationRequest& r);

// One switch slot of the record as the builder spells it (with its blank), empty without a kind.
std::wstring SwitchText(const ArchiverDriver& d, int slot, bool value);

// The bytes of the response file: UTF-16LE when `useWideApi`, UTF-8 when
// `useUtf8`; otherwise the caller converts the text to the ANSI code page.
enum class ResponseEncoding { kUtf16, kUtf8, kAnsi };
ResponseEncoding ResponseEncodingOf(const ArchiverDriver& d);
std::wstring ResponseFileText(const std::vector<std::wstring>& lines);
std::string EncodeUtf8(const std::wstring& text);
std::string EncodeUtf16Le(const std::wstring& text);

}  // namespace orvel

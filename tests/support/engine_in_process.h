// Runs a command line inside the test program through the engine's own
// sources (white-box tests), the way the wide export does.
#pragma once
#include <cstdint>
#include <string>

namespace ovtest {

// The command's result; the log it wrote comes back in *log.
uint32_t RunEngineInProcess(const std::wstring& line, std::wstring* log);

}  // namespace ovtest

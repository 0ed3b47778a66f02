// Test hook of the file layer: makes one file operation of an archive run
// fail, or ends the process just before it, so that tests can show that an
// archive survives a full disk or a killed engine. Built only into the test
// configuration (OV_FAULT_HOOK: the test copy of the library and the
// white-box tests); the released library has inert stand-ins. Even there it
// is inert unless the environment variable OV_FAULT is set when the run starts:
//
//   OV_FAULT=<kind>:<n>        the n-th operation of that kind fails with a
//                              system error (ERROR_DISK_FULL for write,
//                              flush and close, ERROR_ACCESS_DENIED else)
//   OV_FAULT=<kind>:<n>:kill   the process terminates itself (exit code 99)
//                              just before the n-th operation of that kind
//   OV_FAULT=<kind>:0          counts only
//
// Kinds: write, flush, create, rename, delete, close, times, any. While
// armed, OV_FAULT_COUNT holds the number of operations of the kind counted
// so far in the run, and OV_FAULT_HIT the kind of the operation that failed
// (unset while none did). Only that one operation fails; the ones after it
// (the cleanup) succeed.
#pragma once
#include <cstdint>

namespace ov {

enum class FaultOp : uint8_t { Write, Flush, Create, Rename, Delete, Close, Times };

// Reads OV_FAULT for the archive run that starts now.
void fault_hook_arm();
// Called before each counted operation: true when this one must fail; the
// system's last error is then set.
bool fault_hit(FaultOp op);
// Operations of the armed kind counted in the current run.
uint32_t fault_hook_count();

}  // namespace ov

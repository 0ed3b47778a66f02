/*
 * Counts file operations of one chosen kind and makes a single one of them fail or end the
 * process. fault_hook_arm parses the request from the environment into g_hook; fault_hit, asked
 * before an operation, counts against it and decides the outcome. The count and the failed kind go
 * back out through environment variables. Without OV_FAULT_HOOK the same functions do nothing.
 */
#include "engine/ops/fault_hook_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ov {

#ifdef OV_FAULT_HOOK
namespace {

constexpr int kAny = -1;
constexpr UINT kKillExitCode = 99;

struct FaultHook {
  bool armed = false;
  int kind = kAny;     // a FaultOp, or kAny
  uint32_t target = 0; // 0: count only
  bool kill = false;
  uint32_t count = 0;
};

FaultHook g_hook;

struct KindName {
  const char* name;
  int kind;
};

constexpr KindName kKinds[] = {
    {"write", static_cast<int>(FaultOp::Write)},   {"flush", static_cast<int>(FaultOp::Flush)},
    {"create", static_cast<int>(FaultOp::Create)}, {"rename", static_cast<int>(FaultOp::Rename)},
    {"delete", static_cast<int>(FaultOp::Delete)}, {"close", static_cast<int>(FaultOp::Close)},
    {"times", static_cast<int>(FaultOp::Times)},   {"any", kAny},
};

}  // namespace

void fault_hook_arm() {
  g_hook = FaultHook{};
  char text[64] = "";
  const DWORD n = GetEnvironmentVariableA("OV_FAULT", text, sizeof text);
  // Zero means unset or empty, and a result of the buffer size or more means the text did not fit.
  // Either way the hook stays disarmed.
  if (n == 0 || n >= sizeof text) return;
  char* colon = std::strchr(text, ':');
  if (!colon) return;
  *colon = '\0';
  bool known = false;
  for (const KindName& k : kKinds)
    if (std::strcmp(text, k.name) == 0) {
      g_hook.kind = k.kind;
      known = true;
    }
  if (!known) return;
  char* rest = colon + 1;
  // For write:3:kill, strtoul reads 3 and leaves rest at :kill, which the next line compares
  // exactly.
  g_hook.target = static_cast<uint32_t>(std::strtoul(rest, &rest, 10));
  g_hook.kill = std::strcmp(rest, ":kill") == 0;
  g_hook.armed = true;
  SetEnvironmentVariableA("OV_FAULT_COUNT", "0");
  SetEnvironmentVariableA("OV_FAULT_HIT", nullptr);
}

bool fault_hit(FaultOp op) {
  if (!g_hook.armed || (g_hook.kind != kAny && g_hook.kind != static_cast<int>(op))) return false;
  ++g_hook.count;
  char number[16];
  std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(g_hook.count));
  SetEnvironmentVariableA("OV_FAULT_COUNT", number);
  // The count is at least 1 by now, so a target of 0 matches nothing and the hook only counts.
  if (g_hook.count != g_hook.target) return false;
  for (const KindName& k : kKinds)
    if (k.kind == static_cast<int>(op)) SetEnvironmentVariableA("OV_FAULT_HIT", k.name);
  if (g_hook.kill) TerminateProcess(GetCurrentProcess(), kKillExitCode);
  const bool full = op == FaultOp::Write || op == FaultOp::Flush || op == FaultOp::Close;
  // Set last, because the environment calls above may change the last error themselves.
  SetLastError(full ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
  return true;
}

uint32_t fault_hook_count() { return g_hook.count; }

#else
// The released library: no environment variable changes what it does.
void fault_hook_arm() {}
bool fault_hit(FaultOp) { return false; }
uint32_t fault_hook_count() { return 0; }
#endif

}  // namespace ov

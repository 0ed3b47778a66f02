/*
 * Checks that the loaded engine library exports its functions under bare names, with no decorated
 * stdcall name beside them.
 */
#include <gtest/gtest.h>

#include "support/engine_dll.h"

namespace {

TEST(Exports, BareNamesResolve) {
  ovtest::EngineDll dll;
  ASSERT_TRUE(dll.loaded()) << "GetLastError " << GetLastError();
  for (const char* name : {"OvLzh", "OvLzhW", "OvLzhGetVersion", "OvLzhGetLastError"})
    EXPECT_NE(dll.proc(name), nullptr) << name;
  EXPECT_EQ(dll.proc("OvLzh@16"), nullptr);
}

}  // namespace

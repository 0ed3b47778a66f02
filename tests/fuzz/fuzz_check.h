// A check inside a fuzz target: a broken promise ends the run as a crash.
#pragma once
#include <cstdlib>

#define FUZZ_CHECK(c)       \
  do {                      \
    if (!(c)) std::abort(); \
  } while (0)

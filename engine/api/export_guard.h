// The one guard every export runs its body in. The engine's own exit is
// handled inside the call; anything else that unwinds to the boundary (an
// allocation the system refused) ends the call as 0x801D "Heap memory
// overflow." with system error 8 and never reaches the client.
#pragma once

namespace ov {

// Records the error and ends the call that was running, if any.
void export_failed() noexcept;

template <typename R, typename F>
R export_guard(R onFailure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    export_failed();
    return onFailure;
  }
}

}  // namespace ov

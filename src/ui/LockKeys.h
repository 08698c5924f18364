#pragma once
// The states of Caps Lock, Num Lock and Scroll Lock for the status bar, where the platform can
// tell them (the X Window System); elsewhere nothing is known.

#include <optional>

namespace strandix {

struct LockKeyStates {
  bool caps = false;
  bool num = false;
  bool scroll = false;
};

// The current states, or nothing when the platform cannot tell.
std::optional<LockKeyStates> QueryLockKeys();

}  // namespace strandix

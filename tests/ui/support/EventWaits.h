#pragma once
// Waits of the GUI tests on a condition instead of a fixed time.

namespace strandix::test {

// Bound for what the window thread does on its own; the wait ends as soon as it is done.
inline constexpr int kSettleTimeoutMs = 10000;

// Returns once every event posted to the window thread before the call (queued calls, zero-time
// timers, the pages' deferred work) has been handled, and with it any message box one of them
// showed; false if that did not happen within kSettleTimeoutMs. A test that shows that
// something does not happen checks after this.
[[nodiscard]] bool RunPostedEvents();

}  // namespace strandix::test

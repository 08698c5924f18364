#pragma once
// The one read loop of every link: a read under the five time-outs (SerialTimeouts) on a file
// descriptor that poll() can wait on, watching the stop request. A link hands it what differs
// (how bytes come off its descriptor, what it already holds decoded, how it fails) through
// TimedReadSource; the deadlines, the partial reads and the stop stay here, once.

#include <chrono>
#include <cstddef>

namespace strandix {

struct SerialTimeouts;
class StopRequest;

// Milliseconds until the deadline for poll(), rounded up so that a wait never ends just before
// it; 0 once it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

class TimedReadSource {
 public:
  // The descriptor the read waits on for POLLIN.
  virtual int ReadableFd() const = 0;
  // Moves bytes that have already arrived and are held by the link (decoded, buffered) into out,
  // at most room of them; returns how many. A link that holds nothing returns 0.
  virtual std::size_t TakeArrived(unsigned char* /*out*/, std::size_t /*room*/) { return 0; }
  // The descriptor reported events (never 0): reads what it has. Bytes may go straight into out
  // (at most room, the count returned) or into the link's own holding for TakeArrived. Returns 0
  // when nothing came after all; raises CSerialException when the link failed or went away.
  virtual std::size_t ReadReady(unsigned char* out, std::size_t room, short events) = 0;
  // poll() itself failed with error: raises CSerialException.
  [[noreturn]] virtual void FailWait(int error) = 0;

 protected:
  ~TimedReadSource() = default;
};

// Reads up to count bytes into buffer and returns how many arrived. It returns once the count has
// arrived, when the total time-out (multiplier times count plus constant) has passed, when the
// interval has passed since the last byte (once one has arrived), or when stop is requested. An
// interval of kInfiniteInterval with no total time-out takes what has arrived and returns at once;
// no time-out at all waits for the count. The clocks are looked at on every pass, not only when
// nothing arrives: a peer that keeps sending bytes that are not data (telnet commands) cannot keep
// the read going. Bytes of the buffer beyond those read keep their content.
std::size_t TimedRead(TimedReadSource& source, const SerialTimeouts& timeouts, const StopRequest* stop,
                      void* buffer, std::size_t count);

}  // namespace strandix

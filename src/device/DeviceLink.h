#pragma once
// The process-wide state of the link to the logger, gathered in one object instead of globals:
// the serial port, the busy flags, the reply buffer, the exchange's extra delay, the clock, the
// port hand-off between the live reader and the jobs, and the stop request (the desktop's Stop,
// closing the window, a stop signal to strandix-cli). The application makes exactly one DeviceLink and hands it to the
// document; tests make their own around a scripted link and a FakeClock.
//
// Threads: the busy flags are atomic (BusyFlags.h) and the stop may be requested from any thread
// (StopRequest.h). Everything else here - the port, the reply
// buffer, extraDelay - belongs to the one thread that holds a busy bit and the port lease; no
// other thread touches them.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "device/BusyFlags.h"
#include "device/Clock.h"
#include "device/SerialPort.h"
#include "device/StopRequest.h"
#include "device/Transcript.h"

namespace strandix {

inline constexpr std::size_t kReplyBufferSize = 10000;
inline constexpr std::size_t kReadChunk = 128;
// A command line and its line end must fit a 128-byte buffer with its terminating zero.
inline constexpr std::size_t kMaxCommandBytes = 127;
// ExchangeCommand's result when the reply held the refusal text.
inline constexpr int kExchangeRefused = 2;

// The logger's replies, as single-byte text. Holds at most 9999 text bytes and always a
// terminating zero after them; what arrives beyond that in one exchange is dropped.
class ReplyBuffer {
 public:
  // Empties the text.
  void Zero();
  // Empties the text except its unfinished last line (what follows the last CR or LF), which
  // moves to the front: a line cut between two reads is completed by the next one.
  void KeepUnfinishedLine();
  // Appends the bytes that are CR, LF or 32..126 and drops all others.
  void AppendFiltered(const unsigned char* bytes, std::size_t count);
  // The text up to the first zero byte.
  std::string_view Text() const { return {bytes_.data(), length_}; }
  bool Contains(std::string_view text) const { return Text().find(text) != std::string_view::npos; }

 private:
  std::array<char, kReplyBufferSize> bytes_{};
  std::size_t length_ = 0;
};

// Thrown out of an exchange or a wait when the running job was asked to stop. The job frame catches
// it, leaves service mode, closes the port and ends with the status "stopped".
class JobStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "job stopped"; }
};

// Who may use the serial port right now. A job or a live reader holds a PortLease from before it
// opens the port until after it has closed it. The live page's "Stop" clears BusyLive while the
// reader is still in its last read; a job started in that moment blocks in AcquirePort() until
// the reader's lease is gone, so it never opens the port under the reader's feet. The lease is
// released on destruction (also when an exception leaves the holder's scope).
class PortHandOff;
class PortLease {
 public:
  PortLease() = default;
  PortLease(PortLease&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
  PortLease& operator=(PortLease&& other) noexcept;
  PortLease(const PortLease&) = delete;
  PortLease& operator=(const PortLease&) = delete;
  ~PortLease() { Release(); }
  void Release();

 private:
  friend class PortHandOff;
  explicit PortLease(PortHandOff* owner) : owner_(owner) {}
  PortHandOff* owner_ = nullptr;
};

class PortHandOff {
 public:
  // Blocks until nobody holds the port, then holds it for the returned lease.
  PortLease Acquire();
  bool InUse() const;

 private:
  friend class PortLease;
  void Release();
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

class DeviceLink {
 public:
  DeviceLink(SerialLink& port, Clock& clock);
  // The port, which may outlive the link, stops watching its stop request.
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // The port every job and reader uses: the real one, recorded in Transcript().
  SerialLink& Port() { return recorder_; }
  // What the last job or live reading wrote and read.
  Transcript& GetTranscript() { return transcript_; }
  Clock& GetClock() { return clock_; }
  BusyFlags& Busy() { return busy_; }
  PortHandOff& PortOwner() { return handOff_; }
  ReplyBuffer& Reply() { return reply_; }
  int ExtraDelay() const { return extraDelay_; }

  // Sends command (single-byte text; empty sends nothing) and polls until expected appears in
  // the reply buffer: three attempts, each 50 + extraDelay ms and then up to maxPolls + 1 reads
  // of 128 bytes. 0 when expected was seen (at once for an empty expected), 1 otherwise; the
  // last attempt's text stays in Reply(). Expected counts only at the start of a line (at the
  // start of the reply or right after a CR or LF), so a value holding it ("Name TOKYO") is no
  // answer, and an echo of the command itself never counts either. With an empty command
  // nothing is discarded: text that arrived between two calls is kept, and so is the unfinished
  // last line already in the reply buffer.
  // With a refusal text, a reply that holds it (at the start of a line, as expected) ends the
  // exchange at once with kExchangeRefused, without a further attempt.
  // Throws CSerialException from the port, JobStopped after RequestStop().
  int ExchangeCommand(std::string_view command, std::string_view expected, int maxPolls,
                      std::string_view refusal = {});

  // ExchangeCommand for a command that must go whole or not at all: bytes is a line converted to
  // single bytes, or nothing when a character had no single-byte form. A missing, empty or
  // longer than kMaxCommandBytes command, or one with a CR or LF before its own line end, is not
  // sent (a cut setting would be a wrong one, a line the logger cannot take could lock its input,
  // and a line end inside would make two commands of one): nullopt then.
  std::optional<int> ExchangeWholeCommand(const std::optional<std::string>& bytes,
                                          std::string_view expected, int maxPolls);

  // Sleeps through the clock; throws JobStopped when a stop is requested, also in the middle of
  // the sleep.
  void Wait(long milliseconds);

  // After a stop request: writes command (the closing "Exit\r") and awaits no answer. A line
  // that takes nothing ends the write at once; the wait for its transmission has the port's own
  // deadline, so that the bytes are on the line before the port closes. Throws CSerialException.
  void SendAfterStop(std::string_view command);

  // Asks the running job (or live reading) to end at its next step: every exchange, wait and port
  // wait ends at once. Safe from any thread and from a signal handler. Cleared when a job starts.
  void RequestStop() noexcept { stop_.Request(); }
  void ClearStop() noexcept { stop_.Clear(); }
  bool StopRequested() const noexcept { return stop_.Requested(); }
  const StopRequest& Stop() const { return stop_; }

  // The COM-port probe of File New (1 when port n opens, -1 otherwise). Tests replace it.
  std::function<int(int)> probe;

 private:
  void ThrowIfStopped() const;
  // A wait of the exchange: throws JobStopped when a stop is requested, also during the wait.
  void Sleep(long milliseconds);
  bool ExpectedSeen(std::string_view command, std::string_view expected) const;

  SerialLink& port_;
  Clock& clock_;
  Transcript transcript_{clock_};
  TranscriptLink recorder_{port_, transcript_};
  BusyFlags busy_;
  PortHandOff handOff_;
  ReplyBuffer reply_;
  int extraDelay_ = 0;
  StopRequest stop_;
};

}  // namespace strandix

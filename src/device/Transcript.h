#pragma once
// The transcript of the last job or live reading: what was written to the port and what was read
// from it, in order, with the time since the start in milliseconds and the direction, and the
// job's status and final message at the end. It is what a technician looks at (and sends on)
// when a logger does not answer as it should.
//
// Passwords never reach it: on a line that starts with a password keyword (the password
// confirmation or a setting the table of settings marks secret) the
// value is replaced by "***", in both directions, so a logger's echo or a retrieved
// configuration shows no secret either. Control and other non-printable bytes are escaped.
//
// The text is bounded: once it exceeds its limit the oldest entries are dropped (and counted).
//
// Threads: a job or reader thread records, the window thread reads; every member is safe to call
// from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "device/Clock.h"
#include "device/SerialPort.h"

namespace strandix {

inline constexpr std::size_t kTranscriptLimit = 512 * 1024;

// Hides the values of password lines in a stream of bytes that may arrive in any pieces. The
// keyword is passed on as it comes; the value after it is held back until its line ends and then
// passed on as "***" (an empty value as it is). One instance per direction.
class PasswordMask {
 public:
  // received: the logger's own notice "Password Required" is shown as it is.
  explicit PasswordMask(bool received) : received_(received) {}

  // The bytes with every password value masked; held-back bytes come out with a later call.
  std::string Filter(std::string_view bytes);
  // What is still held back at the end of the stream (a value without its line end), masked.
  std::string Flush();

 private:
  std::string EndValue();

  bool received_;
  std::string word_;        // the word being read, while it may still be a keyword
  bool atWordStart_ = true;  // the next letter starts a word (line start or after a separator)
  bool inWord_ = false;
  bool masking_ = false;     // inside the value of a password line
  std::string value_;        // the held-back value (bounded; only ever output as "***")
};

// Control and non-printable bytes as escapes: \r \n \t \\ and \xNN; everything else as it is.
std::string EscapeBytes(std::string_view bytes);

class Transcript {
 public:
  enum class Direction { Sent, Received, Event };

  Transcript(Clock& clock, std::size_t limit = kTranscriptLimit) : clock_(clock), limit_(limit) {}

  // Forgets the previous transcript and starts a new one titled title ("Retrieve").
  void Begin(std::string_view title);
  // Bytes written to or read from the port (masked and escaped here), or a port event.
  void Record(Direction direction, std::string_view bytes);
  // The end: the status and its message (empty for none), and the system's reason if any.
  void Finish(int status, std::string_view message, std::string_view systemReason = {});
  // The end of a job or reading that was stopped: the status "stopped" and its message.
  void FinishStopped(std::string_view message);

  // The whole transcript as text, one entry per line.
  std::string Text() const;
  // Grows with every change, so a window can tell whether to redraw.
  std::uint64_t Revision() const;

 private:
  std::string Stamp() const;
  void FinishWith(std::string_view status, std::string_view message, std::string_view systemReason);
  void Add(std::string line);
  void FlushMasks();

  Clock& clock_;
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::string header_;
  std::deque<std::string> entries_;
  std::size_t size_ = 0;
  std::size_t dropped_ = 0;
  std::string footer_;
  Clock::TimePoint start_{};
  PasswordMask sentMask_{false};
  PasswordMask receivedMask_{true};
  std::uint64_t revision_ = 0;
};

// The port through which every job and the live reader talk: passes everything on to the real
// link unchanged and records it in the transcript, with opening, closing and failures as events.
class TranscriptLink final : public SerialLink {
 public:
  TranscriptLink(SerialLink& port, Transcript& transcript) : port_(port), transcript_(transcript) {}

  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
            FlowControl flowControl, bool overlapped) override;
  void Close() override;
  bool IsPortOpen() const override { return port_.IsPortOpen(); }
  void SetTimeouts(const SerialTimeouts& timeouts) override { port_.SetTimeouts(timeouts); }
  std::size_t ReadEx(void* buffer, std::size_t count) override;
  void WriteEx(const void* buffer, std::size_t count) override;
  void DiscardInput() override { port_.DiscardInput(); }
  void Flush() override;
  bool RateFixed() const override { return port_.RateFixed(); }
  void WatchStopRequest(const StopRequest* stop) override { port_.WatchStopRequest(stop); }

 private:
  template <class Operation>
  auto Recorded(Operation&& operation) -> decltype(operation());

  SerialLink& port_;
  Transcript& transcript_;
};

}  // namespace strandix

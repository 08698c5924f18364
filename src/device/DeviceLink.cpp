#include "device/DeviceLink.h"

#include <algorithm>
#include <cstring>

namespace strandix {

// ---- ReplyBuffer ----

void ReplyBuffer::Zero() {
  bytes_.fill(0);
  length_ = 0;
}

void ReplyBuffer::KeepUnfinishedLine() {
  const std::size_t lastEnd = Text().find_last_of("\r\n");
  const std::size_t from = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
  const std::size_t kept = length_ - from;
  std::memmove(bytes_.data(), bytes_.data() + from, kept);
  std::memset(bytes_.data() + kept, 0, length_ - kept);
  length_ = kept;
}

void ReplyBuffer::AppendFiltered(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = bytes[i];
    const bool kept = c == '\r' || c == '\n' || (c >= 32 && c <= 126);
    if (!kept) continue;
    if (length_ + 1 >= bytes_.size()) return;  // 9999 text bytes and the terminating zero
    bytes_[length_++] = static_cast<char>(c);
    bytes_[length_] = '\0';
  }
}

// ---- PortHandOff ----

PortLease& PortLease::operator=(PortLease&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = other.owner_;
    other.owner_ = nullptr;
  }
  return *this;
}

void PortLease::Release() {
  if (owner_ != nullptr) {
    owner_->Release();
    owner_ = nullptr;
  }
}

PortLease PortHandOff::Acquire() {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [this] { return !held_; });
  held_ = true;
  return PortLease(this);
}

bool PortHandOff::InUse() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void PortHandOff::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

// ---- DeviceLink ----

DeviceLink::DeviceLink(SerialLink& port, Clock& clock)
    : probe(ProbePort), port_(port), clock_(clock) {
  // A read, a blocked write or a drain ends on a stop request too, not only the exchange's waits.
  port_.WatchStopRequest(&stop_);
}

DeviceLink::~DeviceLink() { port_.WatchStopRequest(nullptr); }

void DeviceLink::ThrowIfStopped() const {
  if (stop_.Requested()) throw JobStopped();
}

void DeviceLink::Sleep(long milliseconds) {
  ThrowIfStopped();
  clock_.SleepUnlessStopped(std::chrono::milliseconds(milliseconds), stop_);
  ThrowIfStopped();
}

void DeviceLink::Wait(long milliseconds) { Sleep(milliseconds); }

void DeviceLink::SendAfterStop(std::string_view command) {
  Port().WriteEx(command.data(), command.size());
  // The drain alone does not watch the stop (which would drop the bytes at once); it has its
  // deadline. The watch comes back however the drain ends.
  struct WatchAgain {
    SerialLink& port;
    const StopRequest& stop;
    ~WatchAgain() { port.WatchStopRequest(&stop); }
  } watchAgain{port_, stop_};
  port_.WatchStopRequest(nullptr);
  Port().Flush();
}

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The command as the logger would echo it: without its line end.
std::string_view EchoOf(std::string_view command) {
  while (!command.empty() && IsLineEnd(command.back())) command.remove_suffix(1);
  return command;
}

// Whether an occurrence of expected at this position starts a line of the reply: at its very
// start or right after a CR or LF. An expected text that itself begins with a line end already
// marks one. A value that merely contains the answer ("Name TOKYO") is no answer.
bool StartsALine(std::string_view text, std::size_t at, std::string_view expected) {
  return at == 0 || IsLineEnd(text[at - 1]) || IsLineEnd(expected.front());
}

}  // namespace

// Whether expected stands at the start of a line of the reply other than inside an echo of the
// command. An echo is the command's text at the start of a line - complete, or still arriving at
// the end of the reply.
bool DeviceLink::ExpectedSeen(std::string_view command, std::string_view expected) const {
  const std::string_view text = reply_.Text();
  if (expected.empty()) return true;
  const std::string_view echo = EchoOf(command);
  for (std::size_t at = text.find(expected); at != std::string_view::npos;
       at = text.find(expected, at + 1)) {
    if (!StartsALine(text, at, expected)) continue;
    if (echo.empty()) return true;
    bool insideEcho = false;
    // The echo that could hold this occurrence starts at most echo.size() bytes before it.
    const std::size_t first = at >= echo.size() ? at - echo.size() : 0;
    for (std::size_t start = first; start <= at && !insideEcho; ++start) {
      if (start != 0 && !IsLineEnd(text[start - 1])) continue;
      const std::string_view rest = text.substr(start);
      const std::size_t echoed = std::min(rest.size(), echo.size());
      if (rest.substr(0, echoed) != echo.substr(0, echoed)) continue;
      insideEcho = at + expected.size() <= start + echoed;
    }
    if (!insideEcho) return true;
  }
  return false;
}

std::optional<int> DeviceLink::ExchangeWholeCommand(const std::optional<std::string>& bytes,
                                                    std::string_view expected, int maxPolls) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxCommandBytes) return std::nullopt;
  // A line end before the command's own (CR, or CR LF) would make two command lines of it (a
  // password typed with one would be sent half in the clear).
  const std::size_t lastText = bytes->find_last_not_of("\r\n");
  if (lastText != std::string::npos && bytes->find_first_of("\r\n") < lastText) return std::nullopt;
  return ExchangeCommand(*bytes, expected, maxPolls);
}

int DeviceLink::ExchangeCommand(std::string_view command, std::string_view expected, int maxPolls,
                                std::string_view refusal) {
  extraDelay_ = 0;
  // With nothing to send, the call only listens (the memory-delete counts): what arrived since
  // the last call belongs to the answer and must not be discarded.
  const bool listenOnly = command.empty();
  for (int attempt = 0; attempt < 3; ++attempt) {
    ThrowIfStopped();
    if (!listenOnly) Port().DiscardInput();
    if (!command.empty()) Port().WriteEx(command.data(), command.size());
    if (listenOnly) {
      reply_.KeepUnfinishedLine();
    } else {
      reply_.Zero();
    }
    Sleep(50 + extraDelay_);
    const auto refused = [&] { return !refusal.empty() && ExpectedSeen(command, refusal); };
    int polls = 0;
    while (!ExpectedSeen(command, expected) && !refused()) {
      Sleep(1);
      unsigned char chunk[kReadChunk] = {};
      const std::size_t received = Port().ReadEx(chunk, sizeof chunk);
      reply_.AppendFiltered(chunk, std::min(received, sizeof chunk));
      if (++polls > maxPolls) {
        extraDelay_ = 100;
        break;
      }
    }
    if (!listenOnly) Port().DiscardInput();
    if (ExpectedSeen(command, expected)) return 0;
    if (refused()) return kExchangeRefused;
  }
  return 1;
}

}  // namespace strandix

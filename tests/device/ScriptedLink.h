#pragma once
// A serial link whose logger is a script, on a virtual clock: what the logger answers to each
// written command is decided by a test function, and a read with nothing to deliver takes the
// 100 ms of the job time-outs on the FakeClock instead of real time.

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/Clock.h"
#include "device/SerialPort.h"

namespace strandix::testing {

class ScriptedLink : public SerialLink {
 public:
  explicit ScriptedLink(FakeClock& clock) : clock_(clock) {}

  // Called with every written command; returns what the logger prints in answer.
  std::function<std::string(const std::string&)> answer = [](const std::string&) { return std::string(); };
  // Called on a read that finds nothing waiting; may return text that arrives now.
  std::function<std::string()> idle = [] { return std::string(); };
  // Makes Open fail with this error code.
  std::optional<std::uint32_t> openError;

  void Open(int port, std::uint32_t baud, Parity, std::uint8_t, StopBits, FlowControl, bool) override {
    std::lock_guard lock(mutex_);
    open_ = false;
    if (openError) throw CSerialException(*openError, "scripted failure");
    opens.push_back({port, baud});
    open_ = true;
  }
  void Close() override {
    std::lock_guard lock(mutex_);
    if (open_) ++closes;
    open_ = false;
  }
  bool IsPortOpen() const override {
    std::lock_guard lock(mutex_);
    return open_;
  }
  void SetTimeouts(const SerialTimeouts&) override {}
  std::size_t ReadEx(void* buffer, std::size_t count) override {
    std::unique_lock lock(mutex_);
    ++reads;
    if (input_.empty()) {
      lock.unlock();
      std::string arriving = idle();
      lock.lock();
      input_.insert(input_.end(), arriving.begin(), arriving.end());
    }
    if (input_.empty()) {
      clock_.Advance(std::chrono::milliseconds(100));
      return 0;
    }
    const std::size_t n = std::min(count, input_.size());
    std::copy_n(input_.begin(), n, static_cast<char*>(buffer));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    clock_.Advance(std::chrono::milliseconds(10));
    return n;
  }
  void WriteEx(const void* buffer, std::size_t count) override {
    const std::string command(static_cast<const char*>(buffer), count);
    {
      std::lock_guard lock(mutex_);
      written.push_back(command);
    }
    const std::string reply = answer(command);
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), reply.begin(), reply.end());
  }
  void DiscardInput() override {
    std::lock_guard lock(mutex_);
    ++discards;
    input_.clear();
  }
  void Flush() override {}

  // Text that is waiting to be read, as if it had arrived unasked.
  void Arrive(const std::string& text) {
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), text.begin(), text.end());
  }

  struct OpenCall {
    int port;
    std::uint32_t baud;
  };
  std::vector<std::string> written;
  std::vector<OpenCall> opens;
  int closes = 0;
  int reads = 0;
  int discards = 0;

 private:
  FakeClock& clock_;
  mutable std::mutex mutex_;
  std::deque<char> input_;
  bool open_ = false;
};

}  // namespace strandix::testing

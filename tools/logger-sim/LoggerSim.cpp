#include "logger-sim/LoggerSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "device/SerialPort.h"

namespace strandix {

namespace {

constexpr const char* kEol = "\r\n";
constexpr std::size_t kLongestLine = 4096;
// Measurement lines that pile up unread beyond this go to nobody: no client is listening.
constexpr int kStaleInputBytes = 2048;

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace

LoggerSimulator::LoggerSimulator(LoggerSimSettings settings)
    : settings_(std::move(settings)),
      lineRate_(settings_.lineRate),
      bytesUntilDrop_(settings_.dropLineAfterBytes),
      splitRandom_(settings_.splitSeed.value_or(0)) {
  ApplyPassword();
}

LoggerSimulator::~LoggerSimulator() { Stop(); }

void LoggerSimulator::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;

  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) ThrowSystemError("posix_openpt");
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    ThrowSystemError("pseudo-terminal");
  }
  slavePath_ = name;
  // Held open for the emulator's whole life: the line stays up between the client's opens, and
  // raw mode keeps the terminal from echoing what the emulator prints until a client sets it.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios raw{};
  if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
    ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    ThrowSystemError("open pseudo-terminal slave");
  }
  ::cfmakeraw(&raw);
  if (const auto speed = TermiosSpeedOf(lineRate_)) {
    ::cfsetispeed(&raw, *speed);
    ::cfsetospeed(&raw, *speed);
  }
  ::tcsetattr(slave_, TCSANOW, &raw);

  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    ::close(master_);
    ::close(slave_);
    ThrowSystemError("pipe2");
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  running_ = true;
  hungUp_ = false;
  nextLive_ = Clock::now() + settings_.liveInterval;
  thread_ = std::thread([this] { Run(); });
}

void LoggerSimulator::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    Wake();
  }
  thread_.join();
  std::lock_guard lock(mutex_);
  for (int* fd : {&master_, &slave_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string LoggerSimulator::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

LoggerSimSettings LoggerSimulator::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void LoggerSimulator::Configure(const std::function<void(LoggerSimSettings&)>& change) {
  std::lock_guard lock(mutex_);
  const LoggerSimSettings before = settings_;
  change(settings_);
  if (settings_.password != before.password) ApplyPassword();
  if (settings_.dropLineAfterBytes != before.dropLineAfterBytes) {
    bytesUntilDrop_ = settings_.dropLineAfterBytes;
    dropped_ = false;
  }
  if (settings_.liveInterval != before.liveInterval) {
    nextLive_ = Clock::now() + settings_.liveInterval;
  }
  if (settings_.lineRate != before.lineRate) lineRate_ = settings_.lineRate;
  if (settings_.splitSeed != before.splitSeed) splitRandom_.seed(settings_.splitSeed.value_or(0));
  Wake();
}

std::vector<std::string> LoggerSimulator::ReceivedLines() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void LoggerSimulator::ClearReceivedLines() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

bool LoggerSimulator::WaitForReceived(
    const std::function<bool(const std::vector<std::string>&)>& condition,
    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return received_changed_.wait_for(lock, timeout, [&] { return condition(received_); });
}

std::string LoggerSimulator::ConfigValue(const std::string& keyword) const {
  std::lock_guard lock(mutex_);
  return store_.Value(keyword);
}

bool LoggerSimulator::Hold(const std::string& line) {
  std::lock_guard lock(mutex_);
  return store_.Apply(line);
}

std::string LoggerSimulator::ConfigChannelLine(char table, int row) const {
  std::lock_guard lock(mutex_);
  return store_.ChannelLine(table, row);
}

bool LoggerSimulator::InServiceMode() const {
  std::lock_guard lock(mutex_);
  return serviceMode_;
}

std::uint32_t LoggerSimulator::LineRate() const {
  std::lock_guard lock(mutex_);
  return lineRate_;
}

int LoggerSimulator::SaveCount() const {
  std::lock_guard lock(mutex_);
  return saveCount_;
}

void LoggerSimulator::HangUp() {
  std::lock_guard lock(mutex_);
  hungUp_ = true;
  Wake();
}

void LoggerSimulator::Wake() const {
  if (wakeWrite_ < 0) return;
  const char byte = 1;
  [[maybe_unused]] const auto ignored = ::write(wakeWrite_, &byte, 1);
}

void LoggerSimulator::ApplyPassword() {
  if (settings_.password.empty()) {
    store_.Apply("Security 0");
  } else {
    store_.Apply("SecurePassword " + settings_.password);
    store_.Apply("Security 1");
  }
}

LoggerIdentity LoggerSimulator::Identity() const {
  return {settings_.serialNumber, settings_.firmware};
}

void LoggerSimulator::Run() {
  std::unique_lock lock(mutex_);
  while (running_) {
    if (hungUp_ && master_ >= 0) {
      // Both ends go: the client's reads and writes now fail as on a pulled cable.
      ::close(master_);
      ::close(slave_);
      master_ = slave_ = -1;
    }

    if (slave_ >= 0) LiftExclusiveModeOfDeadClient();

    // Sleep until the next thing to print, a byte from the client, or a knob change.
    auto wakeAt = Clock::now() + std::chrono::seconds(1);
    if (!pending_.empty()) wakeAt = std::min(wakeAt, pending_.begin()->first);
    const bool live = settings_.liveInterval.count() > 0 && !serviceMode_;
    if (live) wakeAt = std::min(wakeAt, nextLive_);
    if (!unsentPieces_.empty()) wakeAt = std::min(wakeAt, nextPiece_);
    const auto waitMs = std::max<long long>(
        0, std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count());
    const short fromClient = settings_.takesNothing ? 0 : POLLIN;
    pollfd requests[2] = {{wakeRead_, POLLIN, 0}, {master_, fromClient, 0}};
    const nfds_t count = master_ >= 0 ? 2 : 1;

    lock.unlock();
    const int ready = ::poll(requests, count, static_cast<int>(waitMs));
    lock.lock();
    if (ready < 0) continue;

    if (requests[0].revents & POLLIN) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (count == 2 && master_ >= 0 && (requests[1].revents & POLLIN)) {
      char bytes[512];
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      if (got > 0) ReceiveBytes(bytes, static_cast<std::size_t>(got));
    }
    if (master_ < 0) continue;
    const auto now = Clock::now();
    SendDueOutputs(now);
    SendLiveLineIfDue(now);
    SendDuePiece(now);
  }
}

void LoggerSimulator::LiftExclusiveModeOfDeadClient() {
  // A client that died without closing its port leaves the terminal in exclusive mode, which
  // would turn away every later client that is not root. Clients take the device's flock
  // before they set the mode and clear the mode before they let the lock go, so exclusive mode
  // with a free lock means its client is gone: only then is the mode lifted.
  int exclusive = 0;
  if (::ioctl(slave_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return;
  if (::flock(slave_, LOCK_EX | LOCK_NB) != 0) return;  // a live client holds the device
  ::ioctl(slave_, TIOCNXCL);
  ::flock(slave_, LOCK_UN);
}

bool LoggerSimulator::ClientRateMatches() const {
  termios line{};
  if (::tcgetattr(slave_, &line) != 0) return true;
  const auto expected = TermiosSpeedOf(lineRate_);
  return expected && ::cfgetospeed(&line) == *expected;
}

void LoggerSimulator::ReceiveBytes(const char* bytes, std::size_t count) {
  // At another rate than the logger's, what arrives is noise to it.
  if (settings_.enforceLineRate && !ClientRateMatches()) return;

  const auto now = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\r') {
      if (partial_.size() < kLongestLine) partial_ += bytes[i];
      continue;
    }
    // The line feed of a CR LF line end arrives at the front of the next line.
    const auto start = partial_.find_first_not_of('\n');
    HandleLine(start == std::string::npos ? std::string() : partial_.substr(start), now);
    partial_.clear();
  }
}

bool LoggerSimulator::Unanswered(const std::string& line) const {
  const std::string word = FirstWord(line);
  return std::any_of(settings_.unanswered.begin(), settings_.unanswered.end(),
                     [&](const std::string& entry) { return entry == line || entry == word; });
}

bool LoggerSimulator::Names(const std::vector<std::string>& entries, const std::string& line) {
  return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
    if (entry.empty() || line.compare(0, entry.size(), entry) != 0) return false;
    return line.size() == entry.size() || line[entry.size()] == ' ' || line[entry.size()] == ',';
  });
}

void LoggerSimulator::HandleLine(const std::string& line, Clock::time_point now) {
  received_.push_back(line);
  received_changed_.notify_all();
  if (settings_.silent || dropped_ || Unanswered(line)) return;

  std::optional<std::uint32_t> rateAfter;
  std::string text = Answer(line, now, rateAfter);
  if (settings_.echo) text = line + kEol + text;
  if (text.empty() && !rateAfter) return;
  const auto due = now + settings_.replyDelay;
  pending_.emplace(due, Output{due, std::move(text), rateAfter});
}

std::string LoggerSimulator::Answer(const std::string& line, Clock::time_point now,
                                    std::optional<std::uint32_t>& rateAfter) {
  if (line.empty()) return {};  // a bare CR only wakes the logger
  if (line == "Exit") {
    serviceMode_ = false;
    unlocked_ = false;
    nextLive_ = now + settings_.liveInterval;
    return {};
  }
  if (line == "Service") {
    serviceMode_ = true;
    const bool isProtected = store_.Value("Security") == "1";
    unlocked_ = !isProtected;
    return std::string("Service mode started") + kEol +
           (isProtected ? std::string("Password Required") + kEol : "");
  }
  if (!serviceMode_) return {};  // in normal mode the logger only measures

  if (FirstWord(line) == "SecPassConfirm") {
    const std::string given = line.size() > 15 ? line.substr(15) : "";
    unlocked_ = given == store_.Value("SecurePassword");
    return unlocked_ ? std::string("OK") + kEol : std::string("Wrong password") + kEol;
  }
  if (!unlocked_) return std::string("Password Required") + kEol;

  if (auto reply = store_.QueryReply(line, Identity())) return *reply + "OK" + kEol;
  if (line == "SerialDriver?") {
    std::string text;
    for (const auto& driver : settings_.serialDrivers) {
      text += std::to_string(driver.number) + "," + std::to_string(driver.isDriver) + "," +
              driver.name + kEol;
    }
    return (text.empty() ? std::string(kEol) : text) + "OK" + kEol;
  }
  if (line == "SetDefaultConfig") {
    store_.ResetToDefaults();
    return store_.SettingsReport(Identity()) + "OK" + kEol;
  }
  if (line == "DeleteIntMemory") {
    // The logger reports its progress while it erases, one count at a time up to 60.
    const int step = std::max(1, settings_.memoryDeleteStep);
    auto due = now + settings_.replyDelay;
    for (int counted = step;; counted = std::min(60, counted + step)) {
      due += settings_.memoryDeleteInterval;
      pending_.emplace(due, Output{due, "MemoryDelete " + std::to_string(counted) + kEol, {}});
      if (counted >= 60) break;
    }
    return {};
  }
  if (Names(settings_.refused, line)) return std::string("ERROR") + kEol;
  if (Names(settings_.ignored, line)) return std::string("OK") + kEol;
  if (line == "SaveConfig") {
    ++saveCount_;
    return std::string("OK") + kEol;
  }
  if (store_.Apply(line)) {
    if (FirstWord(line) == "Serial2") {
      if (const long rate = std::atol(line.c_str() + 8); rate > 0) {
        rateAfter = static_cast<std::uint32_t>(rate);
      }
    }
    return std::string("OK") + kEol;
  }
  return std::string("ERROR") + kEol;
}

void LoggerSimulator::SendDueOutputs(Clock::time_point now) {
  while (!pending_.empty() && pending_.begin()->first <= now) {
    Output output = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    Send(output.text);
    if (output.rateAfter) lineRate_ = *output.rateAfter;
  }
}

void LoggerSimulator::SendLiveLineIfDue(Clock::time_point now) {
  const auto interval = settings_.liveInterval;
  if (interval.count() <= 0 || serviceMode_ || now < nextLive_) return;
  nextLive_ = std::max(nextLive_ + interval, now);
  if (settings_.silent) return;
  int queued = 0;
  if (::ioctl(slave_, FIONREAD, &queued) == 0 && queued > kStaleInputBytes) {
    ::tcflush(slave_, TCIFLUSH);
  }
  Send(LiveLine());
}

std::string LoggerSimulator::LiveLine() const {
  const char separator = store_.Value("DataFormat") == "1" ? ',' : ' ';
  const std::tm local = LoggerClockNow();
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d%c%02d:%02d:%02d", local.tm_mday,
                local.tm_mon + 1, local.tm_year + 1900, separator, local.tm_hour, local.tm_min,
                local.tm_sec);
  std::string line = stamp;
  for (const auto& value : settings_.liveValues) line += separator + value;
  return line + kEol;
}

void LoggerSimulator::Send(const std::string& text) {
  if (dropped_ || master_ < 0) return;
  std::size_t length = text.size();
  if (bytesUntilDrop_ > 0) {
    if (length >= bytesUntilDrop_) {
      length = bytesUntilDrop_;
      dropped_ = true;
    }
    bytesUntilDrop_ -= length;
  }
  if (settings_.splitSeed) {
    // Goes out piece by piece from the loop, after whatever is still held back.
    unsentPieces_.append(text, 0, length);
    return;
  }
  Write(text.data(), length);
}

void LoggerSimulator::SendDuePiece(Clock::time_point now) {
  if (unsentPieces_.empty() || now < nextPiece_) return;
  const std::size_t piece = std::min<std::size_t>(
      unsentPieces_.size(), std::uniform_int_distribution<std::size_t>(1, 32)(splitRandom_));
  // What the terminal did not take stays first in line for the next piece.
  unsentPieces_.erase(0, Write(unsentPieces_.data(), piece));
  nextPiece_ = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 6)(splitRandom_));
}

std::size_t LoggerSimulator::Write(const char* bytes, std::size_t count) {
  // A reader that is slow to read (a loaded machine) fills the terminal's buffer: wait a little
  // for room rather than lose bytes a real logger would have held back by flow control. Nobody
  // reading for that long is an open line, and the rest is lost as it would be there.
  const auto giveUp = Clock::now() + std::chrono::milliseconds(250);
  std::size_t written = 0;
  while (written < count) {
    const ssize_t done = ::write(master_, bytes + written, count - written);
    if (done > 0) {
      written += static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    if (done < 0 && errno == EAGAIN && left.count() > 0) {
      pollfd room{master_, POLLOUT, 0};
      if (::poll(&room, 1, static_cast<int>(left.count())) > 0) continue;
    }
    break;
  }
  return written;
}

}  // namespace strandix

#include "app/cli/CliJobHost.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <optional>
#include <string>

#include "device/InterruptCleanup.h"

namespace strandix {

namespace {

// Switches the terminal's echo off for as long as it lives. The saved settings come back when
// it ends, and also when a signal ends the process meanwhile (Ctrl-C at the prompt).
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    restoreOnInterrupt_.emplace(InterruptCleanup::RestoreTerminal(STDIN_FILENO, saved_));
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
  std::optional<InterruptCleanup> restoreOnInterrupt_;
};

// The message box text as one line: its own line ends are not part of the line.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

}  // namespace

void CliJobHost::ReportProgress(int position) {
  if (!showProgress_) return;
  err_ << "\rProgress " << position << "%   " << std::flush;
  progressShown_ = true;
}

void CliJobHost::EndProgressLine() {
  if (!progressShown_) return;
  err_ << '\n' << std::flush;
  progressShown_ = false;
}

std::string SystemReasonLine(const std::string& device, const std::string& reason) {
  // The network links name their address in the reason already.
  const bool named = reason.rfind(device + ": ", 0) == 0;
  return "strandix-cli: " + (named ? reason : device + ": " + reason) + "\n";
}

void CliJobHost::ShowFinalMessage(const FinalMessage& message) {
  EndProgressLine();
  err_ << OneLine(message.text) << '\n';
  if (!message.systemReason.empty()) err_ << SystemReasonLine(device_, message.systemReason);
  err_ << std::flush;
}

void CliJobHost::ShowFailedCommands(const std::vector<std::string>& commands) {
  EndProgressLine();
  err_ << "Commands with no response\n";
  for (const std::string& command : commands) err_ << OneLine(command) << '\n';
  err_ << std::flush;
}

namespace {

// One line read from fd a byte at a time (nothing is read ahead of it); nothing at the end of
// input before any byte, or when the stop is requested meanwhile.
std::optional<std::string> ReadLineUnlessStopped(int fd, const StopRequest& stop) {
  std::string line;
  for (;;) {
    if (stop.Requested()) return std::nullopt;
    pollfd requests[2] = {{fd, POLLIN, 0}, {stop.WakeFd(), POLLIN, 0}};
    // Without the stop's descriptor the flag is looked at now and then.
    if (::poll(requests, 2, stop.WakeFd() < 0 ? 100 : -1) < 0 && errno != EINTR) return std::nullopt;
    if (requests[1].revents != 0 && stop.Woken()) return std::nullopt;
    if (requests[0].revents == 0) continue;
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);  // end of input
    if (byte == '\n') return line;
    line += byte;
  }
}

}  // namespace

std::optional<std::string> CliJobHost::ReadLine() {
  if (inputFd_ >= 0 && stop_ != nullptr) return ReadLineUnlessStopped(inputFd_, *stop_);
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

void CliJobHost::PrintLine(const std::string& line) {
  EndProgressLine();
  err_ << line << '\n' << std::flush;
}

std::optional<std::string> CliJobHost::AskPassword() {
  EndProgressLine();
  err_ << "Security Password: " << std::flush;
  std::optional<std::string> line;
  if (hideInput_) {
    EchoOff echoOff;
    line = ReadLine();
    if (echoOff.Active()) err_ << '\n' << std::flush;  // the user's Enter was not echoed
  } else {
    line = ReadLine();
  }
  if (!line) return std::nullopt;  // end of input (or a stop): the dialog is cancelled
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // A line end inside would cut the confirmation into two command lines, the second of them
  // outside the password's masking.
  if (line->find_first_of("\r\n") != std::string::npos) {
    err_ << "strandix-cli: a password cannot hold a carriage return or line feed; it was not sent\n" << std::flush;
    return std::nullopt;
  }
  return line;
}

}  // namespace strandix

#include "device/StopRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace strandix {

namespace {

using Steady = std::chrono::steady_clock;

// Without a pipe the flag is looked at this often.
constexpr auto kFlagSlice = std::chrono::milliseconds(10);

bool MakeNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

StopRequest::StopRequest() {
  int ends[2];
  if (::pipe(ends) != 0) return;
  if (!MakeNonBlocking(ends[0]) || !MakeNonBlocking(ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  readFd_ = ends[0];
  writeFd_ = ends[1];
}

StopRequest::~StopRequest() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void StopRequest::Request() noexcept {
  const int savedErrno = errno;
  requested_.store(true);
  if (writeFd_ >= 0) {
    const char byte = 1;
    // A full pipe is readable already: the byte is not needed then.
    [[maybe_unused]] const ssize_t written = ::write(writeFd_, &byte, 1);
  }
  errno = savedErrno;
}

void StopRequest::Clear() noexcept {
  requested_.store(false);
  Drain();
}

void StopRequest::Drain() const noexcept {
  if (readFd_ < 0) return;
  const int savedErrno = errno;
  char drain[64];
  while (::read(readFd_, drain, sizeof drain) > 0) {
  }
  errno = savedErrno;
}

bool StopRequest::Woken() const noexcept {
  if (Requested()) return true;
  Drain();
  // A request that came in while draining has set the flag before writing its byte.
  return Requested();
}

bool StopRequest::WaitFor(Steady::duration duration) const {
  const Steady::time_point deadline = Steady::now() + duration;
  while (!Requested()) {
    const auto left = deadline - Steady::now();
    if (left <= Steady::duration::zero()) return true;
    if (readFd_ < 0) {
      std::this_thread::sleep_for(std::min<Steady::duration>(left, kFlagSlice));
      continue;
    }
    // Rounded up, so that the wait never ends before its time.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd request{readFd_, POLLIN, 0};
    if (::poll(&request, 1, static_cast<int>(std::min<long long>(ms, 60'000))) > 0 && Woken()) return false;
  }
  return false;
}

}  // namespace strandix

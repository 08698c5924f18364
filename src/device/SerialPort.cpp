#include "device/SerialPort.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "device/PortNames.h"
#include "device/SystemInfo.h"
#include "device/TermiosLine.h"
#include "device/TimedRead.h"
#include "device/Trace.h"

namespace strandix {

namespace {

using Clock = std::chrono::steady_clock;

std::string SystemErrorText(std::uint32_t error) {
  if (error == CSerialException::kPortInUse) return "Port used by another application";
  if (error == CSerialException::kDeviceGone) return "the adapter was unplugged";
  if (error == CSerialException::kLeftExclusive) {
    return "the device was left in exclusive use by a program that was killed; unplug and replug the adapter";
  }
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  return ::strerror_r(static_cast<int>(error), buffer, sizeof buffer);
}

// Where a failure arose: the device and what was being done with it.
struct FailureSource {
  const std::string& device;
  SerialOperation operation;
};

// Raises the exception of one failed call. A code of 0 stands for the thread's last error.
[[noreturn]] void Raise(std::uint32_t error, const FailureSource& source) {
  if (error == 0) error = static_cast<std::uint32_t>(errno);
  Trace("Warning: throwing CSerialException for error %d\n", static_cast<int>(error));
  throw CSerialException(error, source.device, source.operation);
}

// Traces the failed call with its error code, then raises that error.
[[noreturn]] void Fail(const char* trace, int error, const FailureSource& source) {
  Trace(trace, error);
  Raise(static_cast<std::uint32_t>(error), source);
}

// The errors with which an open terminal answers once its device is gone: a USB adapter pulled
// out, a pseudo-terminal whose other side closed.
bool MeansDeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// As Fail, for a call on the open device: an error that means the device is gone is raised as
// kDeviceGone, so that the job names the reason instead of a bare "Input/output error".
[[noreturn]] void FailOnDevice(const char* trace, int error, const FailureSource& source) {
  Trace(trace, error);
  Raise(MeansDeviceGone(error) ? CSerialException::kDeviceGone : static_cast<std::uint32_t>(error), source);
}

// Whether an open refused with EBUSY (the terminal is in exclusive mode) has nobody behind it:
// every program that sets the mode here holds the device's lock (flock or a lock file) while it
// does, so the mode without a lock is what a killed program left.
bool LeftInExclusiveMode(const std::string& device) {
  const HolderSearch search = FindDeviceHolders(SystemRoot{}, device);
  for (const DeviceHolder& holder : search.holders) {
    if (holder.how.rfind("lock", 0) == 0) return false;
  }
  return true;
}

}  // namespace

std::optional<unsigned> TermiosSpeedOf(std::uint32_t baud) {
  struct Rate {
    std::uint32_t baud;
    speed_t speed;
  };
  static constexpr Rate kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& rate : kRates) {
    if (rate.baud == baud) return rate.speed;
  }
  return std::nullopt;
}

namespace {

constexpr const char* kSetStateFailed = "CSerialPort::SetState, Failed in call to tcsetattr, Error:%d\n";

// A line setting that termios has no form for. The device is not known here: Open names it.
[[noreturn]] void RejectSetting() {
  const std::string unknown;
  Fail(kSetStateFailed, EINVAL, {unknown, SerialOperation::Configure});
}

tcflag_t CharacterSizeOf(std::uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: RejectSetting();
  }
}

// The switches over the enumerations list every enumerator and have no default, so that the
// compiler names one that is added and not handled here; a value outside the list (converted
// from a number) reaches the throw after the switch, in every build.

tcflag_t ParityFlagsOf(Parity parity) {
  switch (parity) {
    case Parity::None: return 0;
    case Parity::Odd: return PARENB | PARODD;
    case Parity::Even: return PARENB;
    case Parity::Mark: return PARENB | PARODD | CMSPAR;
    case Parity::Space: return PARENB | CMSPAR;
  }
  RejectSetting();
}

tcflag_t StopBitsFlagOf(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::One: return 0;
    // Linux has no one-and-a-half stop bits; like a UART with 6 to 8 data bits it uses two.
    case StopBits::OneAndHalf:
    case StopBits::Two: return CSTOPB;
  }
  RejectSetting();
}

struct FlowFlags {
  tcflag_t hardware;
  tcflag_t software;
};

FlowFlags FlowFlagsOf(FlowControl flowControl) {
  switch (flowControl) {
    case FlowControl::None: return {0, 0};
    // Hardware handshaking on Linux is RTS/CTS as a pair; the DSR/DTR forms map onto it as well.
    case FlowControl::CtsRts:
    case FlowControl::CtsDtr:
    case FlowControl::DsrRts:
    case FlowControl::DsrDtr: return {CRTSCTS, 0};
    case FlowControl::XonXoff: return {0, IXON | IXOFF};
  }
  RejectSetting();
}

}  // namespace

TermiosLine TermiosLineOf(std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
                          FlowControl flowControl) {
  const auto speed = TermiosSpeedOf(baud);
  if (!speed) RejectSetting();
  const FlowFlags flow = FlowFlagsOf(flowControl);
  return {*speed,         CharacterSizeOf(dataBits), ParityFlagsOf(parity), StopBitsFlagOf(stopBits),
          flow.hardware, flow.software};
}

void ApplyTermiosLine(termios& settings, const TermiosLine& line) {
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, line.speed);
  ::cfsetospeed(&settings, line.speed);
  settings.c_cflag |= CREAD | CLOCAL;
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  settings.c_cflag |= line.characterSize | line.parity | line.stopBits | line.hardwareFlow;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_iflag |= line.softwareFlow;
  if (line.softwareFlow != 0) {
    settings.c_cc[VSTART] = 0x11;
    settings.c_cc[VSTOP] = 0x13;
  }
  // Reads never block in the driver: ReadEx waits on poll() under its own time-outs.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

namespace {

// Beyond the time the bytes take on the line, what a driver or adapter may add before it takes
// more: a device that has taken nothing for this long has stopped.
constexpr auto kTransmitMargin = std::chrono::milliseconds(1000);
// How often a blocked write or drain looks at the stop request.
constexpr int kStopCheckMs = 50;

}  // namespace

const char* SerialOperationName(SerialOperation operation) {
  switch (operation) {
    case SerialOperation::None: return "";
    case SerialOperation::Open: return "open";
    case SerialOperation::Configure: return "configure";
    case SerialOperation::Connect: return "connect";
    case SerialOperation::Read: return "read";
    case SerialOperation::Write: return "write";
    case SerialOperation::Flush: return "flush";
    case SerialOperation::Discard: return "discard";
  }
  return "";
}

CSerialException::CSerialException(std::uint32_t error)
    : CSerialException(error, SystemErrorText(error)) {}

CSerialException::CSerialException(std::uint32_t error, std::string systemText)
    : CSerialException(error, std::move(systemText), {}, SerialOperation::None) {}

CSerialException::CSerialException(std::uint32_t error, std::string device, SerialOperation operation)
    : CSerialException(error, SystemErrorText(error), std::move(device), operation) {}

CSerialException::CSerialException(std::uint32_t error, std::string systemText, std::string device,
                                   SerialOperation operation)
    : std::runtime_error(std::move(systemText)),
      m_dwError(error),
      device_(std::move(device)),
      operation_(operation) {}

std::string CSerialException::ErrorText() const { return what(); }

std::string CSerialException::Reason() const {
  std::string reason = what();
  if (!device_.empty() && reason.rfind(device_ + ": ", 0) == 0) reason.erase(0, device_.size() + 2);
  return reason;
}

std::string CSerialException::Describe() const {
  const std::string verb = SerialOperationName(operation_);
  if (verb.empty()) return device_.empty() ? Reason() : device_ + ": " + Reason();
  const bool setUp = operation_ == SerialOperation::Open || operation_ == SerialOperation::Configure ||
                     operation_ == SerialOperation::Connect;
  std::string text;
  if (setUp) {
    text = "could not " + verb;
    if (!device_.empty()) text += (operation_ == SerialOperation::Connect ? " to " : " ") + device_;
  } else {
    text = verb + " failed";
    if (!device_.empty()) text += " on " + device_;
  }
  return text + ": " + Reason();
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

void CSerialPort::Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
                       StopBits stopBits, FlowControl flowControl, bool overlapped) {
  const std::string device = PortDevicePath(port);
  try {
    Open(device, baud, parity, dataBits, stopBits, flowControl, overlapped);
  } catch (const CSerialException& failure) {
    // A number without a device: the failure names the port, there being no path to name.
    if (!device.empty()) throw;
    throw CSerialException(failure.m_dwError, failure.ErrorText(), "COM" + std::to_string(port), failure.Operation());
  }
}

void CSerialPort::Open(const std::string& device, std::uint32_t baud, Parity parity,
                       std::uint8_t dataBits, StopBits stopBits, FlowControl flowControl,
                       bool /*overlapped*/) {
  Close();
  const FailureSource opening{device, SerialOperation::Open};
  const FailureSource configuring{device, SerialOperation::Configure};
  const TermiosLine line = [&] {
    try {
      return TermiosLineOf(baud, parity, dataBits, stopBits, flowControl);
    } catch (const CSerialException& failure) {
      throw CSerialException(failure.m_dwError, failure.ErrorText(), device, SerialOperation::Configure);
    }
  }();

  // The device is opened non-blocking so that neither a missing carrier nor a held line can
  // stall the open; reads and writes wait on poll() instead.
  const int fd = device.empty()
                     ? (errno = ENOENT, -1)
                     : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    Trace("CSerialPort::Open, Failed to open the comms port, Error:%d\n", error);
    if (error == EBUSY) {
      Raise(LeftInExclusiveMode(device) ? CSerialException::kLeftExclusive : CSerialException::kPortInUse, opening);
    }
    Raise(static_cast<std::uint32_t>(error), opening);
  }

  // Another program holding the device keeps its advisory lock; TIOCEXCL also turns away later
  // opens by ordinary users of programs that do not lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    Trace("CSerialPort::Open, Failed in call to flock in Open, Error:%d\n", error);
    Raise(error == EWOULDBLOCK ? CSerialException::kPortInUse : static_cast<std::uint32_t>(error), opening);
  }
  m_hComm = fd;
  device_ = device;

  // From here a failure closes the device again, so that its lock is not kept.
  const auto failSettings = [this, &configuring](const char* trace, int error) {
    Close();
    Fail(trace, error, configuring);
  };
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) {
    failSettings("CSerialPort::GetState, Failed in call to tcgetattr, Error:%d\n", errno);
  }
  ::ioctl(fd, TIOCEXCL);
  ApplyTermiosLine(settings, line);
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) failSettings(kSetStateFailed, errno);
  baud_ = baud;
  outputStuck_ = false;
  // A driver may accept the call but not the rate: read back what it took.
  termios applied{};
  if (::tcgetattr(fd, &applied) != 0 || ::cfgetospeed(&applied) != ::cfgetospeed(&settings)) {
    failSettings(kSetStateFailed, EINVAL);
  }
}

void CSerialPort::Close() {
  if (m_hComm < 0) return;
  const int fd = m_hComm;
  m_hComm = -1;
  // The exclusive mode outlives this descriptor when someone else keeps the device open (the
  // emulator keeps its terminal), so it is lifted before closing.
  ::ioctl(fd, TIOCNXCL);
  // Bytes that a stopped device never took would hold close() up for the driver's closing wait.
  if (outputStuck_) ::tcflush(fd, TCOFLUSH);
  outputStuck_ = false;
  if (::close(fd) != 0) {
    Trace("CSerialPort::Close, Failed to close up the comms port, Error:%d\n", errno);
  }
}

bool CSerialPort::IsPortOpen() const { return m_hComm >= 0; }

void OpenEightNoneOne(SerialLink& link, int port, std::uint32_t baud) {
  link.Open(port, baud, Parity::None, 8, StopBits::One, FlowControl::None, false);
}

void OpenEightNoneOne(CSerialPort& port, const std::string& device, std::uint32_t baud) {
  port.Open(device, baud, Parity::None, 8, StopBits::One, FlowControl::None, false);
}

void CSerialPort::SetTimeouts(const SerialTimeouts& timeouts) {
  assert(IsPortOpen());
  timeouts_ = timeouts;
}

std::size_t CSerialPort::ReadEx(void* buffer, std::size_t count) {
  assert(IsPortOpen());
  return TimedRead(*this, timeouts_, stop_, buffer, count);
}

std::size_t CSerialPort::ReadReady(unsigned char* out, std::size_t room, short events) {
  if ((events & (POLLIN | POLLHUP)) == 0) {
    // An error condition without anything to read: the device is gone.
    FailOnDevice("CSerialPort::ReadEx, Failed in call to poll, Error:%d\n", EIO, {device_, SerialOperation::Read});
  }
  const ssize_t got = ::read(m_hComm, out, room);
  if (got > 0) return static_cast<std::size_t>(got);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // Readable but nothing to read: the device is gone (an adapter pulled out, the far end of a
  // terminal closed). Raising here keeps the caller from spinning on it.
  FailOnDevice("CSerialPort::ReadEx, Failed in call to read, Error:%d\n", got == 0 ? EIO : errno,
               {device_, SerialOperation::Read});
}

void CSerialPort::FailWait(int error) {
  Fail("CSerialPort::ReadEx, Failed in call to poll, Error:%d\n", error, {device_, SerialOperation::Read});
}

std::size_t CSerialPort::QueuedOutput(const char* trace, SerialOperation operation) {
  int queued = 0;
  if (::ioctl(m_hComm, TIOCOUTQ, &queued) != 0) FailOnDevice(trace, errno, {device_, operation});
  return queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

Clock::time_point CSerialPort::TransmitDeadline(std::size_t bytes) const {
  // Ten bit times per byte: a start bit, eight data bits and a stop bit.
  const std::uint64_t rate = std::max<std::uint32_t>(baud_, 50);
  const auto lineTime = std::chrono::milliseconds((std::uint64_t{bytes} * 10 * 1000 + rate - 1) / rate);
  return Clock::now() + lineTime + kTransmitMargin;
}

void CSerialPort::CheckWait(Clock::time_point deadline, const char* trace, SerialOperation operation) {
  if (stop_ != nullptr && stop_->Requested()) {
    outputStuck_ = true;
    Fail(trace, ECANCELED, {device_, operation});
  }
  if (Clock::now() >= deadline) {
    outputStuck_ = true;
    Fail(trace, ETIMEDOUT, {device_, operation});
  }
}

void CSerialPort::WriteEx(const void* buffer, std::size_t count) {
  assert(IsPortOpen());
  constexpr const char* kWriteFailed = "CSerialPort::WriteEx, Failed in call to write, Error:%d\n";
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  constexpr SerialOperation kWrite = SerialOperation::Write;
  const Clock::time_point deadline = TransmitDeadline(QueuedOutput(kWriteFailed, kWrite) + count);
  std::size_t written = 0;
  while (written < count) {
    const ssize_t done = ::write(m_hComm, bytes + written, count - written);
    if (done > 0) {
      written += static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno == EAGAIN) {
      // The driver's queue is full: wait until it takes more, in short slices so that a stop
      // request is seen, and no longer than the deadline.
      CheckWait(deadline, kWriteFailed, kWrite);
      pollfd requests[2] = {{m_hComm, POLLOUT, 0}, {stop_ != nullptr ? stop_->WakeFd() : -1, POLLIN, 0}};
      const int waitMs = std::clamp(MillisecondsUntil(deadline), 1, kStopCheckMs);
      if (::poll(requests, 2, waitMs) >= 0 || errno == EINTR) continue;
    }
    FailOnDevice(kWriteFailed, done == 0 ? EIO : errno, {device_, kWrite});
  }
}

void CSerialPort::DiscardInput() {
  assert(IsPortOpen());
  if (::tcflush(m_hComm, TCIFLUSH) != 0) {
    FailOnDevice("CSerialPort::Purge, Failed in call to tcflush, Error:%d\n", errno,
                 {device_, SerialOperation::Discard});
  }
}

void CSerialPort::Flush() {
  assert(IsPortOpen());
  // Not tcdrain(): it waits without limit on a device that stopped taking data.
  constexpr const char* kFlushFailed = "CSerialPort::Flush, Failed in call to ioctl, Error:%d\n";
  constexpr SerialOperation kFlush = SerialOperation::Flush;
  std::size_t queued = QueuedOutput(kFlushFailed, kFlush);
  const Clock::time_point deadline = TransmitDeadline(queued);
  while (queued > 0) {
    CheckWait(deadline, kFlushFailed, kFlush);
    ::poll(nullptr, 0, std::clamp(MillisecondsUntil(deadline), 1, 10));
    queued = QueuedOutput(kFlushFailed, kFlush);
  }
}

namespace {

// What sysfs knows about a terminal device.
enum class SysfsVerdict {
  Unknown,  // no entry (pseudo-terminals and other devices without one): look at the node itself
  Device,   // a real device is behind it
  NoDevice, // a virtual terminal, or a serial port slot without a UART
};

SysfsVerdict AskSysfs(const std::string& device) {
  char resolved[PATH_MAX];
  if (::realpath(device.c_str(), resolved) == nullptr) return SysfsVerdict::Unknown;
  const std::string name = std::filesystem::path(resolved).filename();
  const std::string entry = "/sys/class/tty/" + name;
  struct stat info {};
  if (name.empty() || ::stat(entry.c_str(), &info) != 0) return SysfsVerdict::Unknown;
  if (::stat((entry + "/device").c_str(), &info) != 0) return SysfsVerdict::NoDevice;
  // A legacy serial port slot is listed whether or not there is a UART; its type says which.
  std::ifstream type(entry + "/type");
  int uart = -1;
  if (type >> uart && uart == 0) return SysfsVerdict::NoDevice;
  return SysfsVerdict::Device;
}

// Opens the terminal without waiting for a carrier and without touching any setting, checks that
// it is a terminal no other program has locked, and closes it at once.
int OpenAndCloseUntouched(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (!::isatty(fd)) {
    error = ENOTTY;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? static_cast<int>(CSerialException::kPortInUse) : errno;
  }
  ::close(fd);  // closing drops the lock
  return error;
}

// 0 when the device can serve as a port, else the reason.
int CheckPortDevice(const std::string& device) {
  if (device.empty()) return ENOENT;
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return errno;
  if (!S_ISCHR(info.st_mode)) return ENOTTY;
  if (::access(device.c_str(), R_OK | W_OK) != 0) return errno;
  switch (AskSysfs(device)) {
    case SysfsVerdict::Device: return 0;
    case SysfsVerdict::NoDevice: return ENODEV;
    case SysfsVerdict::Unknown: break;
  }
  return OpenAndCloseUntouched(device);
}

}  // namespace

// Never changes a port's line settings or modem lines: where the system can tell (the node, its
// permissions and sysfs) the port is not opened at all; otherwise it is opened without waiting
// and without any setting, and closed at once. Another program's terminal keeps its rate and mode.
int ProbePort(int port) {
  const std::string device = PortDevicePath(port);
  // A network serial server counts as available without connecting: the probe must neither wait
  // on the network nor take the server's one connection from someone else.
  if (IsNetworkPortName(device)) return 1;
  const int error = CheckPortDevice(device);
  if (error == 0) return 1;
  Trace("Handle Exception, Message:%s\n", SystemErrorText(static_cast<std::uint32_t>(error)).c_str());
  return -1;
}

}  // namespace strandix

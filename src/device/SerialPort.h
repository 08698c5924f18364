#pragma once
// The PC's serial port (POSIX termios), and the narrow interface through which the command
// exchange and the readers use it, so that tests of long waits can put a scripted link with a
// virtual clock in its place.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "device/StopRequest.h"
#include "device/TimedRead.h"

namespace strandix {

// Read and write time-outs in milliseconds. Every caller uses {10, 0, 100, 0, 0}: a read returns
// when the count has arrived, 10 ms after the last byte once one has arrived, or 100 ms after it
// began. Writes and the wait for transmission are bounded by the port itself (see CSerialPort).
struct SerialTimeouts {
  std::uint32_t readInterval = 0;
  std::uint32_t readTotalMultiplier = 0;
  std::uint32_t readTotalConstant = 0;
  std::uint32_t writeTotalMultiplier = 0;
  std::uint32_t writeTotalConstant = 0;
};
inline constexpr SerialTimeouts kJobTimeouts{10, 0, 100, 0, 0};
// A read interval of "infinite" with no total time-out makes a read return at once with what
// has already arrived.
inline constexpr std::uint32_t kInfiniteInterval = 0xFFFFFFFFu;

// The line settings of Open. The enumerators keep the small numbers by which the settings are
// known (0 is the usual value of each), so that a value converted from a number keeps its meaning.
enum class Parity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits { One = 0, OneAndHalf = 1, Two = 2 };
// Named after the input line that holds the PC's output and the output line it drives as its own
// readiness: CtsRts waits for CTS and drives RTS, DsrDtr waits for DSR and drives DTR, and so on.
enum class FlowControl { None = 0, CtsRts = 1, CtsDtr = 2, DsrRts = 3, DsrDtr = 4, XonXoff = 5 };

// What a link was doing when it failed, as a failure names it ("could not open /dev/ttyUSB0").
enum class SerialOperation { None, Open, Configure, Connect, Read, Write, Flush, Discard };

// The verb of an operation: "open", "configure", "connect", "read", "write", "flush", "discard";
// "" for None.
const char* SerialOperationName(SerialOperation operation);

// A failed operating-system call on the port, with the device or network address it concerns and
// the operation that failed, both set where the failure arises.
class CSerialException : public std::runtime_error {
 public:
  // The port is held by another program. Chosen outside every errno value, so that EIO (5 on
  // Linux, an adapter pulled out) stays a communication error.
  static constexpr std::uint32_t kPortInUse = 0x20000005u;
  // The device went away while open: an adapter pulled out, the far end of a pseudo-terminal
  // closed (a hang-up, EIO, ENXIO or ENODEV where data was expected).
  static constexpr std::uint32_t kDeviceGone = 0x20000013u;
  // Open refused because the terminal is in exclusive mode while no program holds its lock: a
  // program that set the mode was killed before it could clear it.
  static constexpr std::uint32_t kLeftExclusive = 0x20000010u;

  explicit CSerialException(std::uint32_t error);
  CSerialException(std::uint32_t error, std::string systemText);
  // The same, naming the device (a path, or a network link's address) and the failed operation.
  CSerialException(std::uint32_t error, std::string device, SerialOperation operation);
  CSerialException(std::uint32_t error, std::string systemText, std::string device, SerialOperation operation);

  // The operating system's text for m_dwError ("Permission denied", "Port used by another
  // application"). A network link's text starts with its address ("rfc2217://host:2217: ...").
  std::string ErrorText() const;
  // ErrorText without the device in front, where it has it.
  std::string Reason() const;
  // The whole failure in one line: "could not open /dev/ttyUSB0: Permission denied", "read failed
  // on socket://host:4001: connection closed by the server"; the reason alone when the failure
  // names neither device nor operation.
  std::string Describe() const;

  const std::string& Device() const { return device_; }
  SerialOperation Operation() const { return operation_; }

  std::uint32_t m_dwError;

 private:
  std::string device_;
  SerialOperation operation_ = SerialOperation::None;
};

class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // Raises CSerialException; the port is then closed. A link that applies the line settings
  // raises EINVAL for a value outside its enumeration or data bits outside 5..8; a raw TCP link,
  // whose settings are the server's, does not look at them.
  virtual void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
                    StopBits stopBits, FlowControl flowControl, bool overlapped) = 0;
  virtual void Close() = 0;
  virtual bool IsPortOpen() const = 0;
  virtual void SetTimeouts(const SerialTimeouts& timeouts) = 0;
  // Reads up to count bytes under the time-outs; returns how many arrived. Bytes of the buffer
  // beyond those keep their previous content.
  virtual std::size_t ReadEx(void* buffer, std::size_t count) = 0;
  virtual void WriteEx(const void* buffer, std::size_t count) = 0;
  virtual void DiscardInput() = 0;
  virtual void Flush() = 0;
  // True when the open link cannot change its rate: a raw TCP connection to a network serial
  // server, whose line settings are the server's.
  virtual bool RateFixed() const { return false; }
  // From now on a stop request ends the link's own waits: a read returns at once with what has
  // arrived, a write or a wait for transmission that is blocked ends with ECANCELED. nullptr
  // stops watching. A link whose waits are short anyway may ignore it.
  virtual void WatchStopRequest(const StopRequest* /*stop*/) {}
};

class CSerialPort : public SerialLink, private TimedReadSource {
 public:
  CSerialPort();
  ~CSerialPort() override;
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // By number: resolves COM n to its device (see PortNames.h) and opens that.
  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
            StopBits stopBits, FlowControl flowControl, bool overlapped) override;
  // By device path. The device is locked (flock) and set exclusive while open; a device that
  // another program holds raises CSerialException::kPortInUse. A rate, data-bit count or line
  // setting without a termios form raises EINVAL before the device is opened; a rate the device
  // does not take raises EINVAL too. After any failure the port is closed.
  void Open(const std::string& device, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
            StopBits stopBits, FlowControl flowControl, bool overlapped);
  void Close() override;
  bool IsPortOpen() const override;
  void SetTimeouts(const SerialTimeouts& timeouts) override;
  // A stop request ends the read at once with what has arrived.
  std::size_t ReadEx(void* buffer, std::size_t count) override;
  // Writes every byte. Waits while the driver's queue is full, at most as long as the queued and
  // the new bytes take at the line's rate plus a margin; then raises ETIMEDOUT (a device that
  // stopped taking data). A stop request ends the wait with ECANCELED.
  void WriteEx(const void* buffer, std::size_t count) override;
  void DiscardInput() override;
  // Waits until the driver's output queue is empty, with the same deadline and stop request.
  void Flush() override;
  void WatchStopRequest(const StopRequest* stop) override { stop_ = stop; }

 private:
  // The read loop's view of the device (TimedRead.h).
  int ReadableFd() const override { return m_hComm; }
  std::size_t ReadReady(unsigned char* out, std::size_t room, short events) override;
  [[noreturn]] void FailWait(int error) override;

  std::size_t QueuedOutput(const char* trace, SerialOperation operation);
  std::chrono::steady_clock::time_point TransmitDeadline(std::size_t bytes) const;
  // Raises ECANCELED when a stop was requested, ETIMEDOUT when the deadline has passed.
  void CheckWait(std::chrono::steady_clock::time_point deadline, const char* trace, SerialOperation operation);

  int m_hComm = -1;  // the open file descriptor, -1 when closed
  std::string device_;  // the path of the open device, named by its failures
  SerialTimeouts timeouts_{};
  std::uint32_t baud_ = 0;
  const StopRequest* stop_ = nullptr;
  bool outputStuck_ = false;  // a write or drain gave up: what is queued is dropped at Close
};

// Opens the line every job, the live reader and the port doctor use: 8 data bits, no parity, one
// stop bit, no flow control, synchronous.
void OpenEightNoneOne(SerialLink& link, int port, std::uint32_t baud);
// The same line on the serial device at a path.
void OpenEightNoneOne(CSerialPort& port, const std::string& device, std::uint32_t baud);

// The termios speed constant (speed_t) of a bit rate, or nothing when termios has none.
std::optional<unsigned> TermiosSpeedOf(std::uint32_t baud);

// Whether COM n (see PortNames.h) can be used: 1 when its device is a terminal the user may read
// and write, with a real device behind it and not locked by another program; -1 otherwise
// (traced). Never changes the port's line settings or modem lines. A port named by a network
// address counts as available without connecting.
int ProbePort(int port);

}  // namespace strandix

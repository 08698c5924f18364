#pragma once
// The one place that knows which device a COM port number stands for.
//
// COM n is looked up first in the ports directory ($STRANDIX_PORTS_DIR, else
// ~/.config/StrandixSetup/ports): an entry named "COM<n>" that is a symlink names its target, a
// regular file names the path on its first line, anything else (a FIFO, a device) names none. Without an entry the default mapping applies:
// COM1..COM32 are /dev/ttyS0..31, COM33..COM64 /dev/ttyUSB0..31, COM65..COM96 /dev/ttyACM0..31.
// Every other number names no device.
//
// An entry may also name a network serial server instead of a device: "rfc2217://HOST:PORT"
// (line settings travel with the data) or "socket://HOST:PORT" (raw TCP); see PortLink.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace strandix {

inline constexpr int kHighestPortNumber = 255;

// The port number of a "COMn" text ("COM5" -> 5), as the jobs, the live reader and strandix-cli
// read it: the rest after its first three characters read as a decimal number (0 when there is
// none; a number beyond int saturates).
int ReadComPortNumber(std::string_view comPort);

// True for a port name as strandix-cli's --port takes it: "COM" and one to three digits.
bool IsComPortName(std::string_view text);

// The bit rate of the "PC COM" panel's text ("115200"), as the jobs and the live reader read it:
// a decimal number, 0 when there is none.
std::uint32_t ReadBaudRate(std::string_view pcBaud);

// The ports directory in effect ("" when neither the variable nor HOME is set).
std::string PortsDirectory();

// The device of COM n under the default mapping, or "" when n has none.
std::string DefaultPortDevice(int port);

// The device of COM n: the ports directory's entry if there is one, else the default mapping.
// "" when n names no device.
std::string PortDevicePath(int port);

// Whether a port name is a network serial server's address rather than a device path.
bool IsNetworkPortName(const std::string& name);

}  // namespace strandix

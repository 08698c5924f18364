#pragma once
// The termios form of the serial port's line settings. CSerialPort works it out before it opens
// the device, so that a setting without a termios form never touches the device; it stands
// apart so that the whole mapping can be checked, including what a pseudo-terminal does not keep
// (it always frames 8 data bits without parity).

#include <termios.h>

#include <cstdint>

#include "device/SerialPort.h"

namespace strandix {

struct TermiosLine {
  speed_t speed = 0;
  tcflag_t characterSize = 0;  // CS5..CS8
  tcflag_t parity = 0;         // PARENB, PARODD, CMSPAR
  tcflag_t stopBits = 0;       // CSTOPB for more than one
  tcflag_t hardwareFlow = 0;   // CRTSCTS
  tcflag_t softwareFlow = 0;   // IXON | IXOFF
};

// Raises CSerialException(EINVAL), traced, for a rate or a data-bit count termios has no form for
// or an enumerator outside its list.
TermiosLine TermiosLineOf(std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
                          FlowControl flowControl);

// Puts the line into a device's current settings: raw mode, receiver on, modem control lines
// ignored, the line's rate, frame and flow control, and reads that never block in the driver.
void ApplyTermiosLine(termios& settings, const TermiosLine& line);

}  // namespace strandix

#pragma once
// Talking to the emulated logger through the real serial port, as the program does.

#include <chrono>
#include <string>

#include "device/SerialPort.h"

namespace strandix::testing {

// Sends a command and collects the reply until it contains expected (at once for an empty
// expected text: then the whole wait is collected).
inline std::string Collect(SerialLink& port, const std::string& expected,
                           std::chrono::milliseconds wait) {
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline &&
         (expected.empty() || reply.find(expected) == std::string::npos)) {
    char chunk[128];
    reply.append(chunk, port.ReadEx(chunk, sizeof chunk));
  }
  return reply;
}

inline std::string Exchange(SerialLink& port, const std::string& command,
                            const std::string& expected, std::chrono::milliseconds wait) {
  port.DiscardInput();
  port.WriteEx(command.data(), command.size());
  return Collect(port, expected, wait);
}

}  // namespace strandix::testing

#pragma once
// The serial port with one COM number routed to a device chosen for this run (strandix-cli's
// "--device PATH", the tests' pseudo-terminals): opening that number opens the given device or
// network address, every other number opens as usual (PortNames.h, PortLink.h).

#include <string>

#include "device/PortLink.h"

namespace strandix {

class RoutedSerialPort final : public SerialLink {
 public:
  RoutedSerialPort() = default;
  RoutedSerialPort(int port, std::string device) { Route(port, std::move(device)); }

  // From now on COM port opens device; an empty device removes the route.
  void Route(int port, std::string device) {
    routedPort_ = port;
    device_ = std::move(device);
  }

  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
            FlowControl flowControl, bool overlapped) override {
    if (port == routedPort_ && !device_.empty()) {
      port_.OpenName(device_, baud, parity, dataBits, stopBits, flowControl, overlapped);
    } else {
      port_.Open(port, baud, parity, dataBits, stopBits, flowControl, overlapped);
    }
  }
  void Close() override { port_.Close(); }
  bool IsPortOpen() const override { return port_.IsPortOpen(); }
  void SetTimeouts(const SerialTimeouts& timeouts) override { port_.SetTimeouts(timeouts); }
  std::size_t ReadEx(void* buffer, std::size_t count) override { return port_.ReadEx(buffer, count); }
  void WriteEx(const void* buffer, std::size_t count) override { port_.WriteEx(buffer, count); }
  void DiscardInput() override { port_.DiscardInput(); }
  void Flush() override { port_.Flush(); }
  bool RateFixed() const override { return port_.RateFixed(); }
  void WatchStopRequest(const StopRequest* stop) override { port_.WatchStopRequest(stop); }

 private:
  PortLink port_;
  int routedPort_ = 0;
  std::string device_;
};

}  // namespace strandix

#pragma once
// The serial link of a port name, and the one place that decides which SerialLink a name opens:
// a device path opens the PC's serial port (CSerialPort); "rfc2217://HOST:PORT" and
// "socket://HOST:PORT" open a network serial server (NetworkSerialLink.h). Opening by COM number
// takes the name the ports directory or the default mapping gives it (PortNames.h).

#include <memory>
#include <string>

#include "device/SerialPort.h"

namespace strandix {

class PortLink final : public SerialLink {
 public:
  PortLink();
  ~PortLink() override;
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
            FlowControl flowControl, bool overlapped) override;
  // Opens what name stands for. Raises CSerialException; the link is then closed.
  void OpenName(const std::string& name, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
                StopBits stopBits, FlowControl flowControl, bool overlapped);
  void Close() override { active_->Close(); }
  bool IsPortOpen() const override { return active_->IsPortOpen(); }
  void SetTimeouts(const SerialTimeouts& timeouts) override { active_->SetTimeouts(timeouts); }
  std::size_t ReadEx(void* buffer, std::size_t count) override { return active_->ReadEx(buffer, count); }
  void WriteEx(const void* buffer, std::size_t count) override { active_->WriteEx(buffer, count); }
  void DiscardInput() override { active_->DiscardInput(); }
  void Flush() override { active_->Flush(); }
  bool RateFixed() const override { return active_->RateFixed(); }
  // Network links bound every wait themselves; the local port needs the stop flag.
  void WatchStopRequest(const StopRequest* stop) override { serial_.WatchStopRequest(stop); }

 private:
  CSerialPort serial_;
  std::unique_ptr<SerialLink> network_;
  SerialLink* active_ = &serial_;
};

}  // namespace strandix

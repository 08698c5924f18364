/*
 * Opens a port name on the local serial port or a newly made network link, and points active_,
 * which carries reads and writes, at it.
 */
#include "device/PortLink.h"

#include "device/NetworkSerialLink.h"
#include "device/PortNames.h"

namespace strandix {

PortLink::PortLink() = default;

PortLink::~PortLink() { Close(); }

void PortLink::Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
                    FlowControl flowControl, bool overlapped) {
  // Without a ports directory entry, port 33 gives "/dev/ttyUSB0".
  OpenName(PortDevicePath(port), baud, parity, dataBits, stopBits, flowControl, overlapped);
}

void PortLink::OpenName(const std::string& name, std::uint32_t baud, Parity parity,
                        std::uint8_t dataBits, StopBits stopBits, FlowControl flowControl, bool overlapped) {
  active_->Close();
  // Moved off the network link before reset() destroys it, so active_ stays valid even if making
  // the next one throws.
  active_ = &serial_;
  network_.reset();
  if (IsNetworkPortName(name)) {
    network_ = MakeNetworkSerialLink(name);
    active_ = network_.get();
    network_->Open(0, baud, parity, dataBits, stopBits, flowControl, overlapped);
  } else {
    serial_.Open(name, baud, parity, dataBits, stopBits, flowControl, overlapped);
  }
}

}  // namespace strandix

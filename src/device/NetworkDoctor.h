#pragma once
// The port doctor's checks for a port whose entry names a network serial server
// ("rfc2217://HOST:PORT", "socket://HOST:PORT"), made without changing the server's line: the
// address reads, the host resolves, a connection comes up within the connect limit, the server
// does not turn it away, and an RFC 2217 server agrees to the COM-PORT-OPTION and tells the rate
// its port runs at. Nothing is written to the logger.

#include <string>
#include <vector>

#include "device/NetworkSerialLink.h"
#include "device/PortDoctor.h"

namespace strandix {

// The findings for the port labelled portLabel ("COM20") whose entry is the address name.
std::vector<Finding> DiagnoseNetworkPort(const std::string& portLabel, const std::string& name,
                                         const NetworkLimits& limits = {});

}  // namespace strandix

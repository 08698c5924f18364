#pragma once
// The port doctor: why a serial port does not reach the logger, found without changing anything
// and without writing to the port - the device exists, is a terminal, this user may read and
// write it, no other process holds it, no service known to grab serial adapters runs, and what
// the USB adapter behind it is. Only on request a handshake then asks whether a logger answers.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/Clock.h"
#include "device/SerialPort.h"
#include "device/SystemInfo.h"

namespace strandix {

enum class FindingLevel { Ok, Warn, Fail };

struct Finding {
  FindingLevel level;
  std::string text;
};

// "OK   text", "WARN text", "FAIL text", with the text's control bytes escaped (one line).
std::string FormatFinding(const Finding& finding);
bool AnyFailed(const std::vector<Finding>& findings);

// Who asks: the effective user, the groups of this login and those of the account (a group
// added since the login shows only in the latter).
struct Credentials {
  uid_t uid = 0;
  std::string user;
  std::vector<gid_t> loginGroups;
  std::vector<gid_t> accountGroups;

  static Credentials OfThisProcess();
};

// The findings for the port labelled portLabel ("COM33") whose device is device; for a network
// address those of DiagnoseNetworkPort (NetworkDoctor.h).
std::vector<Finding> DiagnosePort(const SystemRoot& root, const Credentials& who, const std::string& portLabel,
                                  const std::string& device);

// The handshake "\r", "Exit\r", "Service\r" on COM port at each rate in turn until a logger
// answers "Service mode started"; then "Exit\r". One finding: at which rate it answered, or that
// none did (or why the port did not open). A link whose rate is fixed (raw TCP) is tried once.
Finding TalkToLogger(SerialLink& link, Clock& clock, int port, const std::vector<std::uint32_t>& rates);

// The rates the handshake tries after the one asked for.
inline constexpr std::uint32_t kDoctorRates[] = {115200, 57600, 38400, 19200, 9600};

}  // namespace strandix

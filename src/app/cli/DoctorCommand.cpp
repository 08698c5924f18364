// doctor: why a port does not reach the logger, one finding per line, without writing to the
// port; with --talk, and only when nothing failed, a handshake asks whether a logger answers.

#include <memory>
#include <optional>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "device/PortDoctor.h"
#include "device/PortNames.h"
#include "device/RoutedSerialPort.h"
#include "model/Numbers.h"

namespace strandix {

namespace {

// Status 1 is used for a failed finding; RunDoctor leaves the exit status alone when no finding
// failed.
constexpr int kExitFindingFailed = 1;

struct DoctorOptions {
  LinkOptions link;
  bool talk = false;
};

// Findings are gathered first and printed together at the end, so the handshake result, when there
// is one, comes last and counts towards the exit status like the others.
void RunDoctor(CliContext& context, const DoctorOptions& options) {
  const std::optional<int> portNumber = CheckLinkOptions(context, options.link);
  if (!portNumber) return;
  // Without a device in the link options, the path derived from the port number is examined. The
  // checks and the handshake both use this one value, so they concern the same device.
  const std::string device = options.link.device.empty() ? PortDevicePath(*portNumber) : options.link.device;

  std::vector<Finding> findings =
      DiagnosePort(SystemRoot::FromEnvironment(), Credentials::OfThisProcess(), options.link.port, device);
  if (options.talk) {
    // A handshake has to write to the port, so an earlier failure replaces it with a warning line.
    // The exit status is then already decided by that failure.
    if (AnyFailed(findings)) {
      findings.push_back({FindingLevel::Warn, "no handshake while a check above fails"});
    } else {
      RoutedSerialPort port(*portNumber, device);
      SystemClock clock;
      // The rate from --baud heads the list, and the loop leaves it out of the usual rates. If
      // --baud is 9600 and kDoctorRates also holds 9600, the list has it once, at the front.
      std::vector<std::uint32_t> rates{static_cast<std::uint32_t>(ReadInteger(options.link.baud))};
      for (const std::uint32_t rate : kDoctorRates) {
        if (rate != rates.front()) rates.push_back(rate);
      }
      findings.push_back(TalkToLogger(port, clock, *portNumber, rates));
    }
  }
  for (const Finding& finding : findings) context.out << FormatFinding(finding) << '\n';
  context.out.flush();
  if (AnyFailed(findings)) context.exitStatus = kExitFindingFailed;
}

}  // namespace

void AddDoctorCommand(CLI::App& app, CliContext& context) {
  // The parser fills these options and runs the callback after this function has returned, so the
  // callback shares their ownership. The context is held by reference and must outlive the app.
  auto options = std::make_shared<DoctorOptions>();
  CLI::App* doctor = app.add_subcommand(
      "doctor",
      "Check why a port may not reach the logger (device, permissions, other programs holding it, "
      "services that grab serial adapters, the USB adapter), without writing to the port: one "
      "line per finding, OK, WARN or FAIL; exit status 0 when nothing failed");
  AddLinkOptions(*doctor, options->link);
  doctor->add_flag("--talk", options->talk,
                   "When nothing failed, also try the service-mode handshake at --baud and the usual "
                   "rates, and report whether a logger answers");
  doctor->callback([&context, options] { RunDoctor(context, *options); });
}

}  // namespace strandix

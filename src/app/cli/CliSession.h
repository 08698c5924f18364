#pragma once
// What every strandix-cli command that works on a configuration sets up, as the desktop
// application does: the one configuration, the serial port (with --device routing), the device
// link, the job host and the document; and the writing of the resulting configuration.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/CliJobHost.h"
#include "app/cli/Commands.h"
#include "app/cli/StopSignals.h"
#include "device/RoutedSerialPort.h"
#include "document/SetupDocument.h"

namespace strandix {

// LINK of the device commands: --port COMn, --device PATH, --baud RATE.
struct LinkOptions {
  std::string port = "COM1";
  std::string device;  // a device path or network address; empty: what the port name maps to
  std::string baud = "115200";
};

void AddLinkOptions(CLI::App& command, LinkOptions& options);

// The port number of --port, or nothing (with the usage error reported) when --port is not
// COM1..COM255, --baud is not one of the PC bit rates or --device is a malformed network address.
// An empty --device is refused while the command line is read. Either way nothing has been
// opened yet.
std::optional<int> CheckLinkOptions(CliContext& context, const LinkOptions& options);

// What COM portNumber opens in this run, for messages: device when given, else the port's
// device (PortNames.h), else "COMn" when the number names none.
std::string DeviceName(int portNumber, const std::string& device);
// --expect-serial SN of send and diff (an empty SN is refused while the command line is read).
void AddExpectSerialOption(CLI::App& command, std::string& serialNumber, const std::string& help);
// --transcript FILE of the device commands and live.
void AddTranscriptOption(CLI::App& command, std::string& path);

class CliSession {
 public:
  // portNumber/device: COM portNumber opens device for this run (none when device is empty).
  explicit CliSession(CliContext& context, int portNumber = 0, const std::string& device = {});
  // Ends the stop-signal watch: a job that a stop signal stopped is reported ("Stopped", and what
  // a stopped send leaves behind) and the signal goes into the context.
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // From now on until the session ends, SIGINT, SIGTERM and SIGHUP stop the running job (and
  // refuse any later one) instead of ending the process (StopSignals.h).
  void StopOnSignals();

  // Puts --port and --baud into the configuration's PC link.
  void UseLink(const LinkOptions& link);

  CVantrelSetupDoc& Document() { return document_; }
  SharedConfiguration& Configuration() { return *configuration_; }

  // Makes the new configuration (File New), then opens the file over it when one is named: a
  // setup file as File Open does, or the JSON form that --json writes (recognised by its content)
  // as File Open would open the setup file it stands for. False, with the error reported (exit
  // status 2), when the file cannot be read or is not a valid JSON form (each problem by its path).
  bool NewAndOpen(const std::string& input);

  // Opens a file's content over the configuration as NewAndOpen does; name names it in messages.
  bool OpenContent(const std::string& name, std::string_view bytes);
  // Opens a JSON form over the configuration (one that passed CheckConfigurationForm).
  void OpenForm(const nlohmann::ordered_json& form);

  // Writes the configuration as a setup file (or JSON) to path, or to standard output when path
  // is empty or "-". A file is replaced only once its content is complete; a device, FIFO or
  // socket is written directly (ReplaceFileContent). False, with the error reported, when it
  // cannot be written, or as JSON when it holds a number JSON cannot (NumberJsonCannotHold).
  bool Write(const std::string& path, bool json);

  // Writes the transcript of the last job or live reading to path (nothing when path is empty),
  // whatever the job's outcome. The file is readable by its owner only, also one it replaces
  // (ReplacedMode::OwnerOnly). A failure is reported;
  // it sets the exit status only when nothing else failed before.
  void WriteTranscript(const std::string& path);

 private:
  CliContext& context_;
  std::unique_ptr<SharedConfiguration> configuration_;
  RoutedSerialPort port_;
  SystemClock clock_;
  DeviceLink link_;
  CliJobHost host_;
  CVantrelSetupDoc document_;
  std::optional<StopSignalWatch> stopSignals_;
};

}  // namespace strandix

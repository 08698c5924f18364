// ports: the COM port numbers that open on this machine, with the device each one stands for,
// its stable /dev/serial/by-id name and what the system says the device is; with --watch, then
// every port that comes or goes until SIGINT or SIGTERM.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/cli/Commands.h"
#include "app/cli/TerminalText.h"
#include "device/PortNames.h"
#include "device/PortWatch.h"
#include "device/SerialPort.h"
#include "device/SystemInfo.h"

namespace strandix {

namespace {

nlohmann::ordered_json PortJson(int port, const PortDescription& description) {
  const SerialDeviceInfo& info = description.info;
  nlohmann::ordered_json entry;
  entry["port"] = "COM" + std::to_string(port);
  entry["device"] = description.device;
  entry["byId"] = description.stableName;
  entry["description"] = info.Description();
  entry["vendorId"] = info.vendorId;
  entry["productId"] = info.productId;
  entry["manufacturer"] = info.manufacturer;
  entry["product"] = info.product;
  entry["serial"] = info.serial;
  entry["driver"] = info.driver;
  return entry;
}

// "COMn", a tab, the device; then, when the system knows more, a tab, the by-id name ("-" for
// none), a tab and the description.
std::string PortLine(int port, const PortDescription& description) {
  std::string line = "COM" + std::to_string(port) + "\t" + description.device;
  const std::string about = description.info.Description();
  if (!description.stableName.empty() || !about.empty()) {
    line += "\t" + (description.stableName.empty() ? std::string("-") : description.stableName);
    line += "\t" + (about.empty() ? std::string("-") : about);
  }
  return line;
}

// A field of a tab-separated line: what the system says, with no tab or control byte of its own.
std::string Field(const std::string& text) {
  std::string field;
  for (const char c : EscapeForTerminal(text)) field += c == '\t' ? std::string("\\x09") : std::string(1, c);
  return field.empty() ? std::string("-") : field;
}

// "+ COMn", the device, the by-id name and the description, each "-" when unknown; or "- COMn"
// and the device the port had.
std::string ChangeLine(const PortChange& change) {
  const PortDescription& description = change.description;
  const std::string port = "COM" + std::to_string(change.port);
  if (change.kind == PortChange::Kind::Removed) return "- " + port + "\t" + Field(description.device);
  return "+ " + port + "\t" + Field(description.device) + "\t" + Field(description.stableName) + "\t" +
         Field(description.info.Description());
}

std::string JsonLine(const char* event, int port, const PortDescription& description) {
  nlohmann::ordered_json entry;
  entry["event"] = event;
  entry.update(PortJson(port, description));
  return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// SIGINT and SIGTERM, held back while the watch runs, become readable on a descriptor that
// ends the watcher's wait.
class StopSignalDescriptor {
 public:
  StopSignalDescriptor() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    fd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~StopSignalDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    // A stop signal taken here must not end the process once it is let through again.
    timespec now{0, 0};
    while (sigtimedwait(&signals_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignalDescriptor(const StopSignalDescriptor&) = delete;
  StopSignalDescriptor& operator=(const StopSignalDescriptor&) = delete;

  int Fd() const { return fd_; }
  bool Arrived() const {
    sigset_t pending;
    return sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
  }

 private:
  sigset_t signals_;
  sigset_t previous_;
  int fd_ = -1;
};

// The ports present now, then a line per port that comes or goes, until a stop signal.
void WatchPorts(CliContext& context, bool json) {
  StopSignalDescriptor stop;
  if (stop.Fd() < 0) {
    context.Fail(kExitUsage, "cannot watch for SIGINT and SIGTERM");
    return;
  }
  PortWatcher watcher(SystemRoot::FromEnvironment());
  for (const auto& [port, description] : watcher.Ports()) {
    context.out << (json ? JsonLine("present", port, description) : PortLine(port, description)) << '\n';
  }
  context.out.flush();
  while (!stop.Arrived() && context.out) {
    for (const PortChange& change : watcher.WaitForChanges(std::chrono::hours(24), stop.Fd())) {
      const bool added = change.kind == PortChange::Kind::Added;
      context.out << (json ? JsonLine(added ? "added" : "removed", change.port, change.description)
                           : ChangeLine(change))
                  << '\n';
    }
    context.out.flush();
  }
}

}  // namespace

void AddPortsCommand(CLI::App& app, CliContext& context) {
  auto json = std::make_shared<bool>(false);
  CLI::App* ports = app.add_subcommand(
      "ports",
      "List the COM ports that open (COM1 to COM255 as the ports directory and the default "
      "mapping name them): \"COMn\", a tab, the device or network address; when known, a tab, its stable "
      "/dev/serial/by-id name and a tab, what the system says it is (read from sysfs)");
  auto watch = std::make_shared<bool>(false);
  ports->add_flag("--json", *json,
                  "Write the list as a JSON array; with --watch, one JSON object per line, its \"event\" "
                  "\"present\", \"added\" or \"removed\"");
  ports->add_flag("--watch", *watch,
                  "List the ports present now (without opening them), then print \"+ COMn\", a tab, the "
                  "device, a tab, the by-id name and a tab, the description for each port that comes, and "
                  "\"- COMn\", a tab and the device for each one that goes, until SIGINT or SIGTERM");
  ports->callback([&context, json, watch] {
    if (*watch) return WatchPorts(context, *json);
    const SystemRoot root = SystemRoot::FromEnvironment();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int port = 1; port <= kHighestPortNumber; ++port) {
      if (ProbePort(port) != 1) continue;
      const PortDescription description = DescribePortDevice(root, PortDevicePath(port));
      if (*json) {
        list.push_back(PortJson(port, description));
      } else {
        context.out << PortLine(port, description) << '\n';
      }
    }
    if (*json) context.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    context.out.flush();
  });
}

}  // namespace strandix

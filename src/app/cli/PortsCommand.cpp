// ports: the COM port numbers that open on this machine, with the device each one stands for,
// its stable /dev/serial/by-id name and what the system says the device is.

#include <nlohmann/json.hpp>

#include "app/cli/Commands.h"
#include "device/PortNames.h"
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

}  // namespace

void AddPortsCommand(CLI::App& app, CliContext& context) {
  auto json = std::make_shared<bool>(false);
  CLI::App* ports = app.add_subcommand(
      "ports",
      "List the COM ports that open (COM1 to COM255 as the ports directory and the default "
      "mapping name them): \"COMn\", a tab, the device or network address; when known, a tab, its stable "
      "/dev/serial/by-id name and a tab, what the system says it is (read from sysfs)");
  ports->add_flag("--json", *json, "Write the list as a JSON array");
  ports->callback([&context, json] {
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

// ports: the COM port numbers that open on this machine, with the device each one stands for.

#include "app/cli/Commands.h"
#include "device/PortNames.h"
#include "device/SerialPort.h"

namespace strandix {

void AddPortsCommand(CLI::App& app, CliContext& context) {
  CLI::App* ports = app.add_subcommand(
      "ports",
      "List the COM ports that open (COM1 to COM255 as the ports directory and the default "
      "mapping name them): \"COMn\", a tab, the device or network address");
  ports->callback([&context] {
    for (int port = 1; port <= kHighestPortNumber; ++port) {
      if (ProbePort(port) == 1) context.out << "COM" << port << '\t' << PortDevicePath(port) << '\n';
    }
    context.out.flush();
  });
}

}  // namespace strandix

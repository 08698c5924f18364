#include "app/cli/CliSession.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>

#include "app/cli/ConfigurationJson.h"
#include "device/PortNames.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// Progress is drawn only on a terminal; the password is typed unechoed only on one.
bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && ::isatty(STDERR_FILENO); }
bool IsTerminal(const std::istream& stream) { return &stream == &std::cin && ::isatty(STDIN_FILENO); }

}  // namespace

std::string DeviceName(int portNumber, const std::string& device) {
  if (!device.empty()) return device;
  std::string path = PortDevicePath(portNumber);
  return path.empty() ? "COM" + std::to_string(portNumber) : path;
}

void AddLinkOptions(CLI::App& command, LinkOptions& options) {
  command.add_option("--port", options.port, "The logger's COM port, COM1 to COM255 (default COM1)");
  command.add_option("--device", options.device,
                     "Use PATH as that port's device for this run; rfc2217://HOST:PORT or "
                     "socket://HOST:PORT reach a network serial server")
      ->option_text("PATH")
      ->check([](const std::string& path) {
        return path.empty() ? std::string("expects a device path, not an empty text") : std::string();
      });
  command.add_option("--baud", options.baud, "The PC baud rate (default 115200)")->option_text("RATE");
}

std::optional<int> CheckLinkOptions(CliContext& context, const LinkOptions& options) {
  static const std::regex kComPort("COM([0-9]{1,3})");
  const int port = std::regex_match(options.port, kComPort) ? ReadComPortNumber(options.port) : 0;
  if (port < 1 || port > kHighestPortNumber) {
    context.Fail(kExitUsage, "--port expects COM1 to COM" + std::to_string(kHighestPortNumber) +
                                 ", not '" + options.port + "'");
    return std::nullopt;
  }
  if (std::find(kPcBitRates.begin(), kPcBitRates.end(), options.baud) == kPcBitRates.end()) {
    std::string rates;
    for (const char* rate : kPcBitRates) rates += std::string(rates.empty() ? "" : ", ") + rate;
    context.Fail(kExitUsage, "--baud expects one of " + rates + ", not '" + options.baud + "'");
    return std::nullopt;
  }
  return port;
}

void AddTranscriptOption(CLI::App& command, std::string& path) {
  command.add_option("--transcript", path,
                     "Write what was sent to and read from the logger to FILE (passwords masked), "
                     "also when the job fails")
      ->option_text("FILE");
}

CliSession::CliSession(CliContext& context, int portNumber, const std::string& device)
    : context_(context),
      configuration_(std::make_unique<SharedConfiguration>()),
      port_(portNumber, device),
      link_(port_, clock_),
      host_(context.in, context.err, IsTerminal(context.err), IsTerminal(context.in),
            DeviceName(portNumber, device)),
      document_(*configuration_, link_, host_) {}

void CliSession::UseLink(const LinkOptions& link) {
  auto config = configuration_->Lock();
  config->pcLink.comPort = link.port;
  config->pcLink.pcBaud = link.baud;
}

bool CliSession::NewAndOpen(const std::string& input) {
  document_.OnNewDocument();
  for (const std::string& problem : document_.CatalogueProblems()) {
    context_.err << "strandix-cli: warning: " << problem << '\n';
  }
  if (input.empty()) return true;
  const FileResult opened = document_.Open(input);
  if (opened.status == FileStatus::NotASetupFile) {
    context_.Fail(kExitUsage, "'" + input + "' is not a setup file: " + opened.error);
    return false;
  }
  if (!opened) {
    context_.Fail(kExitUsage, "cannot read '" + input + "': " + opened.error);
    return false;
  }
  return true;
}

bool CliSession::Write(const std::string& path, bool json) {
  std::ostringstream content;
  {
    auto config = configuration_->Lock();
    if (json) {
      WriteConfigurationJson(*config, content);
    } else {
      WriteSetupScript(*config, content);
    }
  }
  if (path.empty() || path == "-") {
    context_.out << content.view();
    context_.out.flush();
    if (!context_.out) {
      context_.Fail(kExitUsage, "cannot write standard output");
      return false;
    }
    return true;
  }
  const FileResult written = ReplaceFileContent(path, content.view());
  if (!written) {
    context_.Fail(kExitUsage, "cannot write '" + path + "': " + written.error);
    return false;
  }
  return true;
}

void CliSession::WriteTranscript(const std::string& path) {
  if (path.empty()) return;
  const FileResult written = ReplaceFileContent(path, link_.GetTranscript().Text());
  if (written) return;
  context_.err << "strandix-cli: cannot write '" << path << "': " << written.error << '\n';
  if (context_.exitStatus == kExitSuccess) context_.exitStatus = kExitUsage;
}

}  // namespace strandix

/*
 * Takes a strandix-cli command from its link options and input to the configuration it writes.
 * Options are checked first, the session then opens a setup file or a JSON form over a new
 * configuration, and the result goes to a file or standard output. Both kinds of input end in the
 * document: a JSON form is first turned into setup-file text. The port, link, host and document
 * are members that refer to one another, and direct access to the shared configuration here takes
 * its lock. Failures go through the context, which carries the exit status and any stop signal to
 * the command's end.
 */
#include "app/cli/CliSession.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "app/cli/ConfigurationJson.h"
#include "device/NetworkSerialLink.h"
#include "device/PortNames.h"
#include "device/SystemFiles.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {

namespace {

// Progress is drawn only on a terminal; the password is typed unechoed only on one.
bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && ::isatty(STDERR_FILENO); }
// The address is compared first, so a string stream given in place of std::cin is no terminal,
// even when the process's own standard input is one.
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
        // A CLI11 check returns the error text, and an empty text accepts the value. An empty path
        // has to be refused here, because later an empty device means that --device was not given.
        return path.empty() ? std::string("expects a device path, not an empty text") : std::string();
      });
  command.add_option("--baud", options.baud, "The PC baud rate (default 115200)")->option_text("RATE");
}

namespace {

// A value of the command line as a message shows it: at most 60 characters, escaped.
std::string Shown(const std::string& value) {
  constexpr std::size_t kShown = 60;
  return DisplayableText(value.size() > kShown ? value.substr(0, kShown) + "..." : value);
}

}  // namespace

std::optional<int> CheckLinkOptions(CliContext& context, const LinkOptions& options) {
  // A name that is not a COM port becomes 0, so the range test below refuses it with the same
  // message as a number that is out of range.
  const int port = IsComPortName(options.port) ? ReadComPortNumber(options.port) : 0;
  if (port < 1 || port > kHighestPortNumber) {
    context.Fail(kExitUsage, "--port expects COM1 to COM" + std::to_string(kHighestPortNumber) +
                                 ", not '" + Shown(options.port) + "'");
    return std::nullopt;
  }
  // Only text in the form of a network address is parsed here; any other device text passes as a
  // path.
  if (IsNetworkPortName(options.device) && !ParseNetworkPortName(options.device)) {
    context.Fail(kExitUsage, "--device expects rfc2217://HOST:PORT or socket://HOST:PORT (a host name of at most " +
                                 std::to_string(kLongestHostName) + " characters, a port 1 to 65535), not '" +
                                 Shown(options.device) + "'");
    return std::nullopt;
  }
  // Rates are compared as text, not as numbers: "0115200" does not match "115200".
  if (std::find(kPcBitRates.begin(), kPcBitRates.end(), options.baud) == kPcBitRates.end()) {
    std::string rates;
    for (const char* rate : kPcBitRates) rates += std::string(rates.empty() ? "" : ", ") + rate;
    context.Fail(kExitUsage, "--baud expects one of " + rates + ", not '" + Shown(options.baud) + "'");
    return std::nullopt;
  }
  return port;
}

void AddExpectSerialOption(CLI::App& command, std::string& serialNumber, const std::string& help) {
  command.add_option("--expect-serial", serialNumber, help)
      ->option_text("SN")
      ->check([](const std::string& value) {
        return value.empty() ? std::string("expects a serial number, not an empty text") : std::string();
      });
}

void AddTranscriptOption(CLI::App& command, std::string& path) {
  command.add_option("--transcript", path,
                     "Write what was sent to and read from the logger to FILE (passwords masked), "
                     "also when the job fails")
      ->option_text("FILE");
}

// Members are built in the order the class declares them, not in the order of this list. The port
// and the clock must be declared before the link, and the configuration, link and host before the
// document, since each is handed on by reference. The stop watch is declared last and so destroyed
// first, because its callback calls the document.
CliSession::CliSession(CliContext& context, int portNumber, const std::string& device)
    : context_(context),
      configuration_(std::make_unique<SharedConfiguration>()),
      port_(portNumber, device),
      link_(port_, clock_),
      host_(context.in, context.err, IsTerminal(context.err), IsTerminal(context.in),
            DeviceName(portNumber, device)),
      document_(*configuration_, link_, host_) {
  // The password prompt reads standard input itself, so that a stop ends it too.
  if (&context.in == &std::cin) host_.ReadInputFrom(STDIN_FILENO, link_.Stop());
}

CliSession::~CliSession() {
  if (!stopSignals_) return;
  // The watch is ended before the result is looked at; 0 means that no stop signal came, and then
  // there is nothing to report.
  const int signal = stopSignals_->End();
  if (signal == 0) return;
  // The job's result is waited for, as the signal may have come while the job was still running. A
  // job that did not end as stopped prints nothing here.
  const JobResult last = document_.WaitForJob();
  if (last.stopped) {
    host_.PrintLine(std::string(FinalMessageText(JobStopRequested)));
    if (!last.notice.empty()) host_.PrintLine("strandix-cli: " + last.notice);
  }
  // Set even when no job was stopped. The command then ends with 128 plus the number, 130 for
  // SIGINT (2).
  context_.stopSignal = signal;
}

void CliSession::StopOnSignals() {
  // A second call keeps the watch that is already running. The callback captures this, so the
  // session must stay at its address while the watch exists; the deleted copy operations see to
  // that.
  if (!stopSignals_) stopSignals_.emplace([this] { document_.StopAndRefuseJobs(); });
}

void CliSession::UseLink(const LinkOptions& link) {
  auto config = configuration_->Lock();
  config->pcLink.comPort = link.port;
  config->pcLink.pcBaud = link.baud;
}

bool CliSession::NewAndOpen(const std::string& input) {
  document_.OnNewDocument();
  // Catalogue problems are warnings: the exit status stays as it is and the command goes on.
  for (const std::string& problem : document_.CatalogueProblems()) {
    context_.err << "strandix-cli: warning: " << problem << '\n';
  }
  if (input.empty()) return true;
  // Read whole, once: the input may be a pipe, and its content tells which form it is in.
  std::string bytes;
  if (const OperationResult read = ReadWholeFile(input, bytes); !read.Succeeded()) {
    context_.Fail(read.status, read.Sentence());
    return false;
  }
  return OpenContent(input, bytes);
}

bool CliSession::OpenContent(const std::string& name, std::string_view bytes) {
  // The leading brace is only a hint. Text that does not parse as JSON but is recognised as a
  // setup script falls through to the document's reader below, and other unparsable text gets the
  // parser's message.
  if (LooksLikeJsonForm(bytes)) {
    std::string error;
    const std::optional<nlohmann::ordered_json> form = ParseJsonText(bytes, error);
    // A setup file that merely starts with a brace is still read as one.
    if (form || !IsSetupScript(bytes)) {
      if (!form) {
        context_.Fail(kExitUsage, "cannot read '" + name + "': not valid JSON: " + error);
        return false;
      }
      const std::vector<SchemaProblem> problems = CheckConfigurationForm(*form);
      // The whole list is reported before giving up, and nothing has been assigned yet, so a
      // refused form leaves the configuration as it was.
      for (const SchemaProblem& problem : problems) context_.Fail(kExitUsage, "'" + name + "': " + problem.Text());
      if (!problems.empty()) return false;
      OpenForm(*form);
      return true;
    }
  }
  const OperationResult opened = document_.OpenText(name, bytes);
  if (!opened.Succeeded()) context_.Fail(opened.status, opened.Sentence());
  return opened.Succeeded();
}

void CliSession::OpenForm(const nlohmann::ordered_json& form) {
  std::string script;
  {
    // The lock covers only the making of the text from the current values. It is released at the
    // end of this block, before the document, which works on the same configuration, reads the
    // script.
    auto config = configuration_->Lock();
    script = SetupScriptOfForm(form, *config);
  }
  std::istringstream in(std::move(script));
  document_.ReadSetupScript(in);
}

bool CliSession::Write(const std::string& path, bool json) {
  // The content is built in memory under the lock and put out after the lock is released, so a
  // slow disk or pipe does not hold up other users of the configuration.
  std::ostringstream content;
  {
    auto config = configuration_->Lock();
    if (json) {
      // Tested before the path is touched, so an existing file keeps its content when the
      // configuration is refused.
      if (const std::string place = NumberJsonCannotHold(*config); !place.empty()) {
        context_.Fail(kExitUsage, "cannot write the configuration as JSON: " + place +
                                      " is not a finite number (inf or nan), which JSON cannot hold");
        return false;
      }
      WriteConfigurationJson(*config, content);
    } else {
      WriteSetupScript(*config, content);
    }
  }
  if (path.empty() || path == "-") {
    context_.out << content.view();
    // Without the flush, a failed write of buffered text, as on a full disk behind a redirection,
    // could show up only after the status had been decided.
    context_.out.flush();
    if (!context_.out) {
      context_.Fail(kExitUsage, "cannot write standard output");
      return false;
    }
    return true;
  }
  const OperationResult written = WriteWholeFile(path, content.view());
  if (!written.Succeeded()) context_.Fail(written.status, written.Sentence());
  return written.Succeeded();
}

void CliSession::WriteTranscript(const std::string& path) {
  if (path.empty()) return;
  // A transcript is the user's own record: owner-only even where it replaces a shared file.
  const OperationResult written = WriteWholeFile(path, link_.GetTranscript().Text(), ReplacedMode::OwnerOnly);
  if (written.Succeeded()) return;
  // Printed directly rather than through Fail, which would replace the status of a job that had
  // already failed.
  context_.err << "strandix-cli: " << written.Sentence() << '\n';
  if (context_.exitStatus == kExitSuccess) context_.exitStatus = written.status;
}

}  // namespace strandix

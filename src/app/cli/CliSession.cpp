#include "app/cli/CliSession.h"

#include <unistd.h>

#include <iostream>
#include <sstream>

#include "app/cli/ConfigurationJson.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// Progress is drawn only on a terminal; the password is typed unechoed only on one.
bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && ::isatty(STDERR_FILENO); }
bool IsTerminal(const std::istream& stream) { return &stream == &std::cin && ::isatty(STDIN_FILENO); }

}  // namespace

CliSession::CliSession(CliContext& context, int portNumber, const std::string& device)
    : context_(context),
      configuration_(std::make_unique<SharedConfiguration>()),
      port_(portNumber, device),
      link_(port_, clock_),
      host_(context.in, context.err, IsTerminal(context.err), IsTerminal(context.in)),
      document_(*configuration_, link_, host_) {}

bool CliSession::NewAndOpen(const std::string& input) {
  document_.OnNewDocument();
  if (input.empty()) return true;
  const FileResult opened = document_.Open(input);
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
  if (path.empty()) {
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

}  // namespace strandix

#pragma once
// How a device job reaches the user of strandix-cli: progress on standard error while that is a
// terminal, the final message and the list of unconfirmed commands as lines on standard error,
// and the password prompt on standard error with the answer read from standard input (an answer
// that holds a carriage return is refused with a message, as if the prompt were cancelled).

#include <istream>
#include <ostream>
#include <string>

#include "device/JobHost.h"
#include "device/StopRequest.h"

namespace strandix {

// The line that follows a failed device command's message: the device and the system's reason,
// "strandix-cli: /dev/ttyUSB0: Permission denied" (the device once, also when the reason
// already starts with it, as a network link's does).
std::string SystemReasonLine(const std::string& device, const std::string& reason);

class CliJobHost final : public JobHost {
 public:
  // showProgress: standard error is a terminal. hideInput: standard input is a terminal whose
  // echo is switched off while the password is typed. device: what the job's port opens, named
  // with the system's reason for a serial failure.
  CliJobHost(std::istream& in, std::ostream& err, bool showProgress, bool hideInput,
             std::string device = {})
      : in_(in), err_(err), showProgress_(showProgress), hideInput_(hideInput), device_(std::move(device)) {}
  ~CliJobHost() override { EndProgressLine(); }

  // The password is read from the descriptor fd (the stream's own descriptor, standard input)
  // a byte at a time, and a stop request ends the prompt as cancelled.
  void ReadInputFrom(int fd, const StopRequest& stop) {
    inputFd_ = fd;
    stop_ = &stop;
  }
  // One line on standard error, after the progress line.
  void PrintLine(const std::string& line);

  void ReportProgress(int position) override;
  void ShowFinalMessage(const FinalMessage& message) override;
  void ShowFailedCommands(const std::vector<std::string>& commands) override;
  std::optional<std::string> AskPassword() override;
  void PostRefreshAfterJob() override {}

 private:
  void EndProgressLine();
  // One line of input; nothing at the end of input (or a stop, when reading from a descriptor).
  std::optional<std::string> ReadLine();

  std::istream& in_;
  std::ostream& err_;
  bool showProgress_;
  bool hideInput_;
  bool progressShown_ = false;
  std::string device_;
  int inputFd_ = -1;
  const StopRequest* stop_ = nullptr;
};

}  // namespace strandix

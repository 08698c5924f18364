/*
 * Runs the command, then raises the matching stop signal if its status names one.
 */
#include <iostream>

#include "app/cli/Cli.h"
#include "app/cli/StopSignals.h"

int main(int argc, char** argv) {
  const int status = strandix::RunCli(argc, argv, std::cin, std::cout, std::cerr);
  strandix::EndLikeStopSignal(status);
  return status;
}

#include <iostream>

#include "app/cli/Cli.h"

int main(int argc, char** argv) {
  return strandix::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}

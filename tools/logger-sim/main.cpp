// strandix-logger-sim: an emulated logger on a pseudo-terminal, for trying the program without
// hardware. The first line of standard output is the device to open; it runs until SIGINT or
// SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "logger-sim/LoggerSim.h"

namespace {

// Replaces PATH by a symlink to the device, so that a ports-directory entry or a script can
// name a fixed path.
void LinkDevice(const std::string& link, const std::string& device) {
  // A path that does not exist yet is no error here. If the old entry cannot be removed,
  // create_symlink finds the path still taken and throws, which main reports before it returns 1.
  std::error_code ignored;
  std::filesystem::remove(link, ignored);
  std::filesystem::create_symlink(device, link);
}

}  // namespace

int main(int argc, char** argv) {
  strandix::LoggerSimSettings settings;
  std::string link;
  std::string model;
  // The time options are parsed as plain millisecond counts and converted to durations after
  // parsing. The two intervals start from the settings' own defaults, so leaving an option out
  // keeps the default and the help text shows it.
  long long replyDelayMs = 0;
  long long liveIntervalMs = settings.liveInterval.count();
  long long deleteIntervalMs = settings.memoryDeleteInterval.count();
  bool verbose = false;

  CLI::App app{"Emulated data logger on a pseudo-terminal"};
  app.set_version_flag("--version", std::string("strandix-logger-sim ") + STRANDIX_VERSION);
  app.add_option("--password", settings.password, "Protect the logger with this password");
  app.add_option("--serial", settings.serialNumber, "Serial number it reports")
      ->capture_default_str();
  app.add_option("--model", model,
                 "Two-digit model code, placed as characters 5 and 6 of the serial number");
  app.add_option("--firmware", settings.firmware, "Firmware version it reports")
      ->capture_default_str();
  app.add_flag("--echo", settings.echo, "Echo every command line before the answer");
  app.add_option("--reply-delay", replyDelayMs, "Milliseconds before each answer");
  app.add_option("--unanswered", settings.unanswered,
                 "A line or first word to leave unanswered (repeatable)");
  app.add_option("--refuse", settings.refused,
                 "Answer ERROR to a line, its first word or its start (\"a 3\") and keep the old "
                 "value (repeatable)");
  app.add_option("--ignore", settings.ignored,
                 "Answer OK to a line, its first word or its start, but keep the old value: a logger "
                 "that does not apply what it confirms (repeatable)");
  app.add_flag("--silent", settings.silent, "Never answer nor print anything");
  app.add_option("--drop-after", settings.dropLineAfterBytes,
                 "Go quiet for good after sending this many bytes (0: never)");
  app.add_option("--interval", liveIntervalMs,
                 "Milliseconds between measurement lines in normal mode (0: none)")
      ->capture_default_str();
  app.add_option("--values", settings.liveValues, "Values of each measurement line")
      ->delimiter(',');
  app.add_option("--rate", settings.lineRate, "Bit rate it talks at until a Serial2 line")
      ->capture_default_str();
  app.add_flag("--enforce-rate", settings.enforceLineRate,
               "Ignore a client whose line settings name another rate");
  app.add_option("--delete-step", settings.memoryDeleteStep,
                 "Step of the MemoryDelete counts")->capture_default_str();
  app.add_option("--delete-interval", deleteIntervalMs,
                 "Milliseconds between MemoryDelete counts")->capture_default_str();
  // The target is an optional, so without this option it stays empty and replies are not split; a
  // seed of 0 still counts as set.
  app.add_option("--split-seed", settings.splitSeed,
                 "Send every reply in random pieces of 1 to 32 bytes with 0 to 6 ms between them, "
                 "cut the same way for the same seed");
  app.add_option("--link", link, "Make this path a symlink to the device");
  app.add_flag("-v,--verbose", verbose, "Print every line received on standard error");
  // This macro returns from main on a parse error and also for --help and --version, so anything
  // that opens a device or touches the link has to come after it.
  CLI11_PARSE(app, argc, argv);

  if (!model.empty()) {
    if (model.size() != 2) {
      std::cerr << "--model takes two characters\n";
      return 2;
    }
    // Padding to six characters keeps positions 4 and 5 in range, since replace throws when its
    // start lies past the end. Model "09" turns "SX010742" into "SX010942", and a serial number
    // "AB" first becomes "AB0000", then "AB0009".
    settings.serialNumber.resize(std::max<std::size_t>(settings.serialNumber.size(), 6), '0');
    settings.serialNumber.replace(4, 2, model);
  }
  settings.replyDelay = std::chrono::milliseconds(replyDelayMs);
  settings.liveInterval = std::chrono::milliseconds(liveIntervalMs);
  settings.memoryDeleteInterval = std::chrono::milliseconds(deleteIntervalMs);

  // Blocked before the emulator's thread starts, so that only this thread takes the signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  strandix::LoggerSimulator logger(settings);
  try {
    logger.Start();
    // The path is empty before Start, so the link comes second. It is made before the device is
    // printed, so a script that has read the first line can already open the link.
    if (!link.empty()) LinkDevice(link, logger.SlavePath());
  } catch (const std::exception& error) {
    std::cerr << "strandix-logger-sim: " << error.what() << "\n";
    return 1;
  }
  // The flush matters when standard output is a pipe: a reader waiting for the device name would
  // otherwise get nothing while the loop below runs.
  std::cout << logger.SlavePath() << std::endl;

  // Index of the first line not yet printed. ReceivedLines returns the whole list each time, so
  // after three lines were printed and five are held, only indexes 3 and 4 go out.
  std::size_t reported = 0;
  const timespec tick{0, 100'000'000};
  // A negative result means the 100 ms tick passed without a stop signal; a signal number is
  // positive and ends the loop. A signal sent during startup stays pending while blocked and is
  // taken here, so the cleanup below still runs.
  while (sigtimedwait(&stopSignals, nullptr, &tick) < 0) {
    if (!verbose) continue;
    const auto lines = logger.ReceivedLines();
    for (; reported < lines.size(); ++reported) std::cerr << "> " << lines[reported] << "\n";
  }
  logger.Stop();
  if (!link.empty()) {
    // The link may already be gone by now, so a failed removal does not change the exit status.
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
  }
  return 0;
}

#pragma once
// The emulated logger: answers on a pseudo-terminal as a real logger answers on its serial line.
//
// Start() opens a pseudo-terminal; a client (the program, a test) opens SlavePath() like any
// serial device. The emulator keeps the slave side open itself, so a client may close and reopen
// the port (as the send job does) without the line going away, and it holds the slave in raw
// mode until a client sets its own line settings.
//
// Behaviour: outside service mode it prints a measurement line every live interval; "Service"
// starts service mode ("Password Required" too when protected); "SecPassConfirm <pw>" unlocks a
// protected logger; keyword and channel lines are kept and confirmed with "OK"; the eleven
// configuration queries print the kept configuration in reply form; "SerialDriver?",
// "SetDefaultConfig", "DeleteIntMemory" and "SaveConfig" answer as the logger does; "Exit" ends
// service mode. After a "Serial2" line the logger talks at that rate: a pseudo-terminal carries
// bytes at any rate, so the emulator records the rate (LineRate()) and, with enforceLineRate,
// ignores every byte that arrives while the client's line settings name another rate.
//
// Every public member is safe to call from any thread while the emulator runs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "logger-sim/LoggerConfigStore.h"

namespace strandix {

struct SerialDriverLine {
  int number;
  int isDriver;  // 1 a driver, 0 a value of the driver above
  std::string name;
};

// The knobs of the emulated logger.
struct LoggerSimSettings {
  std::string password;                   // non-empty: the logger is protected by it
  std::string serialNumber = "SX010742";  // characters 5 and 6 are the model code
  std::string firmware = "2.31";
  bool echo = false;                      // repeat each command line before answering
  std::chrono::milliseconds replyDelay{0};
  // Lines left without any answer (and not taken): a whole line ("MeasInterval 60") or its
  // first word ("MeasInterval", "Config3?").
  std::vector<std::string> unanswered;
  // Lines the logger refuses: answered "ERROR" at once (no "OK") and not taken, so the old value
  // stays. An entry names a whole line, its first word ("MeasInterval"), or the start of a line
  // up to a blank or comma ("a 3" for analog row 3, "SmsNumber 2").
  std::vector<std::string> refused;
  // Lines the logger confirms and does not take: answered "OK", the old value stays (a logger
  // that says it applied a setting and did not). Entries name lines as for refused.
  std::vector<std::string> ignored;
  bool silent = false;                    // records what it receives, says nothing at all
  // Takes no more bytes from the line (a USB device that stopped taking data): once the
  // terminal's buffers are full, the client's writes block.
  bool takesNothing = false;
  // After this many more bytes sent the logger goes quiet in the middle of what it is saying,
  // as when the line drops mid-way; 0 never.
  std::size_t dropLineAfterBytes = 0;
  std::chrono::milliseconds liveInterval{1000};  // 0: no measurement lines
  std::vector<std::string> liveValues{"21.4", "1013.2", "65.0"};
  bool enforceLineRate = false;
  std::uint32_t lineRate = 115200;        // the rate it talks at until a "Serial2" line
  std::vector<SerialDriverLine> serialDrivers{
      {1, 1, "WXT520"}, {2, 0, "WD"}, {3, 0, "WS"}, {4, 0, "TA"}, {5, 0, "RH"},
      {6, 1, "SHM30"},  {7, 0, "SNOW"}, {8, 1, "CS215"}, {9, 0, "TA"}, {10, 0, "RH"}};
  // Set: every reply goes out in pieces of 1 to 32 bytes cut at random positions, with 0 to
  // 6 ms between pieces, as a USB adapter delivers it; the same seed cuts the same way.
  std::optional<std::uint32_t> splitSeed;
  int memoryDeleteStep = 10;              // "MemoryDelete" counts go up by this, to 60
  std::chrono::milliseconds memoryDeleteInterval{1000};
};

class LoggerSimulator {
 public:
  explicit LoggerSimulator(LoggerSimSettings settings = {});
  ~LoggerSimulator();
  LoggerSimulator(const LoggerSimulator&) = delete;
  LoggerSimulator& operator=(const LoggerSimulator&) = delete;

  // Opens the pseudo-terminal and starts answering. Throws std::system_error.
  void Start();
  // Stops answering and closes the pseudo-terminal; harmless when not running.
  void Stop();
  // The device a client opens, e.g. "/dev/pts/4"; "" before Start.
  std::string SlavePath() const;

  LoggerSimSettings Settings() const;
  // Changes knobs while running. A changed password also changes the kept "Security" and
  // "SecurePassword" settings, as if they had been sent.
  void Configure(const std::function<void(LoggerSimSettings&)>& change);

  // Every line received so far, in order, without its line end (a leading line feed, the tail
  // of a CR LF line end, is dropped).
  std::vector<std::string> ReceivedLines() const;
  void ClearReceivedLines();
  // Waits until the lines received satisfy the condition, at most the timeout.
  bool WaitForReceived(const std::function<bool(const std::vector<std::string>&)>& condition,
                       std::chrono::milliseconds timeout) const;

  // The kept configuration.
  std::string ConfigValue(const std::string& keyword) const;
  std::string ConfigChannelLine(char table, int row) const;
  // Keeps a keyword or channel line as if it had been sent (a test's starting state); false as
  // LoggerConfigStore::Apply.
  bool Hold(const std::string& line);

  bool InServiceMode() const;
  std::uint32_t LineRate() const;
  int SaveCount() const;

  // Cuts the line for good: the client's next read fails as with a pulled cable.
  void HangUp();

 private:
  using Clock = std::chrono::steady_clock;
  struct Output {
    Clock::time_point due;
    std::string text;
    std::optional<std::uint32_t> rateAfter;  // the logger switches rate once this is out
  };

  void Run();
  void ReceiveBytes(const char* bytes, std::size_t count);
  void HandleLine(const std::string& line, Clock::time_point now);
  std::string Answer(const std::string& line, Clock::time_point now,
                     std::optional<std::uint32_t>& rateAfter);
  bool Unanswered(const std::string& line) const;
  // Whether one of the entries names the line: the whole line, its first word or its start up to
  // a blank or comma ("a 3" for analog row 3, "SmsNumber 2").
  static bool Names(const std::vector<std::string>& entries, const std::string& line);
  void LiftExclusiveModeOfDeadClient();
  bool ClientRateMatches() const;
  void SendDueOutputs(Clock::time_point now);
  void SendLiveLineIfDue(Clock::time_point now);
  void Send(const std::string& text);
  // Returns how many bytes the terminal took.
  std::size_t Write(const char* bytes, std::size_t count);
  void SendDuePiece(Clock::time_point now);
  std::string LiveLine() const;
  LoggerIdentity Identity() const;
  void ApplyPassword();
  void Wake() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable received_changed_;
  LoggerSimSettings settings_;
  LoggerConfigStore store_;
  std::vector<std::string> received_;
  std::multimap<Clock::time_point, Output> pending_;
  std::string partial_;
  bool serviceMode_ = false;
  bool unlocked_ = false;
  std::uint32_t lineRate_;
  int saveCount_ = 0;
  std::size_t bytesUntilDrop_ = 0;
  bool dropped_ = false;
  std::mt19937 splitRandom_;
  std::string unsentPieces_;  // what the splitting still holds back
  Clock::time_point nextPiece_{};
  Clock::time_point nextLive_{};

  int master_ = -1;
  int slave_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::string slavePath_;
  bool running_ = false;
  bool hungUp_ = false;
  std::thread thread_;
};

}  // namespace strandix

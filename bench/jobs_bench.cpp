// A full send and a full retrieve against the emulated logger at 115200 bit/s. Besides the
// elapsed time, each reports "overhead": the elapsed time divided by the time the exchange rules
// themselves impose on that sequence - every wait the jobs and the exchange sleep, and every
// read's time-out window (100 ms for a read that got nothing, 10 ms after the last byte for a
// read that got less than it asked for). A ratio near 1 means the code adds nothing of its own.
// The retrieve also runs through a real ser2net on loopback (RFC 2217), to show what the network
// path costs beside the local pseudo-terminal.

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "device/RoutedSerialPort.h"
#include "logger-sim/LoggerSim.h"
#include "shared/Ser2netServer.h"

#include "SilentHost.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

// The real clock, counting what it is asked to sleep.
class CountingClock final : public Clock {
 public:
  TimePoint Now() const override { return real_.Now(); }
  void SleepFor(Duration duration) override {
    imposed += duration;
    real_.SleepFor(duration);
  }
  Duration imposed{};

 private:
  SystemClock real_;
};

// The real port, counting the time-out window each read is bound to wait.
class CountingLink final : public SerialLink {
 public:
  CountingLink(SerialLink& inner, Clock::Duration& imposed) : inner_(inner), imposed_(imposed) {}
  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
            FlowControl flowControl, bool overlapped) override {
    inner_.Open(port, baud, parity, dataBits, stopBits, flowControl, overlapped);
  }
  void Close() override { inner_.Close(); }
  bool IsPortOpen() const override { return inner_.IsPortOpen(); }
  void SetTimeouts(const SerialTimeouts& timeouts) override { inner_.SetTimeouts(timeouts); }
  std::size_t ReadEx(void* buffer, std::size_t count) override {
    const std::size_t received = inner_.ReadEx(buffer, count);
    if (received == 0) {
      imposed_ += std::chrono::milliseconds(kJobTimeouts.readTotalConstant);
    } else if (received < count) {
      imposed_ += std::chrono::milliseconds(kJobTimeouts.readInterval);
    }
    return received;
  }
  void WriteEx(const void* buffer, std::size_t count) override { inner_.WriteEx(buffer, count); }
  void DiscardInput() override { inner_.DiscardInput(); }
  void Flush() override { inner_.Flush(); }

 private:
  SerialLink& inner_;
  Clock::Duration& imposed_;
};

enum class Path { PseudoTerminal, Rfc2217 };

void RunJobBenchmark(benchmark::State& state, JobResult (*job)(JobContext&), BusyBit bit,
                     Path path = Path::PseudoTerminal) {
  LoggerSimSettings settings;
  settings.liveInterval = 0ms;
  LoggerSimulator logger(settings);
  logger.Start();
  RoutedSerialPort port(4, logger.SlavePath());
  Ser2netServer server;
  if (path == Path::Rfc2217) {
    if (Ser2netServer::Program().empty() || !server.Start(logger.SlavePath())) {
      state.SkipWithError("ser2net is not installed or did not start");
      return;
    }
    port.Route(4, server.Rfc2217Url());
  }
  CountingClock clock;
  CountingLink link(port, clock.imposed);
  DeviceLink device(link, clock);
  SharedConfiguration configuration;
  {
    auto config = configuration.Lock();
    ResetToDefaults(*config);
    config->pcLink.comPort = "COM4";
    config->pcLink.pcBaud = "115200";
    config->settings.serial1 = "115200";
    config->settings.serial2 = "115200";
  }
  SilentHost host;
  JobContext context{device, configuration, host};

  std::chrono::duration<double> elapsed{};
  Clock::Duration imposed{};
  for (auto _ : state) {
    clock.imposed = {};
    device.Busy().TrySet(bit);
    const auto start = std::chrono::steady_clock::now();
    const JobResult result = job(context);
    elapsed += std::chrono::steady_clock::now() - start;
    imposed += clock.imposed;
    if (result.status != JobOk || host.failed) state.SkipWithError("the job did not succeed");
  }
  const double imposedSeconds = std::chrono::duration<double>(imposed).count();
  state.counters["overhead"] = imposedSeconds > 0 ? elapsed.count() / imposedSeconds : 0.0;
  state.counters["imposed_s"] = imposedSeconds / static_cast<double>(state.iterations());
}

void BM_FullSend(benchmark::State& state) { RunJobBenchmark(state, RunSendJob, BusySend); }
void BM_FullRetrieve(benchmark::State& state) { RunJobBenchmark(state, RunRetrieveJob, BusyRetrieve); }
void BM_FullRetrieveOverRfc2217(benchmark::State& state) {
  RunJobBenchmark(state, RunRetrieveJob, BusyRetrieve, Path::Rfc2217);
}

BENCHMARK(BM_FullSend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRetrieve)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRetrieveOverRfc2217)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace strandix

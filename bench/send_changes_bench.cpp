// One changed setting sent to the emulated logger at 115200 bit/s: a full send against a send of
// the changes only, the latter including the retrieve it needs first. The goal is a changes-only
// send under a quarter of the full send's time.

#include <benchmark/benchmark.h>

#include <chrono>

#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "device/RoutedSerialPort.h"
#include "logger-sim/LoggerSim.h"

#include "SilentHost.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

// A logger, and the document holding its configuration as a retrieve read it.
struct Rig {
  Rig() : logger(Quiet()), link(port, clock) {
    logger.Start();
    port.Route(4, logger.SlavePath());
    {
      auto config = document.Lock();
      ResetToDefaults(*config);
      config->pcLink.comPort = "COM4";
      config->pcLink.pcBaud = "115200";
    }
    RunJob(RunRetrieveJob, BusyRetrieve, document);
  }

  static LoggerSimSettings Quiet() {
    LoggerSimSettings settings;
    settings.liveInterval = 0ms;
    return settings;
  }

  JobResult RunJob(JobResult (*job)(JobContext&), BusyBit bit, SharedConfiguration& configuration,
                   std::optional<LoggerConfiguration> loggerState = std::nullopt) {
    link.Busy().TrySet(bit);
    JobContext context{link, configuration, host};
    context.loggerState = std::move(loggerState);
    return job(context);
  }

  // Changes one setting of the document, a different value each time.
  void ChangeOneSetting() { document.Lock()->settings.measInterval = 30 + (++edits % 2); }

  LoggerSimulator logger;
  RoutedSerialPort port;
  SystemClock clock;
  DeviceLink link;
  SilentHost host;
  SharedConfiguration document;
  int edits = 0;
};

void BM_FullSendOneChange(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.ChangeOneSetting();
    if (rig.RunJob(RunSendJob, BusySend, rig.document).status != JobOk || rig.host.failed) {
      state.SkipWithError("the send did not succeed");
    }
  }
}

void BM_ChangesOnlySendOneChange(benchmark::State& state) {
  Rig rig;
  SharedConfiguration copy;
  for (auto _ : state) {
    rig.ChangeOneSetting();
    *copy.Lock() = *rig.document.Lock();
    const JobResult retrieve = rig.RunJob(RunRetrieveJob, BusyRetrieve, copy);
    const JobResult send = rig.RunJob(RunSendJob, BusySend, rig.document, *copy.Lock());
    if (retrieve.status != JobOk || send.status != JobOk || rig.host.failed || send.settingLinesSent > 2) {
      state.SkipWithError("the changes-only send did not succeed, or sent more than the change");
    }
  }
}

BENCHMARK(BM_FullSendOneChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangesOnlySendOneChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace strandix

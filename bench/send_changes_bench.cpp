// One changed setting sent to the emulated logger at 115200 bit/s: a full send against a send of
// the changes only, which reads the logger first in the same service session; and a send of the
// changes only with nothing to change against a bare retrieve. The goals: the one-setting change,
// its read included, within 12 % of the full send; the run with nothing to change within 1.1
// times the retrieve.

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
                   SendSession session = {}) {
    link.Busy().TrySet(bit);
    JobContext context{link, configuration, host};
    context.send = std::move(session);
    context.loggerCopy = &loggerCopy;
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
  SharedConfiguration loggerCopy;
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
  for (auto _ : state) {
    rig.ChangeOneSetting();
    const JobResult send = rig.RunJob(RunSendJob, BusySend, rig.document, {.changesOnly = true});
    if (send.status != JobOk || rig.host.failed || send.settingLinesSent > 2) {
      state.SkipWithError("the changes-only send did not succeed, or sent more than the change");
    }
  }
}

void BM_Retrieve(benchmark::State& state) {
  Rig rig;
  *rig.loggerCopy.Lock() = *rig.document.Lock();  // the PC link
  for (auto _ : state) {
    if (rig.RunJob(RunRetrieveJob, BusyRetrieve, rig.loggerCopy).status != JobOk || rig.host.failed) {
      state.SkipWithError("the retrieve did not succeed");
    }
  }
}

void BM_ChangesOnlySendNoChange(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    const JobResult send = rig.RunJob(RunSendJob, BusySend, rig.document, {.changesOnly = true});
    if (send.status != JobOk || rig.host.failed || !send.nothingToSend) {
      state.SkipWithError("the changes-only send did not succeed, or found something to send");
    }
  }
}

BENCHMARK(BM_FullSendOneChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangesOnlySendOneChange)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Retrieve)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangesOnlySendNoChange)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace strandix

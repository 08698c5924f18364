// The trial open of every COM port number that a new configuration runs to fill the port list.
// It must stay well under 50 ms on a machine without serial hardware.

#include <benchmark/benchmark.h>

#include "device/PortNames.h"
#include "device/SerialPort.h"

namespace {

void BM_ProbeAllPorts(benchmark::State& state) {
  for (auto _ : state) {
    int available = 0;
    for (int port = 1; port <= strandix::kHighestPortNumber; ++port) {
      available += strandix::ProbePort(port) == 1;
    }
    benchmark::DoNotOptimize(available);
  }
}
BENCHMARK(BM_ProbeAllPorts)->Unit(benchmark::kMillisecond);

void BM_ResolveAllPortNames(benchmark::State& state) {
  for (auto _ : state) {
    for (int port = 1; port <= strandix::kHighestPortNumber; ++port) {
      benchmark::DoNotOptimize(strandix::PortDevicePath(port));
    }
  }
}
BENCHMARK(BM_ResolveAllPortNames)->Unit(benchmark::kMicrosecond);

}  // namespace

// Adding live rows to the chart's history (goal: 100 000 rows well under a second in total, and
// a cost per row that does not grow with the history already kept).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/LiveChartData.h"

namespace strandix {
namespace {

const std::vector<std::string> kColumns{"TEMP", "HUM", "PRESS", "Min", "Max", "WIND"};

// One row per second from midnight on, with a text that is not a number now and then.
std::vector<LiveRow> Rows(std::size_t count) {
  std::vector<LiveRow> rows;
  rows.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t second = n % (24 * 3600);
    char time[16];
    std::snprintf(time, sizeof time, "%02zu:%02zu:%02zu", second / 3600, second / 60 % 60, second % 60);
    LiveRow row{n < 24 * 3600 ? "15.03.2024" : "16.03.2024", time, {}};
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
      row.values.push_back(n % 97 == c ? "-----" : std::to_string(20.0 + static_cast<double>((n + c) % 50) / 10));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void BM_LiveChartAppend100000Rows(benchmark::State& state) {
  const std::vector<LiveRow> rows = Rows(100'000);
  for (auto _ : state) {
    LiveChartData data;
    data.Reset(kColumns);
    for (const LiveRow& row : rows) data.Append(row);
    benchmark::DoNotOptimize(data.Size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_LiveChartAppend100000Rows)->Unit(benchmark::kMillisecond);

// The cost of 1000 more rows with a history of range(0) rows already kept (the ring is full
// from 86 400 on): the time per row should stay flat.
void BM_LiveChartAppendAfterHistory(benchmark::State& state) {
  const std::size_t history = static_cast<std::size_t>(state.range(0));
  const std::vector<LiveRow> rows = Rows(history + 1000);
  LiveChartData data;
  data.Reset(kColumns);
  for (std::size_t n = 0; n < history; ++n) data.Append(rows[n]);
  std::size_t next = history;
  for (auto _ : state) {
    data.Append(rows[next]);
    if (++next == rows.size()) next = history;
  }
  benchmark::DoNotOptimize(data.Size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveChartAppendAfterHistory)->Arg(0)->Arg(10'000)->Arg(86'400)->Arg(200'000);

}  // namespace
}  // namespace strandix

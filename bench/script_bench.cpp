// Writing and reading a full setup file (goal: the pair well under one millisecond).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "model/LoggerConfiguration.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"

namespace strandix {
namespace {

// Starts from the defaults and then fills the name, every output row, polynomial and SMS number,
// so the writer and the parsers have values to handle in each of these tables.
std::unique_ptr<LoggerConfiguration> FilledConfiguration() {
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  config->settings.name = "Benchmark station";
  // The names are appended piece by piece: "A" + a temporary trips a false -Wrestrict of GCC 12.
  for (int n = 0; n < kOutputRows; ++n) {
    // The inputs repeat after 20 rows while the aliases stay distinct: n = 20 gives "A1" again,
    // but "Output 21".
    config->outputs[n].input = std::string("A").append(std::to_string(n % 20 + 1));
    config->outputs[n].alias = std::string("Output ").append(std::to_string(n + 1));
  }
  // The first coefficient varies by row, so n = 3 gives 1.5, 1.25, 1e-5 and 0.
  for (int n = 0; n < kPolynomialRows; ++n) config->polynomials[n] = {0.5f * n, 1.25f, 1e-5f, 0};
  for (int n = 0; n < kSmsNumbers; ++n) config->smsNumbers[n] = std::string("+4179123456").append(std::to_string(n));
  return config;
}

// Called before the timed loops, so that producing the text is not part of the reading figures.
std::string Written(const LoggerConfiguration& config) {
  std::ostringstream out;
  WriteSetupScript(config, out);
  return out.str();
}

void BM_WriteSetupScript(benchmark::State& state) {
  const auto config = FilledConfiguration();
  for (auto _ : state) {
    std::ostringstream out;
    WriteSetupScript(*config, out);
    // Using the length keeps the written text from being optimised away, and view() reads it
    // without copying the buffer.
    benchmark::DoNotOptimize(out.view().size());
  }
}
BENCHMARK(BM_WriteSetupScript)->Unit(benchmark::kMicrosecond);

void BM_ReadSetupFile(benchmark::State& state) {
  const std::string file = Written(*FilledConfiguration());
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  for (auto _ : state) {
    // A stream is used up by one read, so each pass builds a new one, and copying the text into it
    // is timed too.
    std::istringstream in(file);
    ReadSetupLines(in, *config);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadSetupFile)->Unit(benchmark::kMicrosecond);

void BM_WriteThenRead(benchmark::State& state) {
  const auto source = FilledConfiguration();
  auto target = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*target);
  for (auto _ : state) {
    // Writing leaves the stream's read position at the start, so the reader needs no rewind.
    std::stringstream file;
    WriteSetupScript(*source, file);
    ReadSetupLines(file, *target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteThenRead)->Unit(benchmark::kMicrosecond);

// A whole retrieve reply at once, as the retrieve job hands it over.
void BM_ParseReply(benchmark::State& state) {
  const std::string reply = Written(*FilledConfiguration());
  auto config = std::make_unique<LoggerConfiguration>();
  for (auto _ : state) {
    // Takes the text directly, so unlike BM_ReadSetupFile this loop builds no stream.
    ParseScript(reply, *config);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace strandix

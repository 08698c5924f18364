// The example playbook (ansible/examples/site.yml) against ten emulated loggers, each behind a
// ser2net of its own on 127.0.0.1 (RFC 2217), with ten forks: a run that changes nothing and a run
// that changes one setting on every logger, against a bare retrieve of one logger. "per_logger" is
// the run's time divided by the number of loggers; the goal is a no-change run within 1.5 times a
// bare retrieve per logger. "cpu_per_logger_s" is the processor time a run needs per logger (Ansible's
// own work dominates it), which on a busy machine decides the time more than the loggers do. Skips
// itself where ansible-playbook or ser2net is missing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "logger-sim/LoggerSim.h"
#include "shared/Ser2netServer.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kLoggers = 10;

// The processor time of the programs run so far (each with everything it waited for), in seconds.
double g_childSeconds = 0;

// Runs a program (looked up in PATH) with the extra environment, its output to log; its exit status.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const fs::path& log) {
  std::vector<std::string> envText(environment);
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argText(args);
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  g_childSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find(':', start), rest.size());
    if (::access((fs::path(rest.substr(start, end - start)) / name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Ten loggers behind their servers, the playbook's files, and the loggers brought to the site's
// configuration once.
class Fleet {
 public:
  Fleet() {
    char pattern[] = "/tmp/strandix-fleet-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::string hosts;
    for (int n = 1; n <= kLoggers; ++n) {
      LoggerSimSettings settings;
      settings.liveInterval = 0ms;
      settings.serialNumber = "SX0107" + std::to_string(10 + n);
      loggers_.push_back(std::make_unique<LoggerSimulator>(settings));
      loggers_.back()->Start();
      servers_.push_back(std::make_unique<Ser2netServer>());
      if (!servers_.back()->Start(loggers_.back()->SlavePath())) return;
      hosts += (hosts.empty() ? "" : ", ") + std::string("\"station") + std::to_string(n) +
               "\": {\"logger_device\": \"" + servers_.back()->Rfc2217Url() + "\", \"station_settings\": [\"settings.name=STATION" +
               std::to_string(n) + "\"]}";
    }
    std::ofstream(folder_ / "inventory.yml") << "{\"loggers\": {\"hosts\": {" << hosts << "}}}\n";
    std::ofstream(folder_ / "site.json") << "{\"settings\": {\"measInterval\": 30, \"logInterval\": 600}}\n";
    ready_ = RunProgram({STRANDIX_CLI_PATH, "new", "-o", (folder_ / "base.txt").string()}, {}, Log()) == 0 &&
             Playbook(30) == 0;
  }
  // The folder stays when a run failed, for its log.
  ~Fleet() {
    if (failed_) {
      std::fprintf(stderr, "a run failed; see %s\n", Log().c_str());
    } else {
      fs::remove_all(folder_);
    }
  }

  bool Ready() const { return ready_; }
  void Failed() { failed_ = true; }

  // Runs the playbook with the site's measurement interval; its exit status.
  int Playbook(int measInterval) {
    const std::string variables =
        "{\"base_file\": \"" + (folder_ / "base.txt").string() + "\", \"site_overlay\": \"" + (folder_ / "site.json").string() +
        "\", \"rendered_dir\": \"" + (folder_ / "rendered").string() + "\", \"strandix_cli\": \"" STRANDIX_CLI_PATH
        "\", \"logger_backup\": false, \"site_settings\": [\"settings.measInterval=" + std::to_string(measInterval) + "\"]}";
    return RunProgram({"ansible-playbook", "-f", std::to_string(kLoggers), "-i", (folder_ / "inventory.yml").string(),
                       STRANDIX_SOURCE_DIR "/ansible/examples/site.yml", "-e", variables},
                      {"ANSIBLE_COLLECTIONS_PATH=" STRANDIX_SOURCE_DIR "/ansible", "ANSIBLE_NOCOLOR=1",
                       "ANSIBLE_RETRY_FILES_ENABLED=0", "ANSIBLE_LOCALHOST_WARNING=0",
                       "ANSIBLE_LOCAL_TEMP=" + (folder_ / "ansible-local").string()},
                      Log());
  }

  int Retrieve() {
    return RunProgram({STRANDIX_CLI_PATH, "retrieve", "--device", servers_.front()->Rfc2217Url(), "-o",
                       (folder_ / "retrieved.txt").string()},
                      {}, Log());
  }

  fs::path Log() const { return folder_ / "bench.log"; }

 private:
  fs::path folder_;
  std::vector<std::unique_ptr<LoggerSimulator>> loggers_;
  std::vector<std::unique_ptr<Ser2netServer>> servers_;
  bool ready_ = false;
  bool failed_ = false;
};

Fleet* SharedFleet(benchmark::State& state) {
  if (!HasProgram("ansible-playbook") || Ser2netServer::Program().empty()) {
    state.SkipWithError("needs ansible-playbook and ser2net");
    return nullptr;
  }
  static Fleet fleet;
  if (!fleet.Ready()) {
    fleet.Failed();
    state.SkipWithError("the fleet did not come up");
  }
  return fleet.Ready() ? &fleet : nullptr;
}

double Seconds(const std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times each run; per_logger_s is a run's time per logger, and for a playbook vs_bare_retrieve
// compares it with a bare retrieve of one logger, timed once before.
template <typename Run>
void Timed(benchmark::State& state, Fleet& fleet, Run run, int loggers) {
  double bareRetrieve = 0;
  if (loggers > 1) {
    const auto start = std::chrono::steady_clock::now();
    if (fleet.Retrieve() != 0) state.SkipWithError("the retrieve failed");
    bareRetrieve = Seconds(start);
  }
  double total = 0;
  const double cpuBefore = g_childSeconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run();
    const double took = Seconds(start);
    if (status != 0) {
      fleet.Failed();
      state.SkipWithError("the run failed");
    }
    state.SetIterationTime(took);
    total += took;
  }
  const double perLogger = total / static_cast<double>(state.iterations()) / loggers;
  state.counters["per_logger_s"] = perLogger;
  // The processor time a run takes per logger: what the run needs of the machine's cores.
  state.counters["cpu_per_logger_s"] = (g_childSeconds - cpuBefore) / static_cast<double>(state.iterations()) / loggers;
  if (bareRetrieve > 0) state.counters["vs_bare_retrieve"] = perLogger / bareRetrieve;
}

void BM_BareRetrieveOfOneLogger(benchmark::State& state) {
  if (Fleet* fleet = SharedFleet(state)) Timed(state, *fleet, [fleet] { return fleet->Retrieve(); }, 1);
}

void BM_PlaybookNoChange(benchmark::State& state) {
  if (Fleet* fleet = SharedFleet(state)) Timed(state, *fleet, [fleet] { return fleet->Playbook(30); }, kLoggers);
}

void BM_PlaybookOneSettingChange(benchmark::State& state) {
  Fleet* fleet = SharedFleet(state);
  if (fleet == nullptr) return;
  int measInterval = 30;
  Timed(state, *fleet, [&] { return fleet->Playbook(measInterval = measInterval == 30 ? 31 : 30); }, kLoggers);
  fleet->Playbook(30);  // back to the site's configuration
}

BENCHMARK(BM_BareRetrieveOfOneLogger)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybookNoChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybookOneSettingChange)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace strandix

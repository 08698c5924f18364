// strandix-cli with a FIFO where it expects a file: "sensor.ini" in the working directory or a
// COM entry of the ports directory. Each command must finish, none may wait for a writer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli_test_support.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cli_testing::ProcessRun;
using cli_testing::RunCliProcess;

struct FifoCase {
  const char* name;
  const char* fifo;  // made in the working folder ("sensor.ini") or the ports folder ("COM7")
  std::vector<std::string> args;
  int status;
  const char* errPart;  // "" : nothing on standard error
};

void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }

class CliWithAFifo : public testing::TestWithParam<FifoCase> {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "ports");
    std::ofstream(dir_ / "work" / "setup.txt", std::ios::binary) << "Name Site\r\n";
  }
  cli_testing::TestFolder folder_{"strandix-fifo-"};
  const fs::path& dir_ = folder_.Path();
};

TEST_P(CliWithAFifo, FinishesWithoutWaitingForAWriter) {
  const FifoCase& c = GetParam();
  const bool portEntry = std::string_view(c.fifo).rfind("COM", 0) == 0;
  const fs::path fifo = dir_ / (portEntry ? "ports" : "work") / c.fifo;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ProcessRun run = RunCliProcess(c.args, dir_ / "work", dir_ / "ports", 10s);
  ASSERT_TRUE(run.finished) << "still waiting after 10 s; standard error: " << run.err;
  EXPECT_EQ(run.status, c.status) << run.err;
  if (*c.errPart == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CliWithAFifo,
    testing::Values(
        FifoCase{"CatalogueNew", "sensor.ini", {"new"}, 0,
                 "strandix-cli: warning: sensor.ini: not a regular file, not read\n"},
        FifoCase{"CatalogueConvert", "sensor.ini", {"convert", "setup.txt"}, 0,
                 "sensor.ini: not a regular file"},
        FifoCase{"PortEntryNew", "COM7", {"new"}, 0, ""},
        FifoCase{"PortEntryPorts", "COM7", {"ports"}, 0, ""},
        FifoCase{"PortEntryJob", "COM7", {"retrieve", "--port", "COM7"}, 6,
                 "Communication Error. Check PC baud rate setting, please."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix

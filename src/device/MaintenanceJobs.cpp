// The retrieve job, the set-default and delete-memory jobs, and the serial-driver reader.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "device/JobFrame.h"
#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {

namespace {

const JobProfile kRetrieveProfile{
    .kind = JobKind::Retrieve,
    .firstPosition = 3,
    .positionAfterOpen = 5,
    .waitAfterReturn = 3,
    .positionBeforeService = 5,
    .servicePolls = 10,
    .positionBeforeExit = 95,
    .waitAfterClose = 0,
    .postsRefresh = true,
    .applicationModal = false,
};
const JobProfile kSetDefaultProfile{
    .kind = JobKind::SetDefault,
    .firstPosition = 3,
    .positionAfterOpen = 10,
    .waitAfterReturn = 3,
    .positionBeforeService = 20,
    .servicePolls = 10,
    .positionAfterService = 50,
    .positionBeforeExit = 90,
    .waitAfterClose = 0,
    .postsRefresh = true,
    .applicationModal = true,
};
const JobProfile kDeleteMemoryProfile{
    .kind = JobKind::DeleteMemory,
    .firstPosition = 3,
    .positionAfterOpen = 1,
    .waitAfterReturn = 3,
    .positionBeforeService = 2,
    .servicePolls = 10,
    .positionBeforeExit = 95,
    .waitAfterClose = 1000,
    .postsRefresh = true,
    .applicationModal = false,
};

constexpr std::string_view kMemoryDelete = "MemoryDelete";
constexpr int kMemoryDeletePasses = 63;
constexpr int kMemoryDeleteDone = 60;

// Opens the port from the "PC COM" settings between the profile's first two positions.
void OpenFromSettings(JobFrame& job, const JobProfile& profile) {
  if (profile.firstPosition) job.Progress(*profile.firstPosition);
  job.OpenPort(job.PortNumber(), job.PcBaud());
  job.Progress(profile.positionAfterOpen);
}

// The count of the last complete line of the reply that starts with "MemoryDelete", 0 when there
// is none. Several counts can arrive between two passes; the newest one tells how far the
// logger is. A line still without its end is left for the next pass.
int LastMemoryDeleteCount(std::string_view reply) {
  int count = 0;
  std::size_t start = 0;
  for (std::size_t end = reply.find_first_of("\r\n"); end != std::string_view::npos;
       start = end + 1, end = reply.find_first_of("\r\n", start)) {
    const std::string_view line = reply.substr(start, end - start);
    if (line.rfind(kMemoryDelete, 0) == 0) count = ReadInteger(line.substr(kMemoryDelete.size()));
  }
  return count;
}

// The progress position of a count: 1.5 times the count, within the bar's 0..100.
int MemoryDeletePosition(int count) { return static_cast<int>(std::clamp(count * 1.5, 0.0, 100.0)); }

// Whether the last "MemoryDelete" line of the reply has its line end yet.
bool LastMemoryDeleteLineComplete(std::string_view reply) {
  const std::size_t at = reply.rfind(kMemoryDelete);
  return at == std::string_view::npos ||
         reply.find_first_of("\r\n", at) != std::string_view::npos;
}

}  // namespace

JobResult RunRetrieveJob(JobContext& context) {
  JobFrame job(context, kRetrieveProfile);
  std::optional<LoggerConfiguration> before;
  {
    auto config = context.configuration.Lock();
    if (context.restoreFailedRetrieve) before = *config;
    ApplyRetrieveBaseline(*config);
  }
  const PortLease lease = context.link.PortOwner().Acquire();
  job.Guarded([&] {
    OpenFromSettings(job, kRetrieveProfile);
    job.Handshake();
    job.ConfirmPassword();

    job.ReadConfiguration(context.configuration);
    job.LeaveServiceMode();
  });
  if (before && (job.result.status != JobOk || job.result.stopped)) *context.configuration.Lock() = *before;
  if (job.result.status == JobOk) job.result.loggerSerial = context.configuration.Lock()->settings.serialNumber;
  job.ShowFinalMessage();
  return job.End();
}

JobResult RunSetDefaultJob(JobContext& context) {
  JobFrame job(context, kSetDefaultProfile);
  const PortLease lease = context.link.PortOwner().Acquire();
  job.Guarded([&] {
    OpenFromSettings(job, kSetDefaultProfile);
    job.Handshake();
    job.Wait(2);
    job.ZeroReply();
    if (job.result.status == JobOk) {
      // No password is sent; a protected logger answers "Password Required" to every attempt,
      // and says so at once: that ends the job, with the password message, not the line.
      const int answer = job.Link().ExchangeCommand("SetDefaultConfig\r", "OK", 100, kPasswordRequired);
      if (answer == kExchangeRefused) {
        job.EndRefused(JobPasswordRefused);
      } else {
        job.result.status = answer;
      }
    }
    job.ParseReply();
    job.Progress(70);
    job.ZeroReply();
    job.LeaveServiceMode();
  });
  job.ShowFinalMessage();
  return job.End();
}

JobResult RunDeleteMemoryJob(JobContext& context) {
  JobFrame job(context, kDeleteMemoryProfile);
  const PortLease lease = context.link.PortOwner().Acquire();
  job.Guarded([&] {
    OpenFromSettings(job, kDeleteMemoryProfile);
    job.Handshake();
    job.ConfirmPassword();
    if (job.result.status == JobOk) {
      job.Wait(2);
      job.ZeroReply();
      job.Exchange("DeleteIntMemory\r", "", 0);
      job.ParseReply();
      job.Progress(2);
      for (int pass = 0; pass < kMemoryDeletePasses; ++pass) {
        // Nothing read from the port is lost between passes: a count line cut after the last
        // complete one is carried into this pass and completed by its reads.
        job.Link().Reply().KeepUnfinishedLine();
        // Listening only: nothing is sent and what arrived since the last pass is kept.
        job.Ask("", kMemoryDelete, 1000);
        // A count line cut by a read's time-out is completed before it is read.
        for (int read = 0; job.result.status == JobOk && read < 10 &&
                           !LastMemoryDeleteLineComplete(job.ReplyText());
             ++read) {
          unsigned char chunk[kReadChunk] = {};
          const std::size_t received = job.Link().Port().ReadEx(chunk, sizeof chunk);
          job.Link().Reply().AppendFiltered(chunk, std::min(received, sizeof chunk));
        }
        const int count = LastMemoryDeleteCount(job.ReplyText());
        job.Progress(MemoryDeletePosition(count));
        if (count >= kMemoryDeleteDone) break;
        job.Wait(500);
      }
    }
    job.ZeroReply();
    job.LeaveServiceMode();
  });
  job.ShowFinalMessage();
  return job.End();
}

void ReadSerialDrivers(std::string_view reply, SerialDriverList& drivers) {
  std::string text(reply);
  // The logger may echo the query; the echo is removed where it stands.
  constexpr std::string_view kEcho = "SerialDriver?\r\n";
  if (const std::size_t echo = text.find(kEcho); echo != std::string::npos) text.erase(echo, kEcho.size());

  std::size_t entry = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos && entry < drivers.size();
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.size() <= 4) continue;
    const std::size_t comma1 = line.find(',');
    const std::size_t comma2 = comma1 == std::string_view::npos ? comma1 : line.find(',', comma1 + 1);
    const std::size_t cr = line.find('\r');
    auto piece = [&](std::size_t from, std::size_t to) -> std::string_view {
      if (from == std::string_view::npos || to == std::string_view::npos || to < from) return {};
      return line.substr(from, to - from);
    };
    SerialDriverEntry& target = drivers[entry++];
    target.number = ReadInteger(piece(0, comma1));
    target.isDriver = ReadInteger(piece(comma1 == std::string_view::npos ? comma1 : comma1 + 1, comma2));
    target.name = SingleBytesToText(piece(comma2 == std::string_view::npos ? comma2 : comma2 + 1, cr));
  }
}

}  // namespace strandix

#pragma once
// The job table: one row per device job, with everything the launchers, the window and
// strandix-cli need to know about it. Whatever needs "every job" or "this job's text" reads the
// table; nothing else names the jobs one by one. A new job is its row and its runner here, its
// bit in BusyFlags.h and the file that holds the runner (README, "How the code is organised").
//
// The texts the window shows are plain format strings (%1 the COM port, %2 the seconds a job
// took), marked for translation without Qt: the window translates them with
// QCoreApplication::translate(kJobTextContext, text). lupdate finds them with
// -tr-function-alias QT_TRANSLATE_NOOP+=STRANDIX_TRANSLATE_NOOP.

#include <optional>
#include <string>
#include <string_view>

#include "device/BusyFlags.h"

// Marks text as translatable in context and leaves it as it is, as QT_TRANSLATE_NOOP does.
#define STRANDIX_TRANSLATE_NOOP(context, text) text

namespace strandix {

struct JobContext;
struct JobResult;

// The jobs a button or a command starts.
enum class JobKind { Send, Retrieve, SetDefault, DeleteMemory };

// Each runs the whole job on the calling thread, clears the job's busy bit as its last action but
// one and returns what happened (MaintenanceJobs.cpp, SendJob.cpp).
JobResult RunSendJob(JobContext& context);
JobResult RunRetrieveJob(JobContext& context);
JobResult RunSetDefaultJob(JobContext& context);
JobResult RunDeleteMemoryJob(JobContext& context);

using JobRunner = JobResult (*)(JobContext&);

// The translation context of the texts below.
inline constexpr const char* kJobTextContext = "Jobs";

// The question a job that cannot be undone asks before it starts (%1 the COM port).
struct JobConfirmation {
  const char* question;  // the window's question
  const char* effect;    // what the job does, under the question
  const char* action;    // the caption of the button that goes on
  // strandix-cli's question and refusal; not translated.
  const char* commandLineEffect;
};

struct JobDescription {
  JobKind kind;
  BusyBit bit;
  JobRunner run;
  const char* transcriptTitle;  // the heading of the job's transcript
  const char* command;          // strandix-cli's command
  const char* commandHelp;
  const char* progressTitle;  // the status bar while the job runs
  const char* doneMessage;    // the status bar once it has succeeded
  // Asked first, for a job that cannot be undone; none for the others.
  std::optional<JobConfirmation> confirmation;
  // What the job does to the document's configuration besides using its "PC COM" link:
  // - it ends holding what the logger reported (the window marks the document changed after a
  //   success, strandix-cli writes the configuration out);
  bool readsIntoConfiguration;
  // - the logger's replies go into it as they arrive, also when the job fails part-way (the
  //   window compares it with what it held before);
  bool keepsPartialReplies;
  // - the serial number the logger reported becomes the document's retrieved serial number.
  bool recordsLoggerSerial;
};

// In the order strandix-cli lists its commands.
inline constexpr JobDescription kJobTable[] = {
    {
        .kind = JobKind::Retrieve,
        .bit = BusyRetrieve,
        .run = RunRetrieveJob,
        .transcriptTitle = "Retrieve",
        .command = "retrieve",
        .commandHelp = "Read the logger's configuration and write it as a setup file (or JSON)",
        .progressTitle = STRANDIX_TRANSLATE_NOOP("Jobs", "Retrieving configuration from %1..."),
        .doneMessage = STRANDIX_TRANSLATE_NOOP("Jobs", "Configuration retrieved from %1"),
        .confirmation = std::nullopt,
        .readsIntoConfiguration = true,
        .keepsPartialReplies = false,
        .recordsLoggerSerial = true,
    },
    {
        .kind = JobKind::Send,
        .bit = BusySend,
        .run = RunSendJob,
        .transcriptTitle = "Send",
        .command = "send",
        .commandHelp = "Write the setup file FILE into the logger and store it there",
        .progressTitle = STRANDIX_TRANSLATE_NOOP("Jobs", "Sending configuration to %1..."),
        .doneMessage = STRANDIX_TRANSLATE_NOOP("Jobs", "Configuration sent to %1 in %2 s"),
        .confirmation = std::nullopt,
        .readsIntoConfiguration = false,
        .keepsPartialReplies = false,
        .recordsLoggerSerial = false,
    },
    {
        .kind = JobKind::SetDefault,
        .bit = BusySetDefault,
        .run = RunSetDefaultJob,
        .transcriptTitle = "Set default",
        .command = "set-default",
        .commandHelp = "Reset the logger to its default configuration and write what it reports",
        .progressTitle = STRANDIX_TRANSLATE_NOOP("Jobs", "Setting the logger on %1 to its default configuration..."),
        .doneMessage = STRANDIX_TRANSLATE_NOOP("Jobs", "Default configuration set on %1"),
        .confirmation =
            JobConfirmation{
                .question = STRANDIX_TRANSLATE_NOOP("Jobs", "Set the logger on %1 to its default configuration?"),
                .effect = STRANDIX_TRANSLATE_NOOP(
                    "Jobs",
                    "Every setting of the logger is replaced by its default value. The settings the logger "
                    "reports back then replace those shown here; the others keep their values."),
                .action = STRANDIX_TRANSLATE_NOOP("Jobs", "Set Default Config"),
                .commandLineEffect =
                    "set-default replaces every setting of the logger on %1 with its default configuration",
            },
        .readsIntoConfiguration = true,
        .keepsPartialReplies = true,
        .recordsLoggerSerial = false,
    },
    {
        .kind = JobKind::DeleteMemory,
        .bit = BusyDeleteMemory,
        .run = RunDeleteMemoryJob,
        .transcriptTitle = "Delete memory",
        .command = "delete-memory",
        .commandHelp = "Delete the logger's internal measurement memory",
        .progressTitle = STRANDIX_TRANSLATE_NOOP("Jobs", "Deleting internal memory on %1..."),
        .doneMessage = STRANDIX_TRANSLATE_NOOP("Jobs", "Internal memory deleted"),
        .confirmation =
            JobConfirmation{
                .question = STRANDIX_TRANSLATE_NOOP("Jobs", "Delete the internal memory of the logger on %1?"),
                .effect =
                    STRANDIX_TRANSLATE_NOOP("Jobs", "Every measurement stored in the logger is erased. This cannot be undone."),
                .action = STRANDIX_TRANSLATE_NOOP("Jobs", "Delete Internal Memory"),
                .commandLineEffect = "delete-memory erases every measurement stored in the logger on %1",
            },
        .readsIntoConfiguration = false,
        .keepsPartialReplies = false,
        .recordsLoggerSerial = false,
    },
};

// The row of a job.
const JobDescription& DescribeJob(JobKind kind);

// text with every "%1" replaced by first (strandix-cli's untranslated texts).
std::string FillInJobText(std::string_view text, std::string_view first);

}  // namespace strandix

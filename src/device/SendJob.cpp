// The send job: every setting and channel line at the PC baud rate, then "SaveConfig" and the
// final early-warning switch at the logger's new serial rate. A send may first read the logger
// in the same service session (and then write only what differs, or nothing), and may read it
// back afterwards (SendSession).

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <vector>

#include "device/JobFrame.h"
#include "model/ChannelSchemas.h"
#include "model/Numbers.h"
#include "model/SettingsRegistry.h"
#include "model/Text.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

const JobProfile kSendProfile{
    .kind = JobKind::Send,
    .positionAfterOpen = 1,
    .waitAfterReturn = 2,
    .positionBeforeService = 1,
    .servicePolls = 100,
    .positionAfterService = 2,
    .positionBeforeExit = 0,
    .waitAfterClose = 0,
    .postsRefresh = false,
    .applicationModal = false,
};

// What a line of phase 1 is to a send of the changes only.
enum class StepKind {
  Setting,             // sent when it carries a difference; counted as a setting line
  AlwaysSetting,       // a setting the logger never reports (the secure password): always sent
  EarlyWarningSwitch,  // "EWS 0": sent when anything of the early warning changed
  Clock,               // the date and time lines: sent whenever they are asked for
};

// One line of phase 1, or (with an empty line) only a progress position.
struct SendStep {
  Text line;
  std::string carries;  // the start of the line as a difference names it ("MeasInterval", "a 3")
  StepKind kind = StepKind::Setting;
  std::string_view lineEnd = "\r";
  long waitBefore = 1;
  std::optional<int> position;
};

class SendPlan {
 public:
  void Line(Text line, std::string carries, StepKind kind, std::optional<int> position = std::nullopt,
            std::string_view lineEnd = "\r", long waitBefore = 1) {
    steps.push_back({std::move(line), std::move(carries), kind, lineEnd, waitBefore, position});
  }
  void ChannelLine(Text line, char letter, int row, int position) {
    Line(std::move(line), std::string(1, letter) + " " + std::to_string(row), StepKind::Setting, position);
  }
  void Position(int position) { steps.push_back({Text(), std::string(), StepKind::Setting, "\r", 0, position}); }

  std::vector<SendStep> steps;
};

// Lines whose value is a secret are reported by their keyword alone.
bool IsPasswordKeyword(std::string_view keyword) {
  const Setting* setting = FindSetting(keyword);
  return setting != nullptr && setting->secret;
}

// The entry of an unconfirmed line in the failed list, with the line's own line end.
std::string FailedEntry(std::string_view line, std::string_view lineEnd) {
  const std::string_view keyword = line.substr(0, line.find(' '));
  return std::string(IsPasswordKeyword(keyword) ? keyword : line) + std::string(lineEnd);
}

int Cut(double position) { return static_cast<int>(position); }

// Channel groups report a position after each row and a closing one after the group.
template <class Rows, class MakeLine, class PositionOf>
void ChannelGroup(SendPlan& plan, char letter, const Rows& rows, int firstRow, int lastRow, MakeLine makeLine,
                  PositionOf positionOf, int closing) {
  for (int row = firstRow; row <= lastRow; ++row) {
    plan.ChannelLine(makeLine(rows[row - 1], row), letter, row, positionOf(row));
  }
  plan.Position(closing);
}

// The setting lines of one stage of the send, in send order, each with its progress position.
void SettingLines(SendPlan& plan, const LoggerSettings& s, SendStage stage) {
  std::vector<const Setting*> rows;
  for (const Setting& setting : AllSettings()) {
    if (setting.sendStage == stage) rows.push_back(&setting);
  }
  std::sort(rows.begin(), rows.end(), [](const Setting* a, const Setting* b) { return a->sendOrder < b->sendOrder; });
  for (const Setting* row : rows) {
    plan.Line(SettingLine(*row, row->sendForm, s), std::string(row->keyword),
              row->reported ? StepKind::Setting : StepKind::AlwaysSetting,
              row->progress >= 0 ? std::optional(row->progress) : std::nullopt);
  }
}

// The early-warning switch set off, before the settings and before the SMS numbers.
Text EwsOffLine() { return KeywordLine(SettingSentAt(SendStage::Final).keyword, FlagValue(0)); }

// The date and time lines: the texts typed on the System page when "set time" is on and all
// three are filled in, otherwise the PC's clock when "set system time" is on, otherwise none.
struct ClockLine {
  Text line;
  std::string_view lineEnd;
};

std::optional<ClockLine> ClockSettingLine(const LoggerConfiguration& config, const Setting& setting,
                                          std::array<int, 3> pcClock) {
  const LoggerSettings& s = config.settings;
  const auto typed = setting.Fields();
  const bool complete = std::all_of(typed.begin(), typed.end(), [&s](const SettingField& field) {
    return !(s.*std::get<Text LoggerSettings::*>(field.member)).empty();
  });
  if (config.pcLink.setTime == 1 && complete) {
    return ClockLine{SettingLine(setting, setting.sendForm, s), "\r\n"};
  }
  if (config.pcLink.setSystemTime == 1) {
    LoggerSettings now;
    for (std::size_t i = 0; i < typed.size(); ++i) AssignFieldText(now, typed[i].member, FormatInteger(pcClock[i]));
    return ClockLine{SettingLine(setting, setting.sendForm, now), "\r"};
  }
  return std::nullopt;
}

// Phase 1 up to the early-warning switch before the SMS numbers (lines 1 to 44).
SendPlan PlanBeforeSms(const LoggerConfiguration& c) {
  SendPlan plan;
  plan.Line(EwsOffLine(), std::string(), StepKind::EarlyWarningSwitch);
  SettingLines(plan, c.settings, SendStage::BeforeTables);

  ChannelGroup(plan, kAnalogTable.letter, c.analog, 1, kFixedRangeAnalogRows, AnalogLine,
               [](int k) { return 21 + k; }, 30);
  ChannelGroup(plan, kAnalogTable.letter, c.analog, kFixedRangeAnalogRows + 1, kAnalogRows, AnalogLine,
               [](int k) { return Cut(30 + (k - 9) * 0.8); }, 40);
  ChannelGroup(plan, kDigitalTable.letter, c.digital, 1, kDigitalRows, DigitalLine,
               [](int k) { return Cut(40 + (k - 1) * 1.2); }, 50);
  ChannelGroup(plan, kInternalTable.letter, c.internal, 1, kInternalRows, InternalLine,
               [](int k) { return Cut(50 + (k - 1) * 0.7); }, 60);
  ChannelGroup(plan, kSerialTable.letter, c.serial, 1, kSerialRows, SerialLine,
               [](int k) { return Cut(60 + (k - 1) * 1.2); }, 70);
  ChannelGroup(plan, kOutputTable.letter, c.outputs, 1, kOutputRows, OutputLine,
               [](int k) { return Cut(70 + (k - 1) * 0.3); }, 80);
  ChannelGroup(plan, kEwsTable.letter, c.ews, 1, kEwsRows, EwsLine, [](int k) { return Cut(80 + (k - 1) * 0.3); }, 85);
  // Polynomials go from P16 down to P1.
  for (int m = 0; m < kPolynomialRows; ++m) {
    const int row = kPolynomialRows - m;
    plan.ChannelLine(PolynomialLine(c.polynomials[row - 1], row), kPolynomialTable.letter, row, Cut(85 + m * 0.3));
  }
  plan.Position(90);

  SettingLines(plan, c.settings, SendStage::AfterTables);
  plan.Line(EwsOffLine(), std::string(), StepKind::EarlyWarningSwitch, 94, "\r\n", 2);
  return plan;
}

// Phase 1 after the SMS numbers up to the clock lines (lines 46 to 58).
SendPlan PlanAfterSms(const LoggerConfiguration& c) {
  SendPlan plan;
  SettingLines(plan, c.settings, SendStage::AfterSms);
  return plan;
}

// The date and time lines (59 and 60), built from one reading of the PC's clock.
SendPlan PlanClockLines(const LoggerConfiguration& c, const std::tm& now) {
  SendPlan plan;
  const std::array<std::array<int, 3>, 2> pcClock{{{now.tm_mday, now.tm_mon + 1, now.tm_year + 1900},
                                                   {now.tm_hour, now.tm_min, now.tm_sec}}};
  for (int which = 0; which < 2; ++which) {
    const Setting& setting = SettingSentAt(SendStage::Clock, which);
    if (auto line = ClockSettingLine(c, setting, pcClock[which])) {
      plan.Line(line->line, std::string(setting.keyword), StepKind::Clock, setting.progress, line->lineEnd);
    } else {
      plan.Position(setting.progress);
    }
  }
  return plan;
}

// Whether a send sets the logger's clock: a date or time line is asked for (the PC's clock is
// read only when the lines are built).
bool SetsClock(const LoggerConfiguration& c) {
  for (int which = 0; which < 2; ++which) {
    if (ClockSettingLine(c, SettingSentAt(SendStage::Clock, which), {1, 1, 1})) return true;
  }
  return false;
}

// The share of the progress bar of each part of a send that reads first or reads back after:
// the read, the writing and the read-back.
struct ProgressShares {
  int readEnd;
  int writeEnd;
};

ProgressShares SharesOf(const SendSession& session) {
  // A send of the changes only writes little, so its reading takes most of the time.
  const int readEnd = !session.ReadsFirst() ? 0 : session.changesOnly ? 50 : 10;
  const int writeEnd = !session.verify ? 100 : session.changesOnly ? 75 : 90;
  return {readEnd, writeEnd};
}

class SendJob {
 public:
  explicit SendJob(JobContext& context)
      : job_(context, kSendProfile), session_(context.send),
        loggerCopy_(context.loggerCopy != nullptr ? *context.loggerCopy : ownCopy_),
        shares_(SharesOf(context.send)) {
    config_ = *context.configuration.Lock();
  }

  JobResult Run() {
    const PortLease lease = job_.Link().PortOwner().Acquire();
    const int port = job_.PortNumber();
    const bool phase1Done = job_.Guarded([&] { PhaseOne(port); });
    if (phase1Done && wrote_ && job_.result.status == JobOk) job_.Guarded([&] { PhaseTwo(port); });
    if (session_.verify && wrote_ && job_.result.status == JobOk && !job_.result.stopped) {
      job_.Guarded([&] { ReadBack(port); });
    }
    if (Parts() && job_.result.status == JobOk && !job_.result.stopped) {
      job_.ProgressWithin(0, 100);
      job_.Progress(0);
    }
    job_.Configuration().Lock()->pcLink.pcBaud = config_.settings.serial1;
    if (job_.result.stopped) job_.result.notice = kStoppedSendNotice;
    job_.ShowFinalMessage();
    if (!failed_.empty() && !job_.result.stopped) ShowFailed();
    job_.result.failedCommands = failed_;
    return job_.End();
  }

 private:
  // Whether the job is more than the plain full send, whose progress is shown as it is.
  bool Parts() const { return session_.ReadsFirst() || session_.verify; }

  void PhaseOne(int port) {
    phaseOneRate_ = job_.PcBaud();
    job_.OpenPort(port, phaseOneRate_);
    // The logger would talk at its new rate after the rate line while this port stayed at
    // the old one: a link that cannot change its rate sends nothing at all then.
    const auto serial2 = static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2));
    if (job_.Link().Port().RateFixed() && serial2 != phaseOneRate_ && SendsSerial2()) {
      job_.Link().Port().Close();
      const std::string keyword(SettingSentAt(SendStage::Rate).keyword);
      job_.Refuse(JobRateFixed, keyword + " " + config_.settings.serial2 + ", PC baud rate " +
                                    std::to_string(phaseOneRate_) + "; set " + keyword + " to the server's rate");
      return;
    }
    if (Parts()) job_.ProgressWithin(0, session_.ReadsFirst() ? shares_.readEnd : shares_.writeEnd);
    job_.Progress(kSendProfile.positionAfterOpen);
    job_.Handshake();
    if (session_.ReadsFirst()) {
      ReadFirst();
      if (!wrote_) return;
      job_.ProgressWithin(shares_.readEnd, shares_.writeEnd);
    } else {
      job_.ConfirmPasswordWhenAsked(config_.settings.securePassword);
      // No answer or a refused password: nothing is sent, the port stays as it is.
      if (job_.result.status != JobOk) return;
      wrote_ = true;
    }

    RunSteps(PlanBeforeSms(config_).steps);
    SendSmsNumbers();
    RunSteps(PlanAfterSms(config_).steps);
    // The clock is read right before its lines are sent (the lines before take many seconds),
    // and once for both, so that a send across midnight cannot pair one day's date with the
    // next day's time. They are sent whenever they are asked for.
    RunSteps(PlanClockLines(config_, job_.Link().GetClock().LocalTime()).steps);

    if (SendsSerial2()) {
      job_.Wait(1);
      SendSerial2();
    }
    // A send of the changes only keeps its session unless the logger now talks at another rate.
    reopen_ = !changes_ || serial2Sent_;
    if (reopen_) {
      SerialLink& link = job_.Link().Port();
      link.Flush();
      job_.Wait(50);
      link.Close();
    }
    job_.Progress(98);
  }

  // The logger's configuration read in this session, before anything is written; then whether
  // and what to write. Leaves wrote_ false, with service mode left, when nothing is to be written.
  void ReadFirst() {
    {
      auto copy = loggerCopy_.Lock();
      *copy = config_;
      ApplyRetrieveBaseline(*copy);
    }
    const bool protectedLogger = job_.LoggerAsksForPassword();
    job_.ConfirmPassword(loggerCopy_);
    if (job_.result.status != JobOk) return;
    // A password typed at the prompt is the logger's own: the send keeps it.
    if (config_.settings.securePassword.empty()) {
      config_.settings.securePassword = loggerCopy_.Lock()->settings.securePassword;
    }
    job_.ReadConfiguration(loggerCopy_);
    if (job_.result.status != JobOk) return;

    const LoggerConfiguration logger = *loggerCopy_.Lock();
    job_.result.loggerSerial = logger.settings.serialNumber;
    job_.result.differences = CompareConfigurations(config_, logger);
    if (!session_.expectSerial.empty() && !SameSerialNumber(session_.expectSerial, logger.settings.serialNumber)) {
      job_.LeaveServiceMode();
      job_.Refuse(JobOtherSerial, OtherSerialDetail(session_.expectSerial, logger.settings.serialNumber));
      return;
    }
    if (session_.keepBackup && !KeepBackup(logger, protectedLogger)) return;
    if (session_.changesOnly) {
      changes_.emplace(job_.result.differences);
      if (changes_->Count() == 0 && !SetsClock(config_)) {
        job_.result.nothingToSend = true;
        job_.LeaveServiceMode();
        return;
      }
    }
    if (session_.preview && !job_.Host().ConfirmSend(Preview())) {
      job_.result.declined = true;
      job_.LeaveServiceMode();
      return;
    }
    job_.result.changes = changes_ ? changes_->Count() : SendableDifferences(job_.result.differences).size();
    wrote_ = true;
  }

  // The logger's configuration as it is kept before the send. Its secure password only when the
  // logger asked for it and took it: an unprotected logger's password is not known.
  bool KeepBackup(LoggerConfiguration held, bool protectedLogger) {
    if (!protectedLogger) held.settings.securePassword.clear();
    const BackupOutcome backup = session_.keepBackup(held);
    if (!backup.error.empty()) {
      job_.LeaveServiceMode();
      job_.Refuse(JobBackupFailed, backup.error);
      return false;
    }
    job_.result.backupPath = backup.path;
    return true;
  }

  SendPreview Preview() const {
    SendPreview preview;
    preview.differences = job_.result.differences;
    preview.changesOnly = session_.changesOnly;
    preview.setsClock = SetsClock(config_);
    preview.loggerSerial = job_.result.loggerSerial;
    preview.previousSerial = session_.previousSerial;
    return preview;
  }

  void PhaseTwo(int port) {
    if (reopen_) {
      // Only a logger that got the rate line talks at that rate now.
      std::uint32_t rate = phaseOneRate_;
      if (serial2Sent_) {
        job_.Configuration().Lock()->pcLink.pcBaud = config_.settings.serial2;
        rate = static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2));
      }
      job_.Wait(500);
      job_.OpenPort(port, rate);
      job_.Wait(500);
    }

    SaveConfig();
    job_.Progress(99);
    // The early-warning switch and a second store go only where the switch went off first (a
    // full send, or a change of the early warning); otherwise one store leaves the same state.
    if (!changes_ || changes_->EarlyWarning()) {
      job_.Wait(2);
      job_.ZeroReply();
      const Setting& ews = SettingSentAt(SendStage::Final);
      SendConfirmed(SettingLine(ews, ews.sendForm, config_.settings), "\r\n");
      job_.Progress(99);
      SaveConfig();
      job_.Progress(99);
    }

    job_.Wait(1);
    job_.ExitServiceMode();
    job_.Progress(100);
    SerialLink& link = job_.Link().Port();
    link.Flush();
    link.Close();
    job_.Progress(0);
  }

  // The logger read back in a service session of its own, at the rate it talks at now, and
  // compared with what was sent.
  void ReadBack(int port) {
    job_.ProgressWithin(shares_.writeEnd, 100);
    const std::uint32_t rate =
        serial2Sent_ ? static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2)) : phaseOneRate_;
    job_.OpenPort(port, rate);
    job_.Progress(kSendProfile.positionAfterOpen);
    job_.Handshake();
    {
      auto copy = loggerCopy_.Lock();
      *copy = config_;
      ApplyRetrieveBaseline(*copy);
    }
    job_.ConfirmPassword(loggerCopy_);
    job_.ReadConfiguration(loggerCopy_);
    job_.LeaveServiceMode();
    if (job_.result.status != JobOk) return;
    if (!session_.ReadsFirst()) job_.result.changes = static_cast<std::size_t>(job_.result.settingLinesSent);
    job_.result.notTaken = NotTaken(config_, *loggerCopy_.Lock());
    job_.result.verified = true;
  }

  // "\r" to wake the logger after the port was reopened, then "SaveConfig", each after clearing
  // old input.
  void SaveConfig() {
    SerialLink& link = job_.Link().Port();
    if (reopen_) {
      job_.Wait(1);
      job_.ZeroReply();
      link.DiscardInput();
      job_.Exchange("\r", "", 0);
    }
    job_.Wait(1);
    job_.ZeroReply();
    link.DiscardInput();
    SendConfirmed(Text(kSaveConfigLine), "\r");
  }

  // The rate line awaits no answer. One that cannot be sent is listed like any other.
  void SendSerial2() {
    const Setting& serial2 = SettingSentAt(SendStage::Rate);
    const Text line = SettingLine(serial2, serial2.sendForm, config_.settings);
    const std::optional<std::string> bytes = LineBytes(line, "\r");
    // The logger changes its rate once the line has arrived: a stop from then on says "Exit" at
    // the new rate.
    if (bytes && !bytes->empty() && bytes->size() <= kMaxCommandBytes) {
      job_.LoggerTalksAt(static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2)));
    }
    serial2Sent_ = job_.Link().ExchangeWholeCommand(bytes, "", 0).has_value();
    if (!serial2Sent_) failed_.push_back(FailedEntry(line, "\r"));
  }

  // A full send always switches the logger to its new rate; a send of the changes only does so
  // when the rate changed or the logger talks at another rate now.
  bool SendsSerial2() const {
    if (!changes_) return true;
    return changes_->Carries(SettingSentAt(SendStage::Rate).keyword) ||
           static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2)) != phaseOneRate_;
  }

  // Whether the step goes on the wire: every step of a full send; of a send of the changes only
  // the lines that carry a difference, the settings the logger never reports, the early-warning
  // switch when the early warning changed, and the clock lines.
  bool Sends(const SendStep& step) const {
    if (step.line.empty()) return false;
    if (!changes_) return true;
    switch (step.kind) {
      case StepKind::Setting: return changes_->Carries(step.carries);
      case StepKind::EarlyWarningSwitch: return changes_->EarlyWarning();
      case StepKind::AlwaysSetting:
      case StepKind::Clock: return true;
    }
    return true;
  }

  void RunSteps(const std::vector<SendStep>& steps) {
    for (const SendStep& step : steps) {
      if (Sends(step)) {
        job_.Wait(step.waitBefore);
        job_.ZeroReply();
        SendConfirmed(step.line, step.lineEnd);
        if (step.kind == StepKind::Setting || step.kind == StepKind::AlwaysSetting) ++job_.result.settingLinesSent;
      }
      if (step.position) job_.Progress(*step.position);
    }
  }

  // The SMS numbers stop at the first one the logger does not confirm.
  void SendSmsNumbers() {
    for (int n = 1; n <= kSmsNumbers; ++n) {
      if (changes_ && !changes_->Carries(std::string(SmsNumberKeyword()) + " " + std::to_string(n))) continue;
      job_.Wait(1);
      job_.ZeroReply();
      ++job_.result.settingLinesSent;
      if (!SendConfirmed(SmsNumberLine(n, config_.smsNumbers[n - 1]), "\r")) break;
    }
    job_.Progress(95);
  }

  // Sends one line expecting "OK"; a line that gets none goes into the failed list. A line that
  // does not fit the logger's 127-byte command limit, or holds a character the line cannot
  // carry, is not sent at all (a cut setting would be a wrong one) and is listed as failed.
  bool SendConfirmed(const Text& line, std::string_view lineEnd) {
    if (job_.Link().ExchangeWholeCommand(LineBytes(line, lineEnd), "OK", 10) == 0) return true;
    failed_.push_back(FailedEntry(line, lineEnd));
    return false;
  }

  void ShowFailed() { job_.Host().ShowFailedCommands(failed_); }

  JobFrame job_;
  const SendSession& session_;
  SharedConfiguration ownCopy_;
  SharedConfiguration& loggerCopy_;  // where a read goes: the document's logger copy, or ownCopy_
  const ProgressShares shares_;
  LoggerConfiguration config_;
  std::optional<ChangedLines> changes_;  // set: send the changes only
  bool wrote_ = false;                   // phase 1 began writing
  bool reopen_ = true;                   // phase 2 reopens the port
  std::vector<std::string> failed_;
  std::uint32_t phaseOneRate_ = 0;
  bool serial2Sent_ = false;
};

}  // namespace

JobResult RunSendJob(JobContext& context) { return SendJob(context).Run(); }

}  // namespace strandix

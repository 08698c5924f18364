// The send job: every setting and channel line at the PC baud rate, then "SaveConfig" and the
// final early-warning switch at the logger's new serial rate.

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <vector>

#include "device/JobFrame.h"
#include "model/Numbers.h"
#include "model/SettingsRegistry.h"
#include "model/Text.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

const JobProfile kSendProfile{
    .bit = BusySend,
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

// One line of phase 1, or (with an empty line) only a progress position.
struct SendStep {
  Text line;
  std::string_view lineEnd = "\r";
  long waitBefore = 1;
  std::optional<int> position;
};

class SendPlan {
 public:
  void Line(Text line, std::optional<int> position = std::nullopt, std::string_view lineEnd = "\r",
            long waitBefore = 1) {
    steps.push_back({std::move(line), lineEnd, waitBefore, position});
  }
  void ChannelLine(Text line, int position) { steps.push_back({std::move(line), "\r", 1, position}); }
  void Position(int position) { steps.push_back({Text(), "\r", 0, position}); }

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
void ChannelGroup(SendPlan& plan, const Rows& rows, int firstRow, int lastRow, MakeLine makeLine,
                  PositionOf positionOf, int closing) {
  for (int row = firstRow; row <= lastRow; ++row) {
    plan.ChannelLine(makeLine(rows[row - 1], row), positionOf(row));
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
    plan.Line(SettingLine(*row, row->sendForm, s), row->progress >= 0 ? std::optional(row->progress) : std::nullopt);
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
  plan.Line(EwsOffLine());
  SettingLines(plan, c.settings, SendStage::BeforeTables);

  ChannelGroup(plan, c.analog, 1, kFixedRangeAnalogRows, AnalogLine, [](int k) { return 21 + k; }, 30);
  ChannelGroup(plan, c.analog, kFixedRangeAnalogRows + 1, kAnalogRows, AnalogLine,
               [](int k) { return Cut(30 + (k - 9) * 0.8); }, 40);
  ChannelGroup(plan, c.digital, 1, kDigitalRows, DigitalLine, [](int k) { return Cut(40 + (k - 1) * 1.2); }, 50);
  ChannelGroup(plan, c.internal, 1, kInternalRows, InternalLine, [](int k) { return Cut(50 + (k - 1) * 0.7); }, 60);
  ChannelGroup(plan, c.serial, 1, kSerialRows, SerialLine, [](int k) { return Cut(60 + (k - 1) * 1.2); }, 70);
  ChannelGroup(plan, c.outputs, 1, kOutputRows, OutputLine, [](int k) { return Cut(70 + (k - 1) * 0.3); }, 80);
  ChannelGroup(plan, c.ews, 1, kEwsRows, EwsLine, [](int k) { return Cut(80 + (k - 1) * 0.3); }, 85);
  // Polynomials go from P16 down to P1.
  for (int m = 0; m < kPolynomialRows; ++m) {
    const int row = kPolynomialRows - m;
    plan.Line(PolynomialLine(c.polynomials[row - 1], row), Cut(85 + m * 0.3));
  }
  plan.Position(90);

  SettingLines(plan, c.settings, SendStage::AfterTables);
  plan.Line(EwsOffLine(), 94, "\r\n", 2);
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
      plan.Line(line->line, setting.progress, line->lineEnd);
    } else {
      plan.Position(setting.progress);
    }
  }
  return plan;
}

class SendJob {
 public:
  explicit SendJob(JobContext& context) : job_(context, kSendProfile), loggerState_(context.loggerState) {
    config_ = *context.configuration.Lock();
    if (loggerState_) ewsChanged_ = EarlyWarningChanged(config_, *loggerState_);
  }

  JobResult Run() {
    const PortLease lease = job_.Link().PortOwner().Acquire();
    const int port = job_.PortNumber();
    const bool phase1Done = job_.Guarded([&] { PhaseOne(port); });
    if (phase1Done && job_.result.status == JobOk) job_.Guarded([&] { PhaseTwo(port); });
    job_.Configuration().Lock()->pcLink.pcBaud = config_.settings.serial1;
    if (job_.result.stopped) job_.result.notice = kStoppedSendNotice;
    job_.ShowFinalMessage();
    if (!failed_.empty() && !job_.result.stopped) ShowFailed();
    job_.result.failedCommands = failed_;
    return job_.End();
  }

 private:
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
    job_.Progress(kSendProfile.positionAfterOpen);
    job_.Handshake();
    job_.ConfirmPasswordWhenAsked(config_.settings.securePassword);
    // No answer or a refused password: nothing is sent, the port stays as it is.
    if (job_.result.status != JobOk) return;

    RunSteps(PlanBeforeSms(config_).steps, LoggerSteps(PlanBeforeSms));
    SendSmsNumbers();
    RunSteps(PlanAfterSms(config_).steps, LoggerSteps(PlanAfterSms));
    // The clock is read right before its lines are sent (the lines before take many seconds),
    // and once for both, so that a send across midnight cannot pair one day's date with the
    // next day's time. They are sent whenever they are asked for.
    RunSteps(PlanClockLines(config_, job_.Link().GetClock().LocalTime()).steps, {}, false);

    if (SendsSerial2()) {
      job_.Wait(1);
      SendSerial2();
    }
    SerialLink& link = job_.Link().Port();
    link.Flush();
    job_.Wait(50);
    link.Close();
    job_.Progress(98);
  }

  void PhaseTwo(int port) {
    // Only a logger that got the rate line talks at that rate now.
    std::uint32_t rate = phaseOneRate_;
    if (serial2Sent_) {
      job_.Configuration().Lock()->pcLink.pcBaud = config_.settings.serial2;
      rate = static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2));
    }
    job_.Wait(500);
    job_.OpenPort(port, rate);
    job_.Wait(500);

    SaveConfig();
    job_.Progress(99);
    job_.Wait(2);
    job_.ZeroReply();
    if (!loggerState_ || ewsChanged_) {
      const Setting& ews = SettingSentAt(SendStage::Final);
      SendConfirmed(SettingLine(ews, ews.sendForm, config_.settings), "\r\n");
    }
    job_.Progress(99);
    SaveConfig();
    job_.Progress(99);

    job_.Wait(1);
    job_.ExitServiceMode();
    job_.Progress(100);
    SerialLink& link = job_.Link().Port();
    link.Flush();
    link.Close();
    job_.Progress(0);
  }

  // "\r" to wake the logger, then "SaveConfig", each after clearing old input.
  void SaveConfig() {
    SerialLink& link = job_.Link().Port();
    job_.Wait(1);
    job_.ZeroReply();
    link.DiscardInput();
    job_.Exchange("\r", "", 0);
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

  // The logger's own plan, step for step beside ours, for a send of the changes only.
  template <class BuildPlan>
  std::vector<SendStep> LoggerSteps(BuildPlan build) const {
    return loggerState_ ? build(*loggerState_).steps : std::vector<SendStep>();
  }

  // True when a send of the changes only leaves the step out: the logger already holds the line
  // it carries. The early-warning switches go only with a change of the early warning, and a
  // setting the logger never reports (the secure password) is always sent.
  bool HeldByLogger(const std::vector<SendStep>& steps, const std::vector<SendStep>& held, std::size_t i) const {
    if (!loggerState_ || held.size() != steps.size()) return false;
    const Text& line = steps[i].line;
    if (line == EwsOffLine()) return !ewsChanged_;
    const Setting* setting = FindSetting(std::string_view(line).substr(0, line.find(' ')));
    if (setting != nullptr && !setting->reported) return false;
    return held[i].line == line;
  }

  // A full send always switches the logger to its new rate; a send of the changes only does so
  // when the rate changed or the logger talks at another rate now.
  bool SendsSerial2() const {
    if (!loggerState_) return true;
    const Setting& rate = SettingSentAt(SendStage::Rate);
    return SettingLine(rate, rate.sendForm, loggerState_->settings) != SettingLine(rate, rate.sendForm, config_.settings) ||
           static_cast<std::uint32_t>(ReadInteger(config_.settings.serial2)) != phaseOneRate_;
  }

  static bool EarlyWarningChanged(const LoggerConfiguration& ours, const LoggerConfiguration& logger) {
    const Setting& ews = SettingSentAt(SendStage::Final);
    if (SettingLine(ews, ews.sendForm, ours.settings) != SettingLine(ews, ews.sendForm, logger.settings)) return true;
    for (int row = 1; row <= kEwsRows; ++row) {
      if (EwsLine(ours.ews[row - 1], row) != EwsLine(logger.ews[row - 1], row)) return true;
    }
    for (int n = 1; n <= kSmsNumbers; ++n) {
      if (ours.smsNumbers[n - 1] != logger.smsNumbers[n - 1]) return true;
    }
    return false;
  }

  // held: the logger's plan beside steps (empty: send every line). settings: the lines are
  // settings, counted in settingLinesSent (the early-warning switches are not).
  void RunSteps(const std::vector<SendStep>& steps, const std::vector<SendStep>& held, bool settings = true) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const SendStep& step = steps[i];
      if (!step.line.empty() && !HeldByLogger(steps, held, i)) {
        job_.Wait(step.waitBefore);
        job_.ZeroReply();
        SendConfirmed(step.line, step.lineEnd);
        if (settings && step.line != EwsOffLine()) ++job_.result.settingLinesSent;
      }
      if (step.position) job_.Progress(*step.position);
    }
  }

  // The SMS numbers stop at the first one the logger does not confirm.
  void SendSmsNumbers() {
    for (int n = 1; n <= kSmsNumbers; ++n) {
      if (loggerState_ && loggerState_->smsNumbers[n - 1] == config_.smsNumbers[n - 1]) continue;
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
  LoggerConfiguration config_;
  std::optional<LoggerConfiguration> loggerState_;  // set: send the changes only
  bool ewsChanged_ = false;
  std::vector<std::string> failed_;
  std::uint32_t phaseOneRate_ = 0;
  bool serial2Sent_ = false;
};

}  // namespace

JobResult RunSendJob(JobContext& context) { return SendJob(context).Run(); }

}  // namespace strandix

#include "script/ScriptWriter.h"

#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {

namespace {

constexpr std::array<std::string_view, 8> kRanges{"2500", "1250", "625", "312",
                                                   "156",  "78",   "39",  "19"};

// Drops the first count characters (code points) of a text.
Text DropCharacters(std::string_view text, int count) {
  std::size_t i = 0;
  for (int dropped = 0; dropped < count && i < text.size(); ++dropped) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return Text(text.substr(i));
}

// A channel line built piece by piece: "a 9", then ", M=0", ", U=1", ...
class ChannelLineBuilder {
 public:
  ChannelLineBuilder(char table, int row) : line_(1, table) {
    line_ += ' ';
    line_ += FormatInteger(row);
  }
  ChannelLineBuilder& Pair(char key, std::string_view value) {
    line_ += ", ";
    line_ += key;
    line_ += '=';
    line_ += value;
    return *this;
  }
  ChannelLineBuilder& Raw(std::string_view pair) {
    line_ += ", ";
    line_ += pair;
    return *this;
  }
  Text Done() { return std::move(line_); }

 private:
  Text line_;
};

}  // namespace

std::string_view FlagValue(Flag flag) { return flag == 1 ? "1" : "0"; }

int RangeCode(std::string_view range) {
  for (std::size_t i = 0; i < kRanges.size(); ++i) {
    if (kRanges[i] == range) return static_cast<int>(i) + 1;
  }
  return 1;
}

std::string_view PolarityValue(std::string_view polarity) { return polarity == "UNIP" ? "1" : "0"; }

std::string_view DigitalTypePair(std::string_view type) {
  if (type == "FREQ") return "F=1";
  if (type == "COUNT") return "C=1";
  if (type == "TIME") return "T=1";
  return "F=0";
}

Text ReferenceNumber(std::string_view reference) { return DropCharacters(reference, 1); }

Text ComPortNumber(std::string_view comPort) { return DropCharacters(comPort, 3); }

Text OutputInputValue(std::string_view input) {
  if (!input.empty() && input.front() == 'S') return Text(input);
  return Text(input.substr(0, input.find('_')));
}

Text NotifyBits(const std::array<Flag, kSmsNumbers>& notify) {
  Text bits;
  for (int j = 0; j < kSmsNumbers; ++j) bits += FlagValue(notify[kSmsNumbers - 1 - j]);
  return bits;
}

Text DataFormatCode(std::string_view dataFormat) {
  if (dataFormat == "Default") return "0";
  if (dataFormat == "CSV") return "1";
  if (dataFormat == "JSON") return "3";
  if (dataFormat == "InfoClimat") return "4";
  if (dataFormat == "SPM01") return "5";
  return Text(dataFormat);
}

Text ReportServerTypeCode(std::string_view reportServerType) {
  if (reportServerType == "UDP") return "0";
  if (reportServerType == "TCPIP") return "1";
  if (reportServerType == "HTTP") return "2";
  return Text(reportServerType);
}

std::string_view FtpValue(std::string_view modemMode) { return modemMode == "EMAIL" ? "0" : "1"; }

std::string_view AttachementValue(std::string_view attachment) {
  return attachment == "0" ? "0" : "1";
}

std::string_view SecuritySwitchValue(std::string_view security) {
  return security == "1" ? "1" : "0";
}

Text KeywordLine(std::string_view keyword, std::string_view value) {
  Text line;
  line.reserve(keyword.size() + 1 + value.size());
  line += keyword;
  line += ' ';
  line += value;
  return line;
}

Text IntegerLine(std::string_view keyword, std::int64_t value) {
  return KeywordLine(keyword, FormatInteger(value));
}

Text VrefLine(float vref) { return KeywordLine("Vref", FormatFixed3(vref)); }

Text ModemIntervalLine(float modemInterval) {
  return KeywordLine("ModemInterval", FormatFixed3(modemInterval));
}

Text ModemOnTimeLine(std::uint32_t hour, std::uint32_t minute) {
  // "%d" of the unsigned fields, as the logger and the parser take them.
  return KeywordLine("ModemOnTime", FormatInteger(static_cast<std::int32_t>(hour)) + ":" +
                                        FormatInteger(static_cast<std::int32_t>(minute)) + ":00");
}

Text SmsNumberLine(int number, std::string_view phone) {
  return KeywordLine("SmsNumber", FormatInteger(number) + " " + Text(phone));
}

Text AnalogLine(const AnalogChannel& channel, int row) {
  ChannelLineBuilder line('a', row);
  line.Pair('M', FlagValue(channel.measure));
  if (row <= kFixedRangeAnalogRows) {
    line.Pair('V', FlagValue(channel.vect));
  } else {
    line.Pair('U', PolarityValue(channel.polarity))
        .Pair('G', FormatInteger(RangeCode(channel.range)))
        .Pair('R', FlagValue(channel.ratio));
  }
  return line.Pair('P', ReferenceNumber(channel.poly))
      .Pair('O', ReferenceNumber(channel.output))
      .Done();
}

Text DigitalLine(const DigitalChannel& channel, int row) {
  return ChannelLineBuilder('d', row)
      .Pair('M', FlagValue(channel.measure))
      .Raw(DigitalTypePair(channel.type))
      .Pair('P', ReferenceNumber(channel.poly))
      .Pair('O', ReferenceNumber(channel.output))
      .Done();
}

Text InternalLine(const InternalChannel& channel, int row) {
  return ChannelLineBuilder('i', row)
      .Pair('B', channel.input1)
      .Pair('C', channel.input2)
      .Pair('P', ReferenceNumber(channel.poly))
      .Pair('O', ReferenceNumber(channel.output))
      .Done();
}

Text SerialLine(const SerialChannel& channel, int row) {
  return ChannelLineBuilder('s', row)
      .Pair('M', FlagValue(channel.measure))
      .Pair('C', ComPortNumber(channel.comPort))
      .Pair('S', channel.baud)
      .Pair('B', channel.dataBits)
      .Pair('P', channel.parity)
      .Pair('T', channel.stopBits)
      .Pair('D', channel.driver)
      .Pair('A', channel.address)
      .Done();
}

Text OutputLine(const OutputChannel& channel, int row) {
  return ChannelLineBuilder('o', row)
      .Pair('I', OutputInputValue(channel.input))
      .Pair('N', FlagValue(channel.min))
      .Pair('X', FlagValue(channel.max))
      .Pair('S', FlagValue(channel.sdev))
      .Pair('V', FlagValue(channel.vect))
      .Pair('P', ReferenceNumber(channel.poly))
      .Pair('A', channel.alias)
      .Done();
}

Text EwsLine(const EwsChannel& channel, int row) {
  return ChannelLineBuilder('e', row)
      .Pair('I', channel.input)
      .Pair('T', channel.type)
      .Pair('E', channel.measInterval)
      .Pair('L', channel.logInterval)
      .Pair('M', channel.modemInterval)
      .Pair('A', channel.alarm)
      .Pair('U', channel.units)
      .Pair('B', NotifyBits(channel.notify))
      .Done();
}

Text PolynomialLine(const Polynomial& polynomial, int row) {
  return ChannelLineBuilder('p', row)
      .Pair('0', FormatGeneral7(polynomial.a0))
      .Pair('1', FormatGeneral7(polynomial.a1))
      .Pair('2', FormatGeneral7(polynomial.a2))
      .Pair('3', FormatGeneral7(polynomial.a3))
      .Done();
}

std::optional<std::string> LineBytes(std::string_view line, std::string_view lineEnd) {
  std::optional<std::string> bytes = TextToSingleBytes(line);
  if (bytes) *bytes += lineEnd;
  return bytes;
}

std::vector<Text> SetupScriptLines(const LoggerConfiguration& config) {
  const LoggerSettings& s = config.settings;
  std::vector<Text> lines;
  lines.reserve(kSetupScriptLines);
  const auto text = [&lines](std::string_view keyword, std::string_view value) {
    lines.push_back(KeywordLine(keyword, value));
  };
  const auto integer = [&lines](std::string_view keyword, std::int64_t value) {
    lines.push_back(IntegerLine(keyword, value));
  };

  text("Name", s.name);
  integer("MeasInterval", s.measInterval);
  integer("MeasDelay", s.measDelay);
  integer("LogInterval", s.logInterval);
  integer("RepInterval", s.repInterval);
  lines.push_back(VrefLine(s.vref));
  text("Serial1", s.serial1);
  text("Serial2", s.serial2);
  text("DataFormat", DataFormatCode(s.dataFormat));
  text("RS485Address", s.rs485Address);
  text("RS485", FlagValue(s.rs485));
  lines.push_back(ModemIntervalLine(s.modemInterval));
  lines.push_back(ModemOnTimeLine(s.modemOnHour, s.modemOnMinute));
  integer("ModemOnDuration", static_cast<std::int32_t>(s.modemOnDuration));
  text("ModemPIN", s.modemPin);
  lines.emplace_back(kModemNumberLine);
  text("APN", s.apn);
  text("IP", s.ip);
  text("EmailFrom", s.emailFrom);
  text("EmailTo", s.emailTo);
  text("UserName", s.userName);
  text("Password", s.password);
  text("TimeServer", s.timeServer);
  integer("TimeZone", s.timeZone);
  text("Ftp", FtpValue(s.modemMode));
  text("Attachement", AttachementValue(s.attachment));
  text("NetworkType", s.networkType);
  text("Operator", s.networkOperator);
  text("SmsCenter", s.smsCenter);
  text("IPConnect", s.ipConnect);
  text("IPConfig", s.ipConfig);
  text("UserNameConfig", s.userNameConfig);
  text("PasswordConfig", s.passwordConfig);
  text("UserNameApn", s.userNameApn);
  text("PasswordApn", s.passwordApn);
  text("Latitude", s.latitude);
  text("Longitude", s.longitude);
  text("Altitude", s.altitude);
  text("PSLevel", s.psLevel);
  text("PasswordApn", s.passwordApn);  // the file carries this line twice
  text("IP2", s.ip2);
  text("UserName2", s.userName2);
  text("Password2", s.password2);
  text("WmoId", s.wmoId);
  text("IPReport", s.ipReport);
  text("ReportServerType", s.reportServerType);
  text("DataFormat2", DataFormatCode(s.dataFormat2));
  text("Security", s.security);
  text("SecurePassword", s.securePassword);

  for (int row = 1; row <= kAnalogRows; ++row) lines.push_back(AnalogLine(config.analog[row - 1], row));
  for (int row = 1; row <= kDigitalRows; ++row) lines.push_back(DigitalLine(config.digital[row - 1], row));
  for (int row = 1; row <= kInternalRows; ++row) lines.push_back(InternalLine(config.internal[row - 1], row));
  for (int row = 1; row <= kSerialRows; ++row) lines.push_back(SerialLine(config.serial[row - 1], row));
  for (int row = 1; row <= kOutputRows; ++row) lines.push_back(OutputLine(config.outputs[row - 1], row));
  for (int row = 1; row <= kEwsRows; ++row) lines.push_back(EwsLine(config.ews[row - 1], row));
  for (int row = 1; row <= kPolynomialRows; ++row) {
    lines.push_back(PolynomialLine(config.polynomials[row - 1], row));
  }
  for (int n = 1; n <= kSmsNumbers; ++n) lines.push_back(SmsNumberLine(n, config.smsNumbers[n - 1]));

  lines.emplace_back(kSaveConfigLine);
  text("EWS", FlagValue(s.ewsEnabled));
  lines.emplace_back(kSaveConfigLine);
  return lines;
}

void WriteSetupScript(const LoggerConfiguration& config, std::ostream& out) {
  for (const Text& line : SetupScriptLines(config)) {
    if (const auto bytes = LineBytes(line, kFileLineEnd)) {
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    }
  }
}

}  // namespace strandix

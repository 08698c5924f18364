#pragma once
// Helpers shared by the script tests.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/LoggerConfiguration.h"
#include "script/ScriptWriter.h"

namespace strandix::testing_support {

inline std::unique_ptr<LoggerConfiguration> NewConfiguration() {
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  return config;
}

inline std::string Written(const LoggerConfiguration& config) {
  std::ostringstream out;
  WriteSetupScript(config, out);
  return out.str();
}

// The file split at CR LF; every line must end so.
inline std::vector<std::string> FileLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<unterminated>" + file.substr(start));
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The prefix followed by the number ("O" and 12 give "O12"). Appended rather than written as
// "O" + std::to_string(12), which GCC 12 misreads as an overlapping copy once inlined (-Wrestrict).
inline std::string Numbered(const char* prefix, int number) {
  return std::string(prefix).append(std::to_string(number));
}
// For the same reason one-character texts are set with assign(1, c) rather than = "c".

// A configuration in which every field the writer writes holds a value other than its New value,
// taken from the values each field may hold, and different from row to row where it can be.
inline std::unique_ptr<LoggerConfiguration> EveryFieldChanged() {
  static const char* const kRanges[] = {"1250", "625", "312", "156", "78", "39", "19"};
  static const char* const kTypes[] = {"COUNT", "TIME"};
  auto config = NewConfiguration();
  LoggerConfiguration& c = *config;
  for (int n = 1; n <= kAnalogRows; ++n) {
    AnalogChannel& r = c.analog[n - 1];
    r.measure = 1;
    if (n <= kFixedRangeAnalogRows) {
      r.vect = 1;
    } else {
      r.ratio = 1;
      r.range = kRanges[n % 7];
      r.polarity = "UNIP";
    }
    r.poly = Numbered("P", n % 16 + 1);
    r.output = Numbered("O", n + 1);
  }
  for (int n = 1; n <= kDigitalRows; ++n) {
    DigitalChannel& r = c.digital[n - 1];
    r.measure = 1;
    r.type = kTypes[n % 2];
    r.poly = Numbered("P", n + 2);
    r.output = Numbered("O", n + 20);
  }
  for (int n = 1; n <= kInternalRows; ++n) {
    InternalChannel& r = c.internal[n - 1];
    r.input1 = Numbered("O", n);
    r.input2 = Numbered("O", 33 - n);
    r.poly = Numbered("P", n % 16 + 1);
    r.output = Numbered("O", n + 8);
  }
  for (int n = 1; n <= kSerialRows; ++n) {
    SerialChannel& r = c.serial[n - 1];
    r = {1, "COM2", n % 2 ? "9600" : "19200", "7", n % 2 ? "Even" : "Odd", "2",
         Numbered("DRIVER", n), std::to_string(n)};
  }
  for (int n = 1; n <= kOutputRows; ++n) {
    OutputChannel& r = c.outputs[n - 1];
    r = {n % 2 ? Numbered("A", n % 20 + 1) : Numbered("S", n % 8 + 1) + "_WS",
         1, 1, 1, 1, Numbered("P", n % 16 + 1), Numbered("Alias ", n)};
  }
  for (int n = 1; n <= kPolynomialRows; ++n) {
    c.polynomials[n - 1] = {n * 0.5f, -0.25f * n, 1e-6f * n, 1234.5f + n};
  }
  for (int n = 1; n <= kEwsRows; ++n) {
    EwsChannel& r = c.ews[n - 1];
    r = {Numbered("O", n), "MORE10M", "60", "600", "30", std::to_string(n) + ".5", "mm", {}};
    r.notify[n - 1] = 1;
    r.notify[(n + 5) % 16] = 1;
  }
  for (int n = 1; n <= kSmsNumbers; ++n) c.smsNumbers[n - 1] = Numbered("+4179", 1000 + n);
  LoggerSettings& s = c.settings;
  s.name = "Station Alpha";
  s.measInterval = 60;
  s.measDelay = 5;
  s.logInterval = 600;
  s.repInterval = 100000;
  s.vref = 2499.75f;
  s.serial1 = "9600";
  s.serial2 = "38400";
  s.dataFormat = "JSON";
  s.rs485 = 1;
  s.rs485Address.assign(1, '7');
  s.ewsEnabled = 1;
  s.modemInterval = 1.5f;
  s.modemOnHour = 7;
  s.modemOnMinute = 30;
  s.modemOnDuration = 15;
  s.timeZone = -5;
  s.modemPin = "1234";
  s.apn = "internet.example";
  s.ip = "192.0.2.1";
  s.emailFrom = "logger@example.org";
  s.emailTo = "ops@example.org";
  s.userName = "user";
  s.password = "pass";
  s.timeServer = "pool.ntp.org";
  s.modemMode = "FTP";
  s.attachment.assign(1, '1');
  s.networkType = "4G";
  s.networkOperator = "Operator Name";
  s.smsCenter = "+41794999000";
  s.ipConnect = "192.0.2.2";
  s.ipConfig = "192.0.2.3";
  s.userNameConfig = "cfguser";
  s.passwordConfig = "cfgpass";
  s.userNameApn = "apnuser";
  s.passwordApn = "apnpass";
  s.latitude = "46.25";
  s.longitude = "7.5";
  s.altitude = "530";
  s.psLevel = "500";
  s.ip2 = "192.0.2.4";
  s.userName2 = "user2";
  s.password2 = "pass2";
  s.wmoId = "06610";
  s.ipReport = "192.0.2.5";
  s.reportServerType = "TCPIP";
  s.dataFormat2 = "SPM01";
  s.security.assign(1, '1');
  s.securePassword = "s3cret";
  return config;
}

// EveryFieldChanged, and also every field no line of the file carries (the read-only and PC-side
// fields, the sensor catalogue and the driver list), so that the whole record is distinctive.
inline std::unique_ptr<LoggerConfiguration> EveryFieldSet() {
  auto config = EveryFieldChanged();
  LoggerConfiguration& c = *config;
  for (int n = 1; n <= kAnalogRows; ++n) c.analog[n - 1].sensor = Numbered("Sensor A", n);
  for (int n = 1; n <= kDigitalRows; ++n) c.digital[n - 1].sensor = Numbered("Sensor D", n);
  for (int n = 1; n <= kInternalRows; ++n) c.internal[n - 1].source = Numbered("SRC", n);
  LoggerSettings& s = c.settings;
  s.serialNumber = "12340799";
  s.firmware = "Version 3.21";
  s.dateDay = "24";
  s.dateMonth = "12";
  s.dateYear = "2026";
  s.timeHour = "18";
  s.timeMinute = "45";
  s.timeSecond = "30";
  s.displaySize = "Large (1 line)";
  s.modemNumber = "+41790000000";
  s.reportFile.assign(1, '1');
  s.modemDebug.assign(1, '2');
  PcLinkSettings& p = c.pcLink;
  p.comPort = "COM7";
  p.pcBaud = "57600";
  p.deviceName = "Strandix";
  p.setSystemTime = 1;
  p.setTime = 1;
  for (int port : {1, 7, 255}) p.comPortAvailable[port] = 1;
  for (int n = 1; n <= 3; ++n) {
    SensorEntry& e = c.sensors[n - 1];
    e.kind = n == 3 ? "digital" : "analog";
    e.name = Numbered("Catalogue sensor ", n);
    e.polarity = n == 1 ? "UNIP" : "BIP";
    e.range = n == 1 ? "1250mV" : "2500mV";
    e.digitalType = n == 3 ? "COUNT" : "";
    e.ratio = n == 2;
    e.vect = n == 1;
    e.a0 = 0.125f * n;
    e.a1 = -2.5f * n;
    e.a2 = 3e-5f * n;
    e.a3 = 100.0f + n;
    e.channels[n] = 1;
    e.channels[10 + n] = 1;
  }
  c.serialDrivers[0] = {1, 1, "NMEA"};
  c.serialDrivers[1] = {2, 0, "Wind speed"};
  c.serialDrivers[2] = {7, 1, "SDI-12"};
  return config;
}

}  // namespace strandix::testing_support

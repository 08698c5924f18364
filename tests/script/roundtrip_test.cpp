#include <gtest/gtest.h>

#include "script/ScriptParser.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::EveryFieldChanged;
using testing_support::NewConfiguration;
using testing_support::Written;

std::unique_ptr<LoggerConfiguration> ReadBack(const std::string& file) {
  auto config = NewConfiguration();
  std::istringstream in(file);
  ReadSetupLines(in, *config);
  return config;
}

// Every field the writer writes comes back, except those the reading rules name.
TEST(RoundTrip, EveryWrittenFieldSurvivesWriteAndParse) {
  const auto original = EveryFieldChanged();
  const auto back = ReadBack(Written(*original));
  const LoggerConfiguration& a = *original;
  const LoggerConfiguration& b = *back;

  for (int n = 0; n < kAnalogRows; ++n) {
    SCOPED_TRACE("analog row " + std::to_string(n + 1));
    EXPECT_EQ(b.analog[n].measure, a.analog[n].measure);
    EXPECT_EQ(b.analog[n].poly, a.analog[n].poly);
    EXPECT_EQ(b.analog[n].output, a.analog[n].output);
    if (n < kFixedRangeAnalogRows) {
      EXPECT_EQ(b.analog[n].vect, a.analog[n].vect);
    } else {
      EXPECT_EQ(b.analog[n].ratio, a.analog[n].ratio);
      EXPECT_EQ(b.analog[n].range, a.analog[n].range);
      EXPECT_EQ(b.analog[n].polarity, a.analog[n].polarity);
    }
  }
  for (int n = 0; n < kDigitalRows; ++n) {
    EXPECT_EQ(b.digital[n].measure, a.digital[n].measure);
    EXPECT_EQ(b.digital[n].type, a.digital[n].type);
    EXPECT_EQ(b.digital[n].poly, a.digital[n].poly);
    EXPECT_EQ(b.digital[n].output, a.digital[n].output);
  }
  for (int n = 0; n < kInternalRows; ++n) {
    EXPECT_EQ(b.internal[n].input1, a.internal[n].input1);
    EXPECT_EQ(b.internal[n].input2, a.internal[n].input2);
    EXPECT_EQ(b.internal[n].poly, a.internal[n].poly);
    EXPECT_EQ(b.internal[n].output, a.internal[n].output);
  }
  for (int n = 0; n < kSerialRows; ++n) {
    const SerialChannel& x = a.serial[n];
    const SerialChannel& y = b.serial[n];
    EXPECT_EQ(y.measure, x.measure);
    EXPECT_EQ(y.comPort, x.comPort);
    EXPECT_EQ(y.baud, x.baud);
    EXPECT_EQ(y.dataBits, x.dataBits);
    EXPECT_EQ(y.parity, x.parity);
    EXPECT_EQ(y.stopBits, x.stopBits);
    EXPECT_EQ(y.driver, x.driver);
    EXPECT_EQ(y.address, x.address);
  }
  for (int n = 0; n < kOutputRows; ++n) {
    const OutputChannel& x = a.outputs[n];
    const OutputChannel& y = b.outputs[n];
    EXPECT_EQ(y.input, x.input);
    EXPECT_EQ(y.min, x.min);
    EXPECT_EQ(y.max, x.max);
    EXPECT_EQ(y.sdev, x.sdev);
    EXPECT_EQ(y.vect, x.vect);
    EXPECT_EQ(y.poly, x.poly);
    EXPECT_EQ(y.alias, x.alias);
  }
  for (int n = 0; n < kPolynomialRows; ++n) {  // seven significant digits are written
    EXPECT_FLOAT_EQ(b.polynomials[n].a0, a.polynomials[n].a0);
    EXPECT_FLOAT_EQ(b.polynomials[n].a1, a.polynomials[n].a1);
    EXPECT_NEAR(b.polynomials[n].a2, a.polynomials[n].a2, 1e-12);
    EXPECT_FLOAT_EQ(b.polynomials[n].a3, a.polynomials[n].a3);
  }
  for (int n = 0; n < kEwsRows; ++n) {
    const EwsChannel& x = a.ews[n];
    const EwsChannel& y = b.ews[n];
    EXPECT_EQ(y.input, x.input);
    EXPECT_EQ(y.type, x.type);
    EXPECT_EQ(y.measInterval, x.measInterval);
    EXPECT_EQ(y.logInterval, x.logInterval);
    EXPECT_EQ(y.modemInterval, x.modemInterval);
    EXPECT_EQ(y.alarm, x.alarm);
    EXPECT_EQ(y.units, x.units);
    EXPECT_EQ(y.notify, x.notify);
  }
  EXPECT_EQ(b.smsNumbers, a.smsNumbers);

  const LoggerSettings& x = a.settings;
  const LoggerSettings& y = b.settings;
  EXPECT_EQ(y.measInterval, x.measInterval);
  EXPECT_EQ(y.measDelay, x.measDelay);
  EXPECT_EQ(y.logInterval, x.logInterval);
  EXPECT_EQ(y.repInterval, x.repInterval);
  EXPECT_EQ(y.vref, x.vref);
  EXPECT_EQ(y.rs485, x.rs485);
  EXPECT_EQ(y.ewsEnabled, x.ewsEnabled);
  EXPECT_EQ(y.modemInterval, x.modemInterval);
  EXPECT_EQ(y.modemOnHour, x.modemOnHour);
  EXPECT_EQ(y.modemOnMinute, x.modemOnMinute);
  EXPECT_EQ(y.modemOnDuration, x.modemOnDuration);
  EXPECT_EQ(y.timeZone, x.timeZone);
  const std::pair<const Text LoggerSettings::*, const char*> texts[] = {
      {&LoggerSettings::name, "name"},
      {&LoggerSettings::serial1, "serial1"},
      {&LoggerSettings::serial2, "serial2"},
      {&LoggerSettings::dataFormat, "dataFormat"},
      {&LoggerSettings::rs485Address, "rs485Address"},
      {&LoggerSettings::modemPin, "modemPin"},
      {&LoggerSettings::apn, "apn"},
      {&LoggerSettings::ip, "ip"},
      {&LoggerSettings::emailFrom, "emailFrom"},
      {&LoggerSettings::emailTo, "emailTo"},
      {&LoggerSettings::userName, "userName"},
      {&LoggerSettings::password, "password"},
      {&LoggerSettings::timeServer, "timeServer"},
      {&LoggerSettings::modemMode, "modemMode"},
      {&LoggerSettings::attachment, "attachment"},
      {&LoggerSettings::networkType, "networkType"},
      {&LoggerSettings::networkOperator, "networkOperator"},
      {&LoggerSettings::smsCenter, "smsCenter"},
      {&LoggerSettings::ipConnect, "ipConnect"},
      {&LoggerSettings::ipConfig, "ipConfig"},
      {&LoggerSettings::userNameConfig, "userNameConfig"},
      {&LoggerSettings::passwordConfig, "passwordConfig"},
      {&LoggerSettings::userNameApn, "userNameApn"},
      {&LoggerSettings::passwordApn, "passwordApn"},
      {&LoggerSettings::latitude, "latitude"},
      {&LoggerSettings::longitude, "longitude"},
      {&LoggerSettings::altitude, "altitude"},
      {&LoggerSettings::psLevel, "psLevel"},
      {&LoggerSettings::ip2, "ip2"},
      {&LoggerSettings::userName2, "userName2"},
      {&LoggerSettings::password2, "password2"},
      {&LoggerSettings::wmoId, "wmoId"},
      {&LoggerSettings::ipReport, "ipReport"},
      {&LoggerSettings::reportServerType, "reportServerType"},
      {&LoggerSettings::dataFormat2, "dataFormat2"},
      {&LoggerSettings::security, "security"},
      {&LoggerSettings::securePassword, "securePassword"},
  };
  for (const auto& [field, name] : texts) EXPECT_EQ(y.*field, x.*field) << name;
}

TEST(RoundTrip, TheNamedExceptions) {
  auto original = NewConfiguration();
  original->settings.modemNumber = "+4179";
  original->outputs[0].input = "A3_PT100";
  original->polynomials[0].a0 = 0.123456789f;
  auto back = NewConfiguration();
  back->settings.modemNumber = "old";
  std::istringstream in(Written(*original));
  ReadSetupLines(in, *back);
  EXPECT_EQ(back->settings.modemNumber, "");
  EXPECT_EQ(back->outputs[0].input, "A3");
  EXPECT_EQ(back->polynomials[0].a0, 0.1234568f);
}

TEST(RoundTrip, WriteParseWriteIsStable) {
  const auto original = EveryFieldChanged();
  const std::string first = Written(*original);
  EXPECT_EQ(Written(*ReadBack(first)), first);
}

TEST(RoundTrip, OpeningAFileWithOneLineChangesOnlyThatField) {
  auto config = EveryFieldChanged();
  const std::string before = Written(*config);
  std::istringstream in("Name Test\r\n");
  ReadSetupLines(in, *config);
  EXPECT_EQ(config->settings.name, "Test");
  std::string expected = before;
  expected.replace(0, std::string("Name Station Alpha").size(), "Name Test");
  EXPECT_EQ(Written(*config), expected);
}

}  // namespace
}  // namespace strandix

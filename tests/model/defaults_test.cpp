/*
 * Pins down which fields of a logger configuration ResetToDefaults and ApplyRetrieveBaseline
 * overwrite and which they leave alone. Scribbled fills a configuration with marker values, the
 * tests run one or both operations on it, and a marker that is still there shows an untouched
 * field. The order matters where both run: the baseline goes over the defaults, so what it does
 * not write keeps the value from the reset. The last tests cover the lookup of a model name from a
 * serial number and the table of device models.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/LoggerConfiguration.h"

namespace strandix {
namespace {

// A configuration whose every field holds something neither operation writes.
std::unique_ptr<LoggerConfiguration> Scribbled() {
  auto config = std::make_unique<LoggerConfiguration>();
  for (auto& r : config->analog) r = {1, 1, 1, "19", "UNIP", "PT100", "P5", "O5"};
  for (auto& r : config->digital) r = {1, "TIME", "RAIN", "P5", "O5"};
  for (auto& r : config->internal) r = {"X", "P5", "O5", "O1", "O2"};
  for (auto& r : config->serial) r = {1, "COM2", "9600", "7", "Odd", "2", "DRV", "3"};
  for (auto& r : config->outputs) r = {"A1", 1, 1, 1, 1, "P5", "alias"};
  for (auto& r : config->polynomials) r = {5, 6, 7, 8};
  // The empty braces set notify to zeros, so the fill has to come after the assignment; the other
  // order would lose the ones.
  for (auto& r : config->ews) {
    r = {"O1", "MORE", "1", "2", "3", "4", "mm", {}};
    r.notify.fill(1);
  }
  for (auto& n : config->smsNumbers) n = "+123";
  LoggerSettings& s = config->settings;
  s.serialNumber = s.firmware = s.name = "x";
  s.measInterval = s.logInterval = s.repInterval = 7;
  s.measDelay = 7;
  s.vref = 7;
  s.serial1 = s.serial2 = "9600";
  s.dataFormat = s.dataFormat2 = "CSV";
  s.rs485 = s.ewsEnabled = 1;
  s.rs485Address = s.dateDay = s.dateMonth = s.dateYear = s.timeHour = s.timeMinute =
      s.timeSecond = "x";
  s.displaySize = "Large (1 line)";
  s.modemInterval = 7;
  s.modemOnHour = s.modemOnMinute = s.modemOnDuration = 7;
  s.timeZone = 7;
  s.modemPin = s.modemNumber = s.apn = s.ip = s.emailFrom = s.emailTo = s.userName = s.password =
      s.timeServer = s.networkType = s.networkOperator = s.smsCenter = s.ipConnect = s.ipConfig =
          s.userNameConfig = s.passwordConfig = s.userNameApn = s.passwordApn = s.latitude =
              s.longitude = s.altitude = s.psLevel = s.ip2 = s.userName2 = s.password2 = s.wmoId =
                  s.ipReport = s.reportServerType = s.securePassword = "x";
  s.modemMode = "FTP";
  s.attachment = s.reportFile = s.modemDebug = s.security = "1";
  // One port is marked available after the braces have cleared the list, so that a later test can
  // see whether the reset keeps it.
  config->pcLink = {"COM9", "9600", "Strandix", 1, 1, {}};
  config->pcLink.comPortAvailable[3] = 1;
  for (auto& e : config->sensors) {
    e = {"analog", "S", "unipolar", "19mV", "TIME", 1, 1, 1, 2, 3, 4, {}};
    e.channels.fill(1);
  }
  return config;
}

// Starts from the marker values, so a field that already held its default by chance cannot pass
// unnoticed.
TEST(ResetToDefaults, WritesTheNewValues) {
  auto config = Scribbled();
  ResetToDefaults(*config);
  const LoggerConfiguration& c = *config;
  // The analog rows are checked one by one; for the other tables single rows stand as samples.
  for (int n = 0; n < kAnalogRows; ++n) {
    const AnalogChannel& r = c.analog[n];
    EXPECT_EQ(r.measure, 0);
    EXPECT_EQ(r.ratio, 0);
    EXPECT_EQ(r.vect, 0);
    EXPECT_EQ(r.range, "2500");
    EXPECT_EQ(r.polarity, "BIP");
    EXPECT_EQ(r.sensor, "");
    EXPECT_EQ(r.poly, "P1");
    EXPECT_EQ(r.output, "O0");
  }
  EXPECT_EQ(c.digital[7].type, "FREQ");
  EXPECT_EQ(c.digital[7].measure, 0);
  // The source depends on the row, unlike the inputs, so several positions are sampled, the last
  // at index 23.
  EXPECT_EQ(c.internal[0].source, "V3V");
  EXPECT_EQ(c.internal[11].source, "A-B");
  EXPECT_EQ(c.internal[21].source, "ETO_PEN");
  EXPECT_EQ(c.internal[23].source, "WD_6BIT");
  EXPECT_EQ(c.internal[5].input1, "0");
  EXPECT_EQ(c.internal[5].input2, "0");
  EXPECT_EQ(c.serial[3].driver, "");
  EXPECT_EQ(c.serial[3].comPort, "COM1");
  EXPECT_EQ(c.serial[3].baud, "115200");
  EXPECT_EQ(c.serial[3].parity, "None");
  EXPECT_EQ(c.outputs[31].input, "0");
  EXPECT_EQ(c.outputs[31].alias, "");
  // The first polynomial differs from the next: its a1 is 1, while a1 of the second is 0.
  EXPECT_EQ(c.polynomials[0].a1, 1.0f);
  EXPECT_EQ(c.polynomials[0].a0, 0.0f);
  EXPECT_EQ(c.polynomials[1].a1, 0.0f);
  EXPECT_EQ(c.ews[15].type, "NONE");
  EXPECT_EQ(c.ews[15].alarm, "");
  EXPECT_EQ(c.settings.vref, 2500.0f);
  EXPECT_EQ(c.settings.networkType, "ALL");
  EXPECT_EQ(c.settings.displaySize, "Small (6 lines)");
  EXPECT_EQ(c.settings.rs485Address, "");
  EXPECT_EQ(c.settings.securePassword, "");
  EXPECT_EQ(c.settings.modemMode, "EMAIL");
  EXPECT_EQ(c.settings.attachment, "0");
  EXPECT_EQ(c.settings.dataFormat2, "Default");
  EXPECT_EQ(c.settings.modemOnDuration, 0u);
  EXPECT_EQ(c.settings.password, "");
  EXPECT_EQ(c.pcLink.comPort, "");
  EXPECT_EQ(c.pcLink.pcBaud, "115200");
  EXPECT_EQ(c.pcLink.setTime, 0);
  EXPECT_EQ(c.sensors[0].name, "");
  EXPECT_EQ(c.sensors[0].range, "2500");
  EXPECT_EQ(c.sensors[0].channels[0], 0);
}

// The counterpart of the test above: these fields must still hold their marker values after the
// reset. A default added for one of them would wipe data that the reset is meant to leave.
TEST(ResetToDefaults, KeepsWhatOnlyTheParserAndThePagesChange) {
  auto config = Scribbled();
  ResetToDefaults(*config);
  const LoggerConfiguration& c = *config;
  EXPECT_EQ(c.smsNumbers[0], "+123");
  EXPECT_EQ(c.ews[0].notify[0], 1);
  EXPECT_EQ(c.settings.firmware, "x");
  EXPECT_EQ(c.settings.dateYear, "x");
  EXPECT_EQ(c.settings.timeSecond, "x");
  EXPECT_EQ(c.settings.ewsEnabled, 1);
  EXPECT_EQ(c.pcLink.deviceName, "Strandix");
  EXPECT_EQ(c.pcLink.comPortAvailable[3], 1);
  EXPECT_EQ(c.sensors[0].digitalType, "TIME");  // the catalogue reload keeps these two
  EXPECT_EQ(c.sensors[0].vect, 1);
}

TEST(ApplyRetrieveBaseline, WritesTheRetrieveValues) {
  auto config = Scribbled();
  ResetToDefaults(*config);  // a retrieve after a New
  // Set after the reset, which itself writes these three, so that the checks below can tell a
  // value the baseline keeps from one the reset wrote.
  config->settings.rs485Address = "12";
  config->settings.securePassword = "secret";
  config->settings.displaySize = "Large (1 line)";
  ApplyRetrieveBaseline(*config);
  const LoggerConfiguration& c = *config;
  // The baseline differs from the defaults here: a1 of the first polynomial goes from 1 to 0, vref
  // from 2500 to 0, the serial driver from "" to "0" and the network type from "ALL" to "".
  for (const Polynomial& p : c.polynomials) {
    EXPECT_EQ(p.a0, 0.0f);
    EXPECT_EQ(p.a1, 0.0f);
  }
  EXPECT_EQ(c.settings.vref, 0.0f);
  for (const SerialChannel& r : c.serial) EXPECT_EQ(r.driver, "0");
  // The reset keeps the SMS numbers, so it is the baseline that clears them.
  for (const Text& n : c.smsNumbers) EXPECT_EQ(n, "");
  EXPECT_EQ(c.settings.networkType, "");
  // This source comes from the reset; the baseline does not write it, as the next test shows with
  // "X".
  EXPECT_EQ(c.internal[14].source, "TD");
  EXPECT_EQ(c.settings.rs485Address, "12");
  EXPECT_EQ(c.settings.securePassword, "secret");
  EXPECT_EQ(c.settings.displaySize, "Large (1 line)");
  // This marker has survived both operations.
  EXPECT_EQ(c.ews[0].notify[5], 1);
  EXPECT_EQ(c.pcLink.comPort, "");
  EXPECT_EQ(c.sensors[0].name, "");
}

// Without a reset first, the marker values show directly what the baseline leaves. The last three
// checks make sure that it did run: name, security and the analog range are written.
TEST(ApplyRetrieveBaseline, LeavesThePcSideAndTheCatalogueAlone) {
  auto config = Scribbled();
  ApplyRetrieveBaseline(*config);
  EXPECT_EQ(config->pcLink.comPort, "COM9");
  EXPECT_EQ(config->pcLink.pcBaud, "9600");
  EXPECT_EQ(config->pcLink.setSystemTime, 1);
  EXPECT_EQ(config->internal[0].source, "X");
  EXPECT_EQ(config->sensors[0].name, "S");
  EXPECT_EQ(config->settings.name, "");
  EXPECT_EQ(config->settings.security, "0");
  EXPECT_EQ(config->analog[0].range, "2500");
}

// A model of std::nullopt means that the serial number must give no name at all.
struct SerialCase {
  const char* serial;
  std::optional<const char*> model;
};
// How a case is named in test listings and failure reports.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << '"' << c.serial << '"'; }

class ModelNameForSerialTest : public testing::TestWithParam<SerialCase> {};

TEST_P(ModelNameForSerialTest, TakesCharactersFiveAndSix) {
  const auto result = ModelNameForSerial(GetParam().serial);
  if (GetParam().model) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, *GetParam().model);
  } else {
    // The streamed text is evaluated only if the check fails, and result then holds a value, so
    // the dereference is valid.
    EXPECT_FALSE(result.has_value()) << *result;
  }
}

// "AB0701" and "AB1301" share "01" as characters five and six and give the same model, while
// "0701AB" has letters there and gives none. Serials of four characters, such as "0705", can still
// name a model. The last case counts characters, not bytes: four accented letters take eight
// bytes, and "12" follows as characters five and six. Its literal is split because a hex escape
// would otherwise take in the digits after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelNameForSerialTest,
    testing::Values(SerialCase{"AB0701", "Vantrel"}, SerialCase{"12340712", "Strandix"},
                    SerialCase{"0705", "Brunnel"}, SerialCase{"XY14", "Ruskel"},
                    SerialCase{"AB1301", "Vantrel"}, SerialCase{"4413", "Calvane"},
                    SerialCase{"0701AB", std::nullopt}, SerialCase{"12340", std::nullopt},
                    SerialCase{"7", std::nullopt}, SerialCase{"", std::nullopt},
                    SerialCase{"AB11", std::nullopt}, SerialCase{"AB99", std::nullopt},
                    SerialCase{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "12", "Ferrino"}));

// The gap at code 11 is deliberate in the lookup too: "AB11" above gives no model. The first and
// last entries pin the ends of the table.
TEST(DeviceModels, CodeElevenHasNoModel) {
  for (const DeviceModel& model : kDeviceModels) EXPECT_NE(model.code, "11");
  EXPECT_EQ(kDeviceModels.front().name, "Vantrel");
  EXPECT_EQ(kDeviceModels.back().code, "14");
}

}  // namespace
}  // namespace strandix

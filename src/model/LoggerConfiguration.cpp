#include "model/LoggerConfiguration.h"

#include "model/SensorCatalogue.h"
#include "model/SettingsRegistry.h"

namespace strandix {

const std::array<DeviceModel, 13> kDeviceModels{{
    {"01", "Vantrel"},
    {"02", "Dorvane"},
    {"03", "Kessrin"},
    {"04", "Altoria"},
    {"05", "Brunnel"},
    {"06", "Pellucan"},
    {"07", "Strandix"},
    {"08", "Morvell"},
    {"09", "Tessaly"},
    {"10", "Quenbar"},
    {"12", "Ferrino"},
    {"13", "Calvane"},
    {"14", "Ruskel"},
}};

namespace {

constexpr std::array<std::string_view, kInternalRows> kInternalSources{
    "V3V",   "VRTC",  "VPOWER", "VOUT",     "VMAIN",    "PA",       "GSM",     "RG10M",
    "RG1H",  "RG6H",  "RG24H",  "A-B",      "IIN13",    "IIN14",    "TD",      "QNH",
    "ACCU",  "SUM1_24H", "SUM2_24H", "SUND", "SUND_POT", "ETO_PEN", "RAIN_INT", "WD_6BIT"};

// Which of the two operations is writing; the channel tables differ between them only in a few
// fields, so both share one routine.
enum class Reset { New, Retrieve };

// The rows both operations start from. Whole rows are copied rather than each text assigned from
// a literal: besides saying in one place what a cleared row holds, this keeps GCC 12's optimiser
// from a false -Wrestrict warning on the inlined literal assignments.
const AnalogChannel kClearedAnalog{0, 0, 0, "2500", "BIP", "", "P1", "O0"};
const DigitalChannel kClearedDigital{0, "FREQ", "", "P1", "O0"};
const InternalChannel kClearedInternal{"", "P1", "O0", "0", "0"};
const SerialChannel kClearedSerial{0, "COM1", "115200", "8", "None", "1", "", ""};
const OutputChannel kClearedOutput{"0", 0, 0, 0, 0, "P1", ""};
const EwsChannel kClearedEws{"0", "NONE", "", "", "", "", "", {}};
const Text kRetrieveSerialDriver = "0";  // a retrieve starts every driver at "0", a new file empty

void ResetChannelTables(LoggerConfiguration& config, Reset kind) {
  config.analog.fill(kClearedAnalog);
  config.digital.fill(kClearedDigital);
  for (std::size_t n = 0; n < config.internal.size(); ++n) {
    InternalChannel& row = config.internal[n];
    Text source = kind == Reset::New ? Text(kInternalSources[n]) : std::move(row.source);
    row = kClearedInternal;
    row.source = std::move(source);
  }
  SerialChannel serial = kClearedSerial;
  if (kind == Reset::Retrieve) serial.driver = kRetrieveSerialDriver;
  config.serial.fill(serial);
  config.outputs.fill(kClearedOutput);
  config.polynomials.fill(Polynomial{});
  if (kind == Reset::New) config.polynomials[0].a1 = 1.0f;
  for (auto& row : config.ews) {  // notify is kept by both operations
    const std::array<Flag, kSmsNumbers> notify = row.notify;
    row = kClearedEws;
    row.notify = notify;
  }
}

}  // namespace

void ResetToDefaults(LoggerConfiguration& config) {
  ResetChannelTables(config, Reset::New);
  ResetSettingFields(config.settings, SettingsReset::New);
  config.pcLink.comPort.clear();
  config.pcLink.pcBaud = "115200";
  config.pcLink.setSystemTime = 0;
  config.pcLink.setTime = 0;
  ClearSensorCatalogue(config.sensors);
}

void ApplyRetrieveBaseline(LoggerConfiguration& config) {
  ResetChannelTables(config, Reset::Retrieve);
  for (auto& number : config.smsNumbers) number.clear();
  ResetSettingFields(config.settings, SettingsReset::Retrieve);
}

std::optional<Text> ModelNameForSerial(std::string_view serialNumber) {
  // The first six characters, counted as code points so that a non-ASCII character is one.
  std::size_t end = 0;
  std::size_t boundaries[7] = {0};
  int characters = 0;
  while (end < serialNumber.size() && characters < 6) {
    ++end;
    while (end < serialNumber.size() &&
           (static_cast<unsigned char>(serialNumber[end]) & 0xC0) == 0x80) {
      ++end;
    }
    boundaries[++characters] = end;
  }
  const std::size_t codeStart = boundaries[characters >= 2 ? characters - 2 : 0];
  const std::string_view code = serialNumber.substr(codeStart, end - codeStart);
  for (const DeviceModel& model : kDeviceModels) {
    if (model.code == code) return Text(model.name);
  }
  return std::nullopt;
}

}  // namespace strandix

/*
 * Fills a configuration with start values for two operations, and finds a model name from a serial
 * number. ResetToDefaults and ApplyRetrieveBaseline both run ResetChannelTables, where the Reset
 * value selects the fields that differ, and pass the settings to ResetSettingFields with the
 * matching SettingsReset value. Both write into the caller's object in place, so a field they do
 * not set keeps what it held.
 */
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

// Indexed by row: entry n is the source of internal row n + 1, so the order matters.
constexpr std::array<std::string_view, kInternalRows> kInternalSources{
    "V3V",   "VRTC",  "VPOWER", "VOUT",     "VMAIN",    "PA",       "GSM",     "RG10M",
    "RG1H",  "RG6H",  "RG24H",  "A-B",      "IIN13",    "IIN14",    "TD",      "QNH",
    "ACCU",  "SUM1_24H", "SUM2_24H", "SUND", "SUND_POT", "ETO_PEN", "RAIN_INT", "WD_6BIT"};

// Which of the two operations is writing; the channel tables differ between them only in a few
// fields, so both share one routine.
enum class Reset { New, Retrieve };

void ResetChannelTables(LoggerConfiguration& config, Reset kind) {
  for (auto& row : config.analog) {
    row.measure = 0;
    row.ratio = 0;
    row.vect = 0;
    row.range = "2500";
    row.polarity = "BIP";
    row.sensor.clear();
    row.poly = "P1";
    row.output = "O0";
  }
  for (auto& row : config.digital) {
    row.measure = 0;
    row.type = "FREQ";
    row.sensor.clear();
    row.poly = "P1";
    row.output = "O0";
  }
  for (std::size_t n = 0; n < config.internal.size(); ++n) {
    auto& row = config.internal[n];
    // A retrieve keeps the source each row already holds.
    if (kind == Reset::New) row.source = std::string(kInternalSources[n]);
    row.poly = "P1";
    row.output = "O0";
    row.input1 = "0";
    row.input2 = "0";
  }
  for (auto& row : config.serial) {
    row.measure = 0;
    row.comPort = "COM1";
    row.baud = "115200";
    row.dataBits = "8";
    row.parity = "None";
    row.stopBits = "1";
    row.driver = kind == Reset::New ? "" : "0";
    row.address.clear();
  }
  for (auto& row : config.outputs) {
    row.input = "0";
    row.min = 0;
    row.max = 0;
    row.sdev = 0;
    row.vect = 0;
    row.poly = "P1";
    row.alias.clear();
  }
  for (auto& row : config.polynomials) row = Polynomial{};
  // The reset rows name P1, so a new configuration gets a1 = 1 there and 0 for the other
  // coefficients. This must follow the loop above, which zeroes all polynomials.
  if (kind == Reset::New) config.polynomials[0].a1 = 1.0f;
  for (auto& row : config.ews) {  // notify is kept by both operations
    row.input = "0";
    row.type = "NONE";
    row.measInterval.clear();
    row.logInterval.clear();
    row.modemInterval.clear();
    row.alarm.clear();
    row.units.clear();
  }
}

}  // namespace

// Leaves the phone numbers, the serial driver list, the PC device name and the port availability
// flags as they were.
void ResetToDefaults(LoggerConfiguration& config) {
  ResetChannelTables(config, Reset::New);
  ResetSettingFields(config.settings, SettingsReset::New);
  config.pcLink.comPort.clear();
  config.pcLink.pcBaud = "115200";
  config.pcLink.setSystemTime = 0;
  config.pcLink.setTime = 0;
  ClearSensorCatalogue(config.sensors);
}

// Unlike ResetToDefaults, this clears the phone numbers and leaves the PC link and the sensor
// catalogue alone.
void ApplyRetrieveBaseline(LoggerConfiguration& config) {
  ResetChannelTables(config, Reset::Retrieve);
  for (auto& number : config.smsNumbers) number.clear();
  ResetSettingFields(config.settings, SettingsReset::Retrieve);
}

std::optional<Text> ModelNameForSerial(std::string_view serialNumber) {
  // The first six characters, counted as code points so that a non-ASCII character is one.
  std::size_t end = 0;
  // boundaries[n] is the byte offset just after n characters, so seven entries cover 0 to 6.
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
  // Takes the last two characters counted: for "ABCD07123", boundaries[4] is 4 and end is 6, which
  // gives "07". A text shorter than six characters uses its own last two, and one with fewer than
  // two matches no entry.
  const std::size_t codeStart = boundaries[characters >= 2 ? characters - 2 : 0];
  const std::string_view code = serialNumber.substr(codeStart, end - codeStart);
  for (const DeviceModel& model : kDeviceModels) {
    if (model.code == code) return Text(model.name);
  }
  return std::nullopt;
}

}  // namespace strandix

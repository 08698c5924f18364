/*
 * Builds the texts that an output row's input list offers, and turns a chosen text back into
 * changes to the configuration. Item writes a kind letter, a 1-based number and an optional
 * "_name"; SourceNumber and CatalogueSensorOfItem later take such a text apart, so the layout must
 * change in these places together. The link is kept on the input side, in a record's output field,
 * so tying a row or changing its polynomial means scanning the analog, digital and internal
 * records for the row's name.
 */
#include "model/OutputRouting.h"

#include <cctype>

#include "model/Numbers.h"

namespace strandix {
namespace {

// The numbers are 1-based and index config.analog as input - 1 without a check, so each must lie
// within that array.
constexpr std::array<int, 8> kOfferedAnalogInputs{1, 2, 3, 4, 9, 10, 11, 12};
constexpr int kOfferedDigitalInputs = 4;
constexpr int kOfferedInternalInputs = 7;

std::string Item(char kind, int number, const std::string& name) {
  std::string item = kind + std::to_string(number);
  if (!name.empty()) item += "_" + name;
  return item;
}

// The values of one serial driver in the driver list, in list order.
void AddSerialValues(const SerialDriverList& drivers, int input, const std::string& driver,
                     std::vector<std::string>& items) {
  // The list is flat: the rows with isDriver 0 that follow a driver's row are its values, and
  // number 0 ends the list. With the rows WS (driver), Temp, Hum, Other (driver), input 2 on
  // driver "WS" gives "S2_Temp" and "S2_Hum".
  for (std::size_t i = 0; i < drivers.size() && drivers[i].number != 0; ++i) {
    if (drivers[i].name != driver) continue;
    for (std::size_t v = i + 1; v < drivers.size() && drivers[v].number != 0 && drivers[v].isDriver == 0; ++v) {
      // Appended piece by piece: "S" + a temporary trips a false -Wrestrict of GCC 12.
      items.push_back(
          std::string("S").append(std::to_string(input)).append("_").append(drivers[v].name));
    }
  }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The number after the kind letter ("A11_PT100" -> 11); 0 when there is none.
int SourceNumber(std::string_view item) {
  int number = 0;
  // Starts behind the kind letter. Stopping above 1000 keeps a long run of digits from overflowing
  // the int: "A12345" ends at 1234.
  for (std::size_t i = 1; i < item.size() && std::isdigit(static_cast<unsigned char>(item[i])); ++i) {
    number = number * 10 + (item[i] - '0');
    if (number > 1000) break;
  }
  return number;
}

template <typename Records>
void Detach(Records& records, const std::string& output, std::string_view poly, bool keepPoly = false) {
  for (auto& record : records) {
    if (record.output != output) continue;
    // OutputName numbers rows from 1, so "O0" belongs to no row and a later Detach for a real row
    // passes this record by.
    record.output = "O0";
    if (!keepPoly) record.poly = std::string(poly);
  }
}

template <typename Records>
void Attach(Records& records, int number, const std::string& output, std::string_view poly) {
  // SourceNumber gives 0 for an item without digits; that must be refused here, before number - 1
  // indexes in front of the first record.
  if (number < 1 || number > static_cast<int>(records.size())) return;
  records[number - 1].output = output;
  records[number - 1].poly = std::string(poly);
}

}  // namespace

std::string OutputName(int row) { return std::string("O").append(std::to_string(row)); }

std::vector<std::string> BuildOutputInputItems(const LoggerConfiguration& config) {
  std::vector<std::string> items{"0"};
  for (int input : kOfferedAnalogInputs) {
    const AnalogChannel& channel = config.analog[input - 1];
    if (channel.measure == 1) items.push_back(Item('A', input, channel.sensor));
  }
  for (int input = 1; input <= kOfferedDigitalInputs; ++input) {
    const DigitalChannel& channel = config.digital[input - 1];
    if (channel.measure == 1) items.push_back(Item('D', input, channel.sensor));
  }
  for (int input = 1; input <= kOfferedInternalInputs; ++input) {
    items.push_back(Item('I', input, config.internal[input - 1].source));
  }
  for (int input = 1; input <= kSerialRows; ++input) {
    const std::string& driver = config.serial[input - 1].driver;
    if (!driver.empty() && driver != "NONE") AddSerialValues(config.serialDrivers, input, driver, items);
  }
  return items;
}

std::size_t SelectStoredInputItem(const std::vector<std::string>& items, std::string_view stored) {
  if (stored.empty() || items.empty()) return 0;
  for (std::size_t n = 1; n <= items.size(); ++n) {
    // The modulo puts item 0 last: with three items the order is 1, 2, 0. A stored "d1" finds
    // "D1_Flow", since the stored text only has to be a prefix.
    const std::size_t i = n % items.size();
    if (StartsWithIgnoringCase(items[i], stored)) return i;
  }
  return 0;
}

void TieInputToOutput(LoggerConfiguration& config, int row, std::string_view item, std::string_view poly) {
  if (item.empty()) return;
  const std::string output = OutputName(row);
  const int number = SourceNumber(item);
  switch (item.front()) {
    case '0':
      Detach(config.analog, output, "P1");
      Detach(config.digital, output, "P1");
      Detach(config.internal, output, "P1");
      break;
    case 'A':
      // Detaching comes before attaching because both can touch the same array; the other way
      // round, the new link would be cleared at once. For row 3 and "A2_PT100", records holding
      // "O3" go to "O0" with "P1", then analog record 1 gets "O3" and poly.
      Detach(config.analog, output, "P1");
      Detach(config.digital, output, "P1");
      Detach(config.internal, output, "P1");
      Attach(config.analog, number, output, poly);
      break;
    case 'D':
      Detach(config.analog, output, poly);
      Detach(config.digital, output, poly);
      Detach(config.internal, output, poly);
      Attach(config.digital, number, output, poly);
      break;
    case 'I':
      Detach(config.analog, output, poly);
      Detach(config.digital, output, poly);
      // Internal records keep their own polynomial when they lose the output, while the analog and
      // digital ones detached here take the row's.
      Detach(config.internal, output, poly, /*keepPoly=*/true);
      Attach(config.internal, number, output, poly);
      break;
    default:
      // Serial values are tied on the serial page's side; nothing changes here.
      break;
  }
}

void SetPolynomialOfOutput(LoggerConfiguration& config, int row, std::string_view poly) {
  const std::string output = OutputName(row);
  auto follow = [&](auto& records) {
    for (auto& record : records) {
      if (record.output == output) record.poly = std::string(poly);
    }
  };
  follow(config.analog);
  follow(config.digital);
  follow(config.internal);
}

std::optional<SensorEntry> CatalogueSensorOfItem(const LoggerConfiguration& config, std::string_view item) {
  if (item.empty() || (item.front() != 'A' && item.front() != 'D')) return std::nullopt;
  const std::size_t underscore = item.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  // Only the first underscore separates, so a sensor name may contain more of them: "A3_PT_100"
  // looks up "PT_100", with case respected.
  const std::string_view sensor = item.substr(underscore + 1);
  if (sensor.empty()) return std::nullopt;
  for (const SensorEntry& entry : config.sensors) {
    if (entry.name == sensor) return entry;
  }
  return std::nullopt;
}

std::optional<int> FindFreePolynomialRow(const PolynomialGridTexts& grid) {
  for (int row = 0; row < kPolynomialRows; ++row) {
    bool free = true;
    // The comparison is on text, so a row holding "0.0" or an empty field counts as used.
    for (const std::string& cell : grid[row]) free = free && cell == "0";
    if (free) return row;
  }
  return std::nullopt;
}

std::string FormatCoefficient(float value) {
  // Never in the user's locale: a comma would not read back as the coefficient.
  return FormatGeneralExact(value);
}

}  // namespace strandix

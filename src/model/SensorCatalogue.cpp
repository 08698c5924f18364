/*
 * Parses semicolon-separated sensor lines into a catalogue of fixed size. ReadSensorCatalogue
 * clears the entries, then hands each usable line to FillEntry, which splits it and reads the
 * fields by the kind in the second one. The split fields are views into the line, so they must be
 * used up before the next line is read into the same string.
 */
#include "model/SensorCatalogue.h"

#include <string>
#include <string_view>
#include <vector>

#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {

namespace {

constexpr std::size_t kMinimumLineLength = 5;
constexpr std::size_t kMaximumFields = 12;
constexpr int kDigitalRowsOffered = kDigitalRows;

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (fields.size() < kMaximumFields) {
    const std::size_t separator = line.find(';');
    fields.push_back(line.substr(0, separator));
    if (separator == std::string_view::npos) break;
    line.remove_prefix(separator + 1);
  }
  // The padding lets FillEntry index up to f[10] on a short line without a check; ReadFloat turns
  // an empty field into 0.
  fields.resize(kMaximumFields);  // missing fields are empty
  return fields;
}

std::string_view Trimmed(std::string_view item) {
  while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
  while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
  return item;
}

// Sets channels[n-1] for every item n of a ","-separated list. Items that are not whole
// decimal numbers, and numbers outside 1..rows, are ignored.
void ReadChannelList(std::string_view list, int rows, std::array<Flag, kSensorChannels>& channels) {
  channels.fill(0);
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = Trimmed(list.substr(0, comma));
    // Nine digits always fit 32 bits, so ReadInteger never has to clamp here. In "1, 3,x" the
    // items 1 and 3 set channels[0] and channels[2], and x is passed over.
    const bool allDigits = !item.empty() && item.size() <= 9 &&
                           item.find_first_not_of("0123456789") == std::string_view::npos;
    if (allDigits) {
      const int n = ReadInteger(item);
      if (n >= 1 && n <= rows) channels[n - 1] = 1;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

void ReadCoefficients(const std::vector<std::string_view>& fields, std::size_t first,
                      SensorEntry& entry) {
  entry.a0 = ReadFloat(fields[first]);
  entry.a1 = ReadFloat(fields[first + 1]);
  entry.a2 = ReadFloat(fields[first + 2]);
  entry.a3 = ReadFloat(fields[first + 3]);
}

void FillEntry(std::string_view line, SensorEntry& entry) {
  const std::vector<std::string_view> f = SplitFields(line);
  entry.name = SingleBytesToText(f[0]);
  entry.kind = SingleBytesToText(f[1]);
  // The layout depends on the kind: coefficients start at field 6 for analog and at field 3 for
  // digital. With another kind only name and kind are set, yet the entry is still used up.
  if (entry.kind == "analog") {
    entry.polarity = SingleBytesToText(f[2]);
    entry.range = SingleBytesToText(f[3]);
    entry.ratio = f[4] == "yes" ? 1 : 0;
    entry.vect = f[5] == "yes" ? 1 : 0;
    ReadCoefficients(f, 6, entry);
    ReadChannelList(f[10], kAnalogRows, entry.channels);
  } else if (entry.kind == "digital") {
    if (f[2] == "freq") entry.digitalType = "FREQ";
    if (f[2] == "count") entry.digitalType = "COUNT";
    if (f[2] == "time") entry.digitalType = "TIME";
    ReadCoefficients(f, 3, entry);
    ReadChannelList(f[7], kDigitalRowsOffered, entry.channels);
  }
}

}  // namespace

void ClearSensorCatalogue(SensorCatalogue& catalogue) {
  for (SensorEntry& entry : catalogue) {
    entry.kind.clear();
    entry.name.clear();
    entry.polarity = "BIP";
    entry.range = "2500";
    entry.ratio = 0;
    entry.a0 = entry.a1 = entry.a2 = entry.a3 = 0.0f;
    entry.channels.fill(0);
  }
}

void ReadSensorCatalogue(std::istream& in, SensorCatalogue& catalogue) {
  ClearSensorCatalogue(catalogue);
  std::size_t filled = 0;
  std::string line;
  while (filled < catalogue.size() && std::getline(in, line)) {
    // getline removes only the line feed. A carriage return left behind would make the last
    // channel number fail the digit test.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A '#' anywhere skips the line, not just at its start, and a skipped line takes no entry.
    if (line.size() < kMinimumLineLength || line.find('#') != std::string::npos) continue;
    FillEntry(line, catalogue[filled++]);
  }
}

}  // namespace strandix

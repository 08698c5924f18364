/*
 * Feeds catalogue text to the reader from memory and checks the entries it fills. The tests parse
 * through one helper that starts from a fresh catalogue, except where the values already in an
 * entry matter. They pin the field order of analog and digital lines, which lines take up an
 * entry, and how malformed fields, channel numbers and surplus input are dropped. A last test runs
 * random bytes through the same path and checks the channel flags.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "model/SensorCatalogue.h"

namespace strandix {
namespace {

// Parses the text into a newly created catalogue, so entries the text doesn't reach still hold
// their defaults.
std::unique_ptr<SensorCatalogue> Read(const std::string& text) {
  auto catalogue = std::make_unique<SensorCatalogue>();
  std::istringstream in(text);
  ReadSensorCatalogue(in, *catalogue);
  return catalogue;
}

// Turns the zero-based channel flags back into the one-based numbers a catalogue line lists, in
// rising order.
std::vector<int> OfferedRows(const SensorEntry& entry) {
  std::vector<int> rows;
  for (int n = 1; n <= kSensorChannels; ++n) {
    if (entry.channels[n - 1] == 1) rows.push_back(n);
  }
  return rows;
}

// An analog line holds name, kind, polarity, range, ratio, vect, four coefficients and the channel
// list. The carriage return must be gone before the list is read, or its last item, 9, would not
// be a plain number.
TEST(SensorCatalogue, ReadsAnAnalogLine) {
  const auto c = Read("PT100;analog;bipolar;2500mV;no;no;-50;0.04;0;0;1,2,9\r\n");
  const SensorEntry& e = (*c)[0];
  EXPECT_EQ(e.name, "PT100");
  EXPECT_EQ(e.kind, "analog");
  EXPECT_EQ(e.polarity, "bipolar");
  EXPECT_EQ(e.range, "2500mV");
  EXPECT_EQ(e.ratio, 0);
  EXPECT_EQ(e.vect, 0);
  EXPECT_EQ(e.a0, -50.0f);
  EXPECT_EQ(e.a1, 0.04f);
  EXPECT_EQ(e.a2, 0.0f);
  EXPECT_EQ(OfferedRows(e), (std::vector<int>{1, 2, 9}));
  EXPECT_EQ((*c)[1].name, "");
}

// A digital line is shorter: the mode follows the kind, then come the four coefficients and the
// channels. The lower-case count is stored as COUNT.
TEST(SensorCatalogue, ReadsADigitalLine) {
  const auto c = Read("RAIN;digital;count;0;0.2;0;0;1\n");
  const SensorEntry& e = (*c)[0];
  EXPECT_EQ(e.kind, "digital");
  EXPECT_EQ(e.digitalType, "COUNT");
  EXPECT_EQ(e.a1, 0.2f);
  EXPECT_EQ(OfferedRows(e), (std::vector<int>{1}));
}

TEST(SensorCatalogue, ReadsThePresetsOfAnAnalogEntry) {
  const auto c = Read("X;analog;unipolar;635mV;yes;no;0;1;0;0;10");
  const SensorEntry& e = (*c)[0];
  EXPECT_EQ(e.polarity, "unipolar");
  EXPECT_EQ(e.range, "635mV");
  EXPECT_EQ(e.ratio, 1);
  EXPECT_EQ(e.vect, 0);
  EXPECT_EQ(OfferedRows(e), (std::vector<int>{10}));  // the last field runs to the line end
}

// A # drops the whole line, even when it stands behind complete fields. Skipped lines use up no
// entry, which is why WIND lands in entry 0.
TEST(SensorCatalogue, SkipsCommentsAndShortLines) {
  const auto c = Read(
      "# PT100;analog;bipolar;2500mV;no;no;0;1;0;0;1\n"
      "abc\n"
      "abcd\r\n"
      "\n"
      "A;analog;x;x;yes;yes;1;2;3;4;1 # trailing comment\n"
      "WIND;digital;freq;0;1;0;0;2\n");
  EXPECT_EQ((*c)[0].name, "WIND");
  EXPECT_EQ((*c)[0].digitalType, "FREQ");
  EXPECT_EQ((*c)[1].name, "");
}

// A line of another kind still takes its place in the order, but only its name and kind are
// stored; BIP is the default that remains. For a known kind, missing fields do overwrite the
// defaults, so the second entry's polarity becomes empty.
TEST(SensorCatalogue, KeepsOtherKindsInTheirPlace) {
  const auto c = Read("THING;serial;a;b;yes;yes;1;2;3;4;1\nB;analog\n");
  EXPECT_EQ((*c)[0].name, "THING");
  EXPECT_EQ((*c)[0].kind, "serial");
  EXPECT_EQ((*c)[0].polarity, "BIP");  // untouched by an entry of another kind
  EXPECT_EQ((*c)[0].ratio, 0);
  EXPECT_EQ(OfferedRows((*c)[0]), std::vector<int>{});
  // Missing fields are empty: flags 0, texts empty.
  EXPECT_EQ((*c)[1].name, "B");
  EXPECT_EQ((*c)[1].polarity, "");
  EXPECT_EQ((*c)[1].range, "");
  EXPECT_EQ((*c)[1].a0, 0.0f);
}

// Modes are matched in lower case only: freq gives FREQ, but FREQ itself is unknown and leaves the
// earlier value.
TEST(SensorCatalogue, AnUnknownModeLeavesTheDigitalType) {
  auto catalogue = std::make_unique<SensorCatalogue>();
  (*catalogue)[0].digitalType = "TIME";
  std::istringstream in("X;digital;FREQ;0;1;0;0;1\n");
  ReadSensorCatalogue(in, *catalogue);
  EXPECT_EQ((*catalogue)[0].digitalType, "TIME");
}

TEST(SensorCatalogue, IgnoresChannelsOutsideTheRowsAndItemsThatAreNotNumbers) {
  const auto c = Read(
      "A;analog;b;2500mV;no;no;0;1;0;0;0,1,20,21,-3,x,99999999999999, 7 ,3a,\n"
      "D;digital;freq;0;1;0;0;8,9,20,0\n");
  // Spaces around 7 are tolerated, while 3a, x, the empty last item and the number too big for an
  // integer are passed over. Analog channels run from 1 to 20, digital ones from 1 to 8.
  EXPECT_EQ(OfferedRows((*c)[0]), (std::vector<int>{1, 7, 20}));
  EXPECT_EQ(OfferedRows((*c)[1]), (std::vector<int>{8}));
}

TEST(SensorCatalogue, ReadsAtMostTwelveFieldsAndFiftyEntries) {
  std::string text;
  for (int n = 1; n <= 60; ++n) {
    // Appended piece by piece: "S" + a temporary trips a false -Wrestrict of GCC 12.
    text.append("S").append(std::to_string(n)).append(";analog;bipolar;78mV;no;no;1;2;3;4;5;extra;more\n");
  }
  const auto c = Read(text);
  EXPECT_EQ((*c)[0].name, "S1");
  EXPECT_EQ(OfferedRows((*c)[0]), (std::vector<int>{5}));
  EXPECT_EQ((*c)[49].name, "S50");
  EXPECT_EQ((*c)[0].a3, 4.0f);
}

TEST(SensorCatalogue, KeepsEightBitNamesAsTheirCharacters) {
  // The byte B0 is the degree sign, two bytes in UTF-8. The literal is split because C is a hex
  // digit and would otherwise join the escape.
  const auto c = Read("Pyranometer \xB0" "C;analog;bipolar;39mV;no;no;0;1;0;0;9\n");
  EXPECT_EQ((*c)[0].name, "Pyranometer \xC2\xB0" "C");
}

TEST(SensorCatalogue, ArbitraryBytesNeverBreakTheReader) {
  // The fixed seed makes a failure repeatable. Odd rounds use arbitrary bytes; even rounds draw
  // from characters of real lines, to get deeper into the field parsing.
  std::mt19937 random(20261215);
  const std::string alphabet = "analogdigital;yes,0123456789.-e#\r\n\t ";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 2000);
    for (int i = 0; i < length; ++i) {
      text.push_back(round % 2 ? static_cast<char>(random() % 256)
                               : alphabet[random() % alphabet.size()]);
    }
    const auto c = Read(text);
    for (const SensorEntry& e : *c) {
      for (const Flag f : e.channels) EXPECT_TRUE(f == 0 || f == 1);
    }
  }
}

}  // namespace
}  // namespace strandix

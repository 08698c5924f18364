#pragma once
// The output page's rules, free of Qt: which inputs an output row can take, how choosing one
// ties the input records to the output, and where a sensor's polynomial goes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/LoggerConfiguration.h"

namespace strandix {

// The name of output row k (1..32): "O1".."O32".
std::string OutputName(int row);

// The items of every INPUT list: "0", then the measured analog inputs AIN1..4 and AIN9..12,
// the measured digital inputs DIN1..4, the internal inputs IIN1..7 and the values of every
// serial input's driver, each with "_" and its sensor, source or value name when there is one.
std::vector<std::string> BuildOutputInputItems(const LoggerConfiguration& config);

// The item to show for a stored input text: the first item that begins with it, ignoring case,
// searching from the second item on and then the first; item 0 ("0") when none matches.
// An empty stored text shows "0" (every item would begin with it).
std::size_t SelectStoredInputItem(const std::vector<std::string>& items, std::string_view stored);

// Output row `row` (1..32) now takes `item`: rewrites `output` and `poly` of the analog,
// digital and internal records, by the item's kind letter. `poly` is the row's POLY text.
void TieInputToOutput(LoggerConfiguration& config, int row, std::string_view item, std::string_view poly);

// Output row `row` now uses polynomial `poly`: every input record feeding that output follows.
void SetPolynomialOfOutput(LoggerConfiguration& config, int row, std::string_view poly);

// The catalogue entry of an analog or digital item's sensor ("A3_PT100" -> PT100), if any.
std::optional<SensorEntry> CatalogueSensorOfItem(const LoggerConfiguration& config, std::string_view item);

// The texts of the polynomial grid as the page shows them: row P(n+1), column A0..A3.
using PolynomialGridTexts = std::array<std::array<std::string, 4>, kPolynomialRows>;

// The first grid row (0-based) whose four fields all hold exactly "0": a free polynomial.
std::optional<int> FindFreePolynomialRow(const PolynomialGridTexts& grid);

// A coefficient as the grid shows it: "%g" (1, 0.5, 1e-07), with more digits where six would
// change the value (123456.8), so that it reads back as the same float.
std::string FormatCoefficient(float value);

}  // namespace strandix

// Tables of cases that walk the table of settings and the channel schemas: every setting and
// every column is written and read back, and sits in the file exactly where its row says.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::EveryFieldSet;
using testing_support::FileLines;
using testing_support::NewConfiguration;
using testing_support::Written;

std::vector<const Setting*> ValueRows() {
  std::vector<const Setting*> rows;
  for (const Setting& setting : AllSettings()) {
    if (setting.HoldsValue()) rows.push_back(&setting);
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<const Setting*>& info) {
  return std::string(info.param->keyword);
}

class EverySetting : public ::testing::TestWithParam<const Setting*> {};

// The row's line, written from a configuration in which every field is set and read into a new
// one, sets exactly the row's fields to the written values and nothing else. The file's blank
// modem number line empties its field, and the firmware line is read whole (keyword included).
TEST_P(EverySetting, WrittenLineReadsBackIntoItsFieldsOnly) {
  const Setting& setting = *GetParam();
  const auto source = EveryFieldSet();
  const Text line = SettingLine(setting, setting.form, source->settings);
  auto expected = NewConfiguration();
  if (setting.form == ValueForm::WholeLine) {
    AssignFieldText(expected->settings, setting.fields[0].member, line);
  } else if (setting.form != ValueForm::Blank) {
    for (const SettingField& field : setting.Fields()) {
      std::visit([&](auto member) { expected->settings.*member = source->settings.*member; }, field.member);
    }
  }
  auto read = NewConfiguration();
  read->settings.modemNumber = "before";
  expected->settings.modemNumber = setting.form == ValueForm::Blank ? "" : "before";
  ParseScript(line + "\r", *read);
  EXPECT_TRUE(read->settings == expected->settings) << line;
}

TEST_P(EverySetting, SitsInTheFileOnlyAtItsLines) {
  const Setting& setting = *GetParam();
  const auto lines = FileLines(Written(*EveryFieldSet()));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSetupScriptLines));
  const std::string start = std::string(setting.keyword) + " ";
  std::vector<int> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(start)) found.push_back(static_cast<int>(i) + 1);
  }
  std::vector<int> expected;
  for (const int line : {setting.fileLine, setting.fileLineAgain}) {
    if (line != 0) expected.push_back(line);
  }
  EXPECT_EQ(found, expected);
}

TEST_P(EverySetting, IsDescribedCompletely) {
  const Setting& setting = *GetParam();
  EXPECT_FALSE(setting.keyword.empty());
  EXPECT_GE(setting.fieldCount, 1);
  for (const SettingField& field : setting.Fields()) EXPECT_FALSE(field.jsonName.empty());
  EXPECT_EQ(setting.sendStage == SendStage::None, setting.sendOrder == 0);
  if (setting.form == ValueForm::Coded || setting.form == ValueForm::Choice || setting.sendForm == ValueForm::Coded) {
    EXPECT_FALSE(setting.codes.empty());
  }
  for (const SettingField& field : setting.Fields()) EXPECT_EQ(SettingOfField(field.member), &setting);
}

INSTANTIATE_TEST_SUITE_P(Rows, EverySetting, ::testing::ValuesIn(ValueRows()), RowName);

TEST(SettingsTable, KeywordsJsonNamesPlacesAndRanksAreUnique) {
  std::set<std::string_view> keywords;
  std::set<std::string_view> jsonNames;
  std::set<int> fileLines;
  std::set<int> sendOrders;
  std::set<int> ranks;
  for (const Setting& setting : AllSettings()) {
    EXPECT_TRUE(keywords.insert(setting.keyword).second) << setting.keyword;
    EXPECT_TRUE(ranks.insert(setting.searchRank).second) << setting.keyword;
    if (setting.HoldsValue()) {
      for (const SettingField& field : setting.Fields()) {
        EXPECT_TRUE(jsonNames.insert(field.jsonName).second) << field.jsonName;
      }
    }
    for (const int line : {setting.fileLine, setting.fileLineAgain}) {
      if (line != 0) {
        EXPECT_TRUE(fileLines.insert(line).second) << setting.keyword;
      }
    }
    if (setting.sendOrder != 0) {
      EXPECT_TRUE(sendOrders.insert(setting.sendOrder).second) << setting.keyword;
    }
  }
  // The send order counts 1, 2, 3, ... without a gap, and the parser tries every keyword.
  EXPECT_EQ(*sendOrders.rbegin(), static_cast<int>(sendOrders.size()));
  EXPECT_EQ(*ranks.rbegin(), static_cast<int>(AllSettings().size()));
}

// Every setting a page shows has its own row and its own place in the binding order there; a
// setting on no page has no control.
TEST(SettingsTable, SettingsOnAPageHaveOneRowAndBindingPlaceEach) {
  std::set<std::tuple<std::string_view, std::string_view, int, int>> rows;
  std::set<std::pair<std::string_view, int>> bindOrders;
  for (const Setting& setting : AllSettings()) {
    EXPECT_EQ(setting.page.empty(), setting.place.control == PageControl::None) << setting.keyword;
    if (setting.page.empty()) continue;
    EXPECT_FALSE(setting.caption.empty()) << setting.keyword;
    EXPECT_FALSE(setting.place.group.empty()) << setting.keyword;
    const PagePlace& place = setting.place;
    EXPECT_TRUE(rows.insert({setting.page, place.group, place.column, place.row}).second) << setting.keyword;
    EXPECT_TRUE(bindOrders.insert({setting.page, place.bindOrder}).second) << setting.keyword;
  }
}

// The send stages follow each other in send order.
TEST(SettingsTable, SendOrderFollowsTheStages) {
  std::vector<const Setting*> sent;
  for (const Setting& setting : AllSettings()) {
    if (setting.sendOrder != 0) sent.push_back(&setting);
  }
  std::sort(sent.begin(), sent.end(), [](const Setting* a, const Setting* b) { return a->sendOrder < b->sendOrder; });
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end(), [](const Setting* a, const Setting* b) {
    return static_cast<int>(a->sendStage) < static_cast<int>(b->sendStage);
  }));
}

template <typename Row>
void ExpectUniqueColumns(const TableSchema<Row>& table) {
  SCOPED_TRACE(std::string(1, table.letter));
  std::set<char> keys;
  std::set<std::string_view> jsonNames;
  std::set<int> orders;
  for (const Column<Row>& column : table.columns) {
    EXPECT_TRUE(keys.insert(column.key).second) << column.key;
    EXPECT_TRUE(jsonNames.insert(column.jsonName).second) << column.jsonName;
    if (column.writeOrder != 0) {
      EXPECT_TRUE(orders.insert(column.writeOrder).second) << column.key;
    }
  }
}

TEST(ChannelSchemas, KeysJsonNamesAndWrittenPlacesAreUnique) {
  ExpectUniqueColumns(kAnalogTable);
  ExpectUniqueColumns(kDigitalTable);
  ExpectUniqueColumns(kInternalTable);
  ExpectUniqueColumns(kSerialTable);
  ExpectUniqueColumns(kOutputTable);
  ExpectUniqueColumns(kPolynomialTable);
  ExpectUniqueColumns(kEwsTable);
  std::set<char> letters;
  for (const char letter : {kAnalogTable.letter, kDigitalTable.letter, kInternalTable.letter, kSerialTable.letter,
                            kOutputTable.letter, kPolynomialTable.letter, kEwsTable.letter}) {
    EXPECT_TRUE(letters.insert(letter).second) << letter;
  }
}

// Every channel line of a configuration with every field set, read into a new configuration,
// gives back each column the line carries; the columns it does not carry keep their New values.
TEST(ChannelSchemas, EveryWrittenColumnReadsBack) {
  const auto source = EveryFieldSet();
  auto read = NewConfiguration();
  const auto expected = NewConfiguration();
  const auto check = [&](const auto& table, const auto& rows, auto& readRows, auto& expectedRows,
                         auto writeLine) {
    for (int n = 1; n <= static_cast<int>(rows.size()); ++n) {
      for (const auto& column : table.columns) {
        if (column.writeOrder == 0 || n < column.firstRow || n > column.lastRow) continue;
        std::visit([&](auto member) { expectedRows[n - 1].*member = rows[n - 1].*member; }, column.member);
      }
      ParseScript(writeLine(rows[n - 1], n) + "\r", *read);
    }
    EXPECT_TRUE(readRows == expectedRows) << table.letter;
  };
  check(kAnalogTable, source->analog, read->analog, expected->analog, AnalogLine);
  check(kDigitalTable, source->digital, read->digital, expected->digital, DigitalLine);
  check(kInternalTable, source->internal, read->internal, expected->internal, InternalLine);
  check(kSerialTable, source->serial, read->serial, expected->serial, SerialLine);
  check(kOutputTable, source->outputs, read->outputs, expected->outputs, OutputLine);
  check(kEwsTable, source->ews, read->ews, expected->ews, EwsLine);
  check(kPolynomialTable, source->polynomials, read->polynomials, expected->polynomials, PolynomialLine);
}

}  // namespace
}  // namespace strandix

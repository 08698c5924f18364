// The send job walks the table of settings: every setting the table sends goes out exactly once,
// in the table's send order, written in its send form.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptedJobRig.h"
#include "device/Jobs.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptWriter.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

using testing::ScriptedJobRig;

class SendSettingsOrderTest : public ::testing::Test, protected ScriptedJobRig {};

TEST_F(SendSettingsOrderTest, EverySentSettingGoesOutOnceInSendOrder) {
  *configuration.Lock() = *testing_support::EveryFieldSet();
  const LoggerSettings settings = configuration.Lock()->settings;
  ASSERT_EQ(RunJob(RunSendJob, BusySend).status, JobOk);

  std::vector<const Setting*> sent;
  for (const Setting& setting : AllSettings()) {
    if (setting.sendOrder != 0) sent.push_back(&setting);
  }
  std::sort(sent.begin(), sent.end(), [](const Setting* a, const Setting* b) { return a->sendOrder < b->sendOrder; });
  std::vector<std::string> expected;
  for (const Setting* setting : sent) expected.push_back(SettingLine(*setting, setting->sendForm, settings));

  // The written setting lines without their line ends; the switch that turns early warning off
  // before the settings and before the SMS numbers is not a setting of the configuration.
  std::vector<std::string> written;
  const std::string ewsOff = KeywordLine(SettingSentAt(SendStage::Final).keyword, "0");
  for (std::string line : port.written) {
    line.erase(line.find_last_not_of("\r\n") + 1);
    const Setting* setting = FindSetting(line.substr(0, line.find(' ')));
    if (setting != nullptr && setting->HoldsValue() && line != ewsOff) written.push_back(line);
  }
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace strandix

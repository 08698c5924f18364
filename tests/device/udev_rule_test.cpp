// The udev rule that gives USB serial adapters to the user at the local seat: its syntax, and
// which devices it tags, read by a small reader of the udev rule language (the keys and
// operators the rule uses) and run against devices as udev sees them.

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "device/DeviceAccess.h"

namespace strandix {
namespace {

// One device of the chain udev walks for DRIVERS, SUBSYSTEMS and ATTRS: the device itself, then
// its parents.
struct DeviceLevel {
  // One level as udev sees it. The terminal itself has a subsystem but no driver here, so a rule
  // can find the driver only further up the chain.
  std::string subsystem;
  std::string driver;
  std::map<std::string, std::string> attributes;
};

struct Device {
  // A device counts as newly plugged in unless a case changes this, as Removed() does.
  std::string action = "add";
  std::string kernel;
  std::vector<DeviceLevel> chain;  // chain[0] is the device itself
};

// One comma-separated item of a rule, without its braces and quotes. ATTRS{idVendor}=="0403"
// becomes name ATTRS, attribute idVendor, op == and value 0403; a key without braces has an empty
// attribute.
struct Key {
  std::string name;       // "KERNEL", "ENV", ...
  std::string attribute;  // the part in braces
  std::string op;
  std::string value;
};

struct Rule {
  // The first physical line of the rule, also where backslashes continue it over several, so that
  // a failure points to its start.
  int line = 0;
  std::vector<Key> keys;
};

// What the rules have set so far. It is result and input at once: later rules test it with TAG and
// ENV match keys.
struct Outcome {
  std::set<std::string> tags;
  std::map<std::string, std::string> environment;
};

// The operator decides which of the two sets applies: == and != look a name up here, the other
// operators in kAssignKeys. TAG and ENV stand in both because a rule can test them and set them.
const std::set<std::string> kMatchKeys = {"ACTION", "SUBSYSTEM", "KERNEL", "DRIVERS", "SUBSYSTEMS", "ATTRS",
                                          "KERNELS", "ENV", "TAG"};
const std::set<std::string> kAssignKeys = {"TAG", "ENV", "GOTO", "LABEL", "GROUP", "MODE"};
// RunRules collects these keys and tests them together, since they have to agree on a single level
// of the chain.
const std::set<std::string> kParentKeys = {"DRIVERS", "SUBSYSTEMS", "ATTRS", "KERNELS"};

// Parses the rule file; a syntax error fails the test and names the line.
std::vector<Rule> ParseRules(const std::string& text) {
  std::vector<Rule> rules;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const int first = number;
    // A trailing backslash joins the next physical line directly, with nothing put between. At the
    // end of the file there is nothing to join and the loop stops.
    while (!line.empty() && line.back() == '\\') {
      std::string next;
      if (!std::getline(lines, next)) break;
      ++number;
      line.pop_back();
      line += next;
    }
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    Rule rule;
    rule.line = first;
    std::size_t at = start;
    while (at < line.size()) {
      Key key;
      // The name ends at the first character that is neither a capital nor an underscore, normally
      // a brace or an operator. The cast is needed because isupper is undefined for negative char
      // values.
      while (at < line.size() && (std::isupper(static_cast<unsigned char>(line[at])) || line[at] == '_')) {
        key.name += line[at++];
      }
      if (at < line.size() && line[at] == '{') {
        const auto close = line.find('}', at);
        // ASSERT macros need a function that returns void, so each fatal check here is an EXPECT
        // followed by the same condition and a return of no rules.
        EXPECT_NE(close, std::string::npos) << "line " << first;
        if (close == std::string::npos) return {};
        key.attribute = line.substr(at + 1, close - at - 1);
        at = close + 1;
      }
      // The first operator that fits is taken, so the single = has to come last. Tried earlier, it
      // would match the first half of == and leave the second = where the opening quote is
      // expected.
      for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
        if (line.compare(at, std::string(op).size(), op) == 0) {
          key.op = op;
          break;
        }
      }
      at += key.op.size();
      EXPECT_FALSE(key.name.empty() || key.op.empty()) << "line " << first << " at column " << at;
      EXPECT_TRUE(at < line.size() && line[at] == '"') << "line " << first << ": value not quoted";
      if (key.name.empty() || key.op.empty() || at >= line.size() || line[at] != '"') return {};
      const auto close = line.find('"', at + 1);
      EXPECT_NE(close, std::string::npos) << "line " << first;
      if (close == std::string::npos) return {};
      key.value = line.substr(at + 1, close - at - 1);
      at = close + 1;
      // A key in the wrong role, such as GOTO with ==, fails the test but does not end the
      // parsing, so that further errors in the file are reported in the same run.
      const bool matching = key.op == "==" || key.op == "!=";
      EXPECT_TRUE(matching ? kMatchKeys.count(key.name) == 1 : kAssignKeys.count(key.name) == 1)
          << "line " << first << ": " << key.name << key.op;
      rule.keys.push_back(key);
      // After the value comes either the end of the line or a comma. A comma with nothing behind
      // it sets the position to npos, which ends the outer loop as well.
      at = line.find_first_not_of(" \t", at);
      if (at == std::string::npos) break;
      EXPECT_EQ(line[at], ',') << "line " << first;
      at = line.find_first_not_of(" \t", at + 1);
    }
    rules.push_back(rule);
  }
  return rules;
}

// The pattern is split at | and each alternative is a shell glob that has to match the whole
// value. For "ttyUSB*|ttyACM*" and ttyACM0 the first alternative fails and the second matches.
bool Matches(const std::string& pattern, const std::string& value) {
  std::istringstream alternatives(pattern);
  for (std::string alternative; std::getline(alternatives, alternative, '|');) {
    if (::fnmatch(alternative.c_str(), value.c_str(), 0) == 0) return true;
  }
  return false;
}

// Expects a key with == or !=; for != the result of the match is turned round. KERNEL!="ttyUSB*"
// holds for ttyS0, because the match is false and so is the comparison of the operator.
bool KeyHolds(const Key& key, const std::string& value) { return Matches(key.value, value) == (key.op == "=="); }

// The keys that look at the parents must all hold at one level of the chain.
bool ParentKeysHold(const std::vector<Key>& keys, const Device& device) {
  for (const DeviceLevel& level : device.chain) {
    // Starts afresh at each level, so hits on different levels do not add up. DRIVERS=="ftdi_sio"
    // with ATTRS{idVendor}=="0403" fails for a UsbTerminal: the driver sits on the interface, the
    // vendor on the USB device above it.
    bool all = true;
    for (const Key& key : keys) {
      if (key.name == "DRIVERS") all &= KeyHolds(key, level.driver);
      if (key.name == "SUBSYSTEMS") all &= KeyHolds(key, level.subsystem);
      if (key.name == "ATTRS") {
        const auto attribute = level.attributes.find(key.attribute);
        // An attribute that this level lacks makes the key fail, with != just as with ==.
        all &= attribute != level.attributes.end() && KeyHolds(key, attribute->second);
      }
    }
    if (all) return true;
  }
  return false;
}

// Runs the rules over a device as udev does: match keys, then assignments and GOTO.
Outcome RunRules(const std::vector<Rule>& rules, const Device& device) {
  Outcome outcome;
  std::string jumpTo;
  for (const Rule& rule : rules) {
    // While a jump is pending, rules are skipped until one carries the label. The search only goes
    // forward, and a label that is not found skips all remaining rules. The rule with the label is
    // then run like any other.
    if (!jumpTo.empty()) {
      const bool label = std::any_of(rule.keys.begin(), rule.keys.end(),
                                     [&](const Key& key) { return key.name == "LABEL" && key.value == jumpTo; });
      if (!label) continue;
      jumpTo.clear();
    }
    bool holds = true;
    std::vector<Key> parentKeys;
    // First pass over the rule: the match keys alone, wherever they stand among the assignments.
    for (const Key& key : rule.keys) {
      if (key.op != "==" && key.op != "!=") continue;
      if (kParentKeys.count(key.name) != 0) {
        parentKeys.push_back(key);
      } else if (key.name == "ACTION") {
        holds &= KeyHolds(key, device.action);
      } else if (key.name == "SUBSYSTEM") {
        holds &= KeyHolds(key, device.chain.front().subsystem);
      } else if (key.name == "KERNEL") {
        holds &= KeyHolds(key, device.kernel);
      } else if (key.name == "ENV") {
        // A property that no earlier rule has set reads as empty; the lookup creates it as an
        // empty entry.
        holds &= KeyHolds(key, outcome.environment[key.attribute]);
      } else if (key.name == "TAG") {
        // Tags are compared by their exact name, without globs. The count is 1 or 0, so == asks
        // for the tag and != for its absence.
        holds &= outcome.tags.count(key.value) == (key.op == "==" ? 1u : 0u);
      }
    }
    if (!parentKeys.empty()) holds &= ParentKeysHold(parentKeys, device);
    // A rule that does not hold loses its GOTO along with its assignments, so a guard rule jumps
    // only for the devices it describes.
    if (!holds) continue;
    // Second pass: assignments in the order they are written. GROUP, MODE and LABEL change nothing
    // in the outcome.
    for (const Key& key : rule.keys) {
      if (key.name == "TAG" && key.op == "+=") outcome.tags.insert(key.value);
      if (key.name == "ENV" && (key.op == "=" || key.op == ":=")) outcome.environment[key.attribute] = key.value;
      if (key.name == "GOTO") jumpTo = key.value;
    }
  }
  return outcome;
}

// The build passes in the path of the rule file. A file that cannot be opened gives an empty text
// and thus no rules, which ParsesAndEveryJumpLands reports.
std::string RuleText() {
  std::ifstream file(STRANDIX_UDEV_RULE);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(UdevRuleTest, ParsesAndEveryJumpLands) {
  const std::vector<Rule> rules = ParseRules(RuleText());
  ASSERT_FALSE(rules.empty());
  // All labels are gathered before any GOTO is checked, since a jump names a label that stands
  // further down.
  std::set<std::string> labels;
  for (const Rule& rule : rules) {
    for (const Key& key : rule.keys) {
      if (key.name == "LABEL") {
        EXPECT_TRUE(labels.insert(key.value).second) << "LABEL twice: " << key.value;
      }
    }
  }
  for (const Rule& rule : rules) {
    for (const Key& key : rule.keys) {
      if (key.name == "GOTO") {
        EXPECT_EQ(labels.count(key.value), 1u) << "line " << rule.line << ": " << key.value;
      }
    }
  }
}

// A USB serial terminal as the kernel shows it: the terminal, the port of its driver, the USB
// interface and the USB device.
Device UsbTerminal(const std::string& kernel, const std::string& portDriver, const std::string& interfaceDriver,
                   const std::string& vendor) {
  Device device;
  device.kernel = kernel;
  device.chain = {{"tty", "", {}}};
  // An empty port driver leaves this level out, as for the cdc_acm terminals, which hang directly
  // below the USB interface.
  if (!portDriver.empty()) device.chain.push_back({"usb-serial", portDriver, {}});
  device.chain.push_back({"usb", interfaceDriver, {{"bInterfaceClass", "ff"}}});
  // The USB device itself is bound to the general usb driver; the vendor is found here and not on
  // the interface.
  device.chain.push_back({"usb", "usb", {{"idVendor", vendor}}});
  return device;
}

struct DeviceCase {
  const char* name;
  Device device;
  bool granted;  // tagged for the local seat and kept from ModemManager
};
// GoogleTest calls this to show the parameter in its output, which would otherwise be a dump of
// the bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class UdevRuleDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(UdevRuleDeviceTest, TagsTheUsbSerialAdaptersOnly) {
  // Not const, because reading the environment with operator[] may insert an entry.
  Outcome outcome = RunRules(ParseRules(RuleText()), GetParam().device);
  if (GetParam().granted) {
    // The whole set is compared, so an additional tag fails the test too.
    EXPECT_EQ(outcome.tags, std::set<std::string>{"uaccess"});
    EXPECT_EQ(outcome.environment["ID_MM_DEVICE_IGNORE"], "1");
  } else {
    EXPECT_TRUE(outcome.tags.empty());
    EXPECT_EQ(outcome.environment["ID_MM_DEVICE_IGNORE"], "");
  }
}

Device Removed(Device device) {
  device.action = "remove";
  return device;
}

// Without the terminal level the chain begins at the USB interface, which still has a driver the
// rule knows. What sets it apart from a granted adapter is its subsystem and its kernel name.
Device UsbDeviceItself() {
  Device device = UsbTerminal("1-1", "", "ftdi_sio", "0403");
  device.chain.erase(device.chain.begin());
  return device;
}

// A terminal without any USB level above it.
Device BuiltInPort() {
  Device device;
  device.kernel = "ttyS0";
  device.chain = {{"tty", "", {}}, {"platform", "serial8250", {}}};
  return device;
}

// The refused cases each stay close to a granted one: Removal differs from Ftdi in the action
// alone, and GsmModemDriver has a ttyUSB name but another driver and vendor. The last argument
// turns the case name into the test name, so it has to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Devices, UdevRuleDeviceTest,
    ::testing::Values(DeviceCase{"Ftdi", UsbTerminal("ttyUSB0", "ftdi_sio", "ftdi_sio", "0403"), true},
                      DeviceCase{"Cp210x", UsbTerminal("ttyUSB1", "cp210x", "cp210x", "10c4"), true},
                      DeviceCase{"Ch340", UsbTerminal("ttyUSB2", "ch341-uart", "ch341", "1a86"), true},
                      DeviceCase{"Pl2303", UsbTerminal("ttyUSB3", "pl2303", "pl2303", "067b"), true},
                      DeviceCase{"CdcAcm", UsbTerminal("ttyACM0", "", "cdc_acm", "2341"), true},
                      DeviceCase{"CdcAcmTwoDigits", UsbTerminal("ttyACM12", "", "cdc_acm", "2341"), true},
                      DeviceCase{"Removal", Removed(UsbTerminal("ttyUSB0", "ftdi_sio", "ftdi_sio", "0403")), false},
                      DeviceCase{"GsmModemDriver", UsbTerminal("ttyUSB4", "option1", "option", "12d1"), false},
                      DeviceCase{"UsbDeviceNotTerminal", UsbDeviceItself(), false},
                      DeviceCase{"BuiltInPort", BuiltInPort(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The doctor tells whether the rule covers an adapter by the same driver names.
TEST(UdevRuleTest, CoversTheDriversTheDoctorNames) {
  const std::vector<Rule> rules = ParseRules(RuleText());
  for (const char* driver : kUdevRuleDrivers) {
    // No port level and a vendor that no other case uses: the grant has to come from the driver of
    // the interface.
    const Outcome outcome = RunRules(rules, UsbTerminal("ttyUSB0", "", driver, "0000"));
    EXPECT_EQ(outcome.tags.count("uaccess"), 1u) << driver;
    EXPECT_TRUE(UdevRuleCoversDriver(driver)) << driver;
  }
  // Port drivers as in the cases above: ch341-uart belongs to the granted Ch340, option1 to the
  // refused modem.
  EXPECT_TRUE(UdevRuleCoversDriver("ch341-uart"));
  EXPECT_FALSE(UdevRuleCoversDriver("option1"));
  EXPECT_FALSE(UdevRuleCoversDriver(""));
}

}  // namespace
}  // namespace strandix

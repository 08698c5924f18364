// Serial ports that come and go: whether a port's device is there, what changed between two
// looks, and the watcher that notices adapters plugged into and pulled out of a fixture tree.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "device/PortWatch.h"
#include "fixture_system.h"
#include "serial_pty.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FixtureSystem;
using testing::UsbAdapter;

// The ports directory of a test: an empty folder in its fixture tree.
class PortsFolder {
 public:
  // path_ is declared before variable_ because the variable is set from it. Set up this way,
  // entries in the user's own ports directory cannot reach the test.
  explicit PortsFolder(const FixtureSystem& system)
      : path_(system.Path("/ports")), variable_{"STRANDIX_PORTS_DIR", path_} {
    fs::create_directories(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  testing::ScopedEnvironment variable_;
};

// Each case builds its own tree. The plain function pointer takes lambdas without captures, so a
// case gets at nothing but the system passed in.
struct StateCase {
  const char* name;
  void (*make)(const FixtureSystem&);
  DeviceState expected;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class PortDeviceStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(PortDeviceStateTest, ReadsTheNodeAndSysfsWithoutOpening) {
  FixtureSystem system;
  GetParam().make(system);
  EXPECT_EQ(PortDeviceState(SystemRoot{system.Root()}, "/dev/ttyUSB0"), GetParam().expected);
}

// The cases go from no node to a node with nothing behind it. A regular file counts as absent, and
// a real node that sysfs does not list counts as present; only a sysfs entry without hardware
// turns it into NoDevice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortDeviceStateTest,
    ::testing::Values(
        StateCase{"NoNode", [](const FixtureSystem&) {}, DeviceState::Absent},
        StateCase{"RegularFile", [](const FixtureSystem& s) { s.Write("/dev/ttyUSB0", ""); }, DeviceState::Absent},
        StateCase{"PluggedInAdapter", [](const FixtureSystem& s) { s.Plug(UsbAdapter{}); }, DeviceState::Present},
        // A pseudo-terminal has no sysfs entry of its own.
        StateCase{"NodeSysfsDoesNotList", [](const FixtureSystem& s) { s.MakeNode("/dev/ttyUSB0", 188, 0); },
                  DeviceState::Present},
        StateCase{"SlotWithoutDevice",
                  [](const FixtureSystem& s) {
                    s.MakeNode("/dev/ttyUSB0", 188, 0);
                    // The entry exists but has no device link.
                    fs::create_directories(s.Path("/sys/class/tty/ttyUSB0"));
                  },
                  DeviceState::NoDevice},
        StateCase{"SlotWithoutUart",
                  [](const FixtureSystem& s) {
                    s.MakeNode("/dev/ttyUSB0", 188, 0);
                    // Also creates the folder that the device link below points to. The link being
                    // there, this case needs another sign of an empty slot than the one before.
                    s.Write("/sys/devices/platform/serial8250/tty/ttyUSB0/uartclk", "0\n");
                    fs::create_directories(s.Path("/sys/class/tty/ttyUSB0"));
                    fs::create_symlink("../../../devices/platform/serial8250/tty/ttyUSB0",
                                       s.Path("/sys/class/tty/ttyUSB0/device"));
                    s.Write("/sys/class/tty/ttyUSB0/type", "0\n");
                  },
                  DeviceState::NoDevice}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortDeviceStateTest, ANodeThisUserMayNotOpenIsNotPresent) {
  FixtureSystem system;
  system.Plug(UsbAdapter{});
  const std::string node = system.Path("/dev/ttyUSB0");
  // chmod and chown follow links, so on a linked node they would change a file outside the
  // fixture.
  if (fs::is_symlink(node)) GTEST_SKIP() << "no device node of our own to take away";
  ASSERT_EQ(::chmod(system.Root().c_str(), 0755), 0);  // others may look into the tree
  ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
  ASSERT_EQ(::chown(node.c_str(), 0, 0), 0);
  // As a user who is neither owner nor in its group (root may open anything).
  const pid_t child = ::fork();
  // The rights are dropped in a child, since a process that has given up root cannot take it back
  // and the rest of the tests still need it.
  if (child == 0) {
    // The group goes first: once the user id is changed, the process may no longer change its
    // group. Exit code 2 means that dropping failed, 1 a wrong state and 0 the expected one.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(PortDeviceState(SystemRoot{system.Root()}, "/dev/ttyUSB0") == DeviceState::NoAccess ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal fails the test too, and the raw status is printed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The root does not exist and the address is one reserved for documentation, so the answer must
// come from the text alone, without a connection. An empty name is absent.
TEST(PortDeviceStateTest, ANetworkServerIsAlwaysThere) {
  EXPECT_EQ(PortDeviceState(SystemRoot{"/nonexistent"}, "rfc2217://192.0.2.1:4001"), DeviceState::Present);
  EXPECT_EQ(PortDeviceState(SystemRoot{}, ""), DeviceState::Absent);
}

TEST(FindPresentPortsTest, ListsThePortsOfThePluggedInAdaptersAndTheEntries) {
  FixtureSystem system;
  PortsFolder ports(system);
  system.Plug(UsbAdapter{});
  // The second adapter differs in each field that is set here, so details mixed up between the two
  // would show. As ttyACM1 it gets port 65 + 1 = 66.
  UsbAdapter modem;
  modem.tty = "ttyACM1";
  modem.major = 166;
  modem.minor = 1;
  modem.manufacturer = "Arduino";
  modem.product = "Uno";
  modem.serial = "75830";
  modem.driver = "cdc_acm";
  system.Plug(modem);
  // Port 140 lies above the default ranges, so it can be found only through this entry. The same
  // adapter is then listed twice, as 33 and as 140.
  fs::create_symlink(UsbAdapter{}.ById(), fs::path(ports.Path()) / "COM140");
  fs::create_symlink("/dev/ttyUSB7", fs::path(ports.Path()) / "COM141");  // not plugged in

  const PortMap found = FindPresentPorts(SystemRoot{system.Root()});
  // Ports 33, 66 and 140; the entry for COM141 leads to a missing device and is left out.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.at(33).device, "/dev/ttyUSB0");
  EXPECT_EQ(found.at(33).stableName, UsbAdapter{}.ById());
  EXPECT_EQ(found.at(33).info.Description(), UsbAdapter{}.Description());
  EXPECT_EQ(found.at(66).device, "/dev/ttyACM1");
  // Mapped through the stable name, the port follows its adapter to whichever terminal it gets.
  EXPECT_EQ(found.at(140).device, "/dev/ttyUSB0");
}

// Builds a description by hand for the comparison tests. The vendor and product ids are the same
// each time, so adapters differ only in device, serial number and link.
PortDescription Adapter(const std::string& device, const std::string& serial, const std::string& byId = {}) {
  PortDescription description;
  description.device = device;
  description.stableName = byId;
  description.info.vendorId = "0403";
  description.info.productId = "6001";
  description.info.serial = serial;
  return description;
}

// Two looks at the ports and the changes expected between them, as pairs of kind and port number.
struct CompareCase {
  const char* name;
  PortMap before;
  PortMap after;
  std::vector<std::pair<PortChange::Kind, int>> expected;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class ComparePortsTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(ComparePortsTest, ListsWhatCameAndWentInPortOrder) {
  // Only kind and port are kept, which lets the whole list, order included, be compared at once.
  std::vector<std::pair<PortChange::Kind, int>> changes;
  for (const PortChange& change : ComparePorts(GetParam().before, GetParam().after)) {
    changes.emplace_back(change.kind, change.port);
  }
  EXPECT_EQ(changes, GetParam().expected);
}

constexpr auto kAdded = PortChange::Kind::Added;
constexpr auto kRemoved = PortChange::Kind::Removed;

// A new serial number on the same device is another adapter: port 33 is removed first and then
// added. In SeveralAtOnce the changes follow the port number, whatever their kind: 2 removed, 33
// added, 65 added, with 40 unchanged and so not listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparePortsTest,
    ::testing::Values(
        CompareCase{"Nothing", {{33, Adapter("/dev/ttyUSB0", "A")}}, {{33, Adapter("/dev/ttyUSB0", "A")}}, {}},
        CompareCase{"PluggedIn", {{1, Adapter("/dev/ttyS0", "")}}, {{1, Adapter("/dev/ttyS0", "")}, {33, Adapter("/dev/ttyUSB0", "A")}},
                    {{kAdded, 33}}},
        CompareCase{"PulledOut", {{33, Adapter("/dev/ttyUSB0", "A")}, {34, Adapter("/dev/ttyUSB1", "B")}},
                    {{34, Adapter("/dev/ttyUSB1", "B")}}, {{kRemoved, 33}}},
        CompareCase{"AnotherAdapterOnTheSamePort", {{33, Adapter("/dev/ttyUSB0", "A")}},
                    {{33, Adapter("/dev/ttyUSB0", "B")}}, {{kRemoved, 33}, {kAdded, 33}}},
        // udev makes the link a moment after the node: the same adapter all the same.
        CompareCase{"StableLinkArrivesLater", {{33, Adapter("/dev/ttyUSB0", "A")}},
                    {{33, Adapter("/dev/ttyUSB0", "A", "/dev/serial/by-id/usb-A")}}, {}},
        CompareCase{"SeveralAtOnce", {{2, Adapter("/dev/ttyS1", "")}, {40, Adapter("/dev/ttyUSB7", "C")}},
                    {{33, Adapter("/dev/ttyUSB0", "A")}, {40, Adapter("/dev/ttyUSB7", "C")}, {65, Adapter("/dev/ttyACM0", "D")}},
                    {{kRemoved, 2}, {kAdded, 33}, {kAdded, 65}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty parts drop out together with their separators. The last case has vendor and product ids
// but no names or serial number, and the ids alone do not count as a name: the device stands in.
TEST(AdapterSummaryTest, NamesTheAdapterOrElseItsDevice) {
  PortDescription description = Adapter("/dev/ttyUSB0", "A1B2C3");
  description.info.manufacturer = "FTDI";
  description.info.product = "FT232R USB UART";
  EXPECT_EQ(AdapterSummary(description), "FTDI FT232R USB UART, serial A1B2C3");
  description.info.manufacturer.clear();
  description.info.serial.clear();
  EXPECT_EQ(AdapterSummary(description), "FT232R USB UART");
  EXPECT_EQ(AdapterSummary(Adapter("/dev/ttyS0", "")), "/dev/ttyS0");
}

// Waits for the next changes the watcher reports, at most the time a user may wait for them.
std::vector<PortChange> NextChanges(PortWatcher& watcher) {
  // One deadline for the whole call, so waits that end without changes do not add up to more than
  // two seconds.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  std::vector<PortChange> changes;
  while (changes.empty() && std::chrono::steady_clock::now() < deadline) {
    // Rounded up, because cutting off the fraction would turn a rest below one millisecond into a
    // wait of zero and the loop would spin.
    changes = watcher.WaitForChanges(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  }
  return changes;
}

TEST(PortWatcherTest, NoticesAnAdapterPluggedInAndPulledOut) {
  FixtureSystem system;
  PortsFolder ports(system);
  // The watcher's first look happens here, before the adapter is plugged in. What is present at
  // that time is the starting state and is not reported as a change.
  PortWatcher watcher(SystemRoot{system.Root()});
  EXPECT_TRUE(watcher.Ports().empty());

  system.Plug(UsbAdapter{});
  std::vector<PortChange> changes = NextChanges(watcher);
  // The node, its sysfs entry and its stable link appear one after another, yet must arrive as a
  // single change with the link already in it.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, PortChange::Kind::Added);
  EXPECT_EQ(changes[0].port, 33);
  EXPECT_EQ(changes[0].description.device, "/dev/ttyUSB0");
  EXPECT_EQ(changes[0].description.stableName, UsbAdapter{}.ById());
  EXPECT_EQ(AdapterSummary(changes[0].description), "FTDI FT232R USB UART, serial A1B2C3");
  EXPECT_EQ(watcher.Ports().count(33), 1u);

  // The removal must be reported for the port, and the watcher's own map must be empty again
  // afterwards.
  system.Unplug(UsbAdapter{});
  changes = NextChanges(watcher);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, PortChange::Kind::Removed);
  EXPECT_EQ(changes[0].port, 33);
  EXPECT_TRUE(watcher.Ports().empty());
}

TEST(PortWatcherTest, NoticesAnEntryOfThePortsDirectory) {
  FixtureSystem system;
  PortsFolder ports(system);
  // Plugged in before the watcher exists, so port 33 belongs to the starting state and the new
  // entry is the only change.
  system.Plug(UsbAdapter{});
  PortWatcher watcher(SystemRoot{system.Root()});
  fs::create_symlink(UsbAdapter{}.ById(), fs::path(ports.Path()) / "COM140");
  const std::vector<PortChange> changes = NextChanges(watcher);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].port, 140);
  EXPECT_EQ(changes[0].kind, PortChange::Kind::Added);
}

// The first adapter of a machine also makes /dev/serial and /dev/serial/by-id.
TEST(PortWatcherTest, WatchesTheStableLinksOnceTheirFolderAppears) {
  FixtureSystem system;
  PortsFolder ports(system);
  // The entry comes first and leads nowhere at the start, so the watcher has to notice when its
  // target appears.
  fs::create_symlink(UsbAdapter{}.ById(), fs::path(ports.Path()) / "COM140");
  PortWatcher watcher(SystemRoot{system.Root()});
  system.Plug(UsbAdapter{});
  std::vector<PortChange> changes = NextChanges(watcher);
  // Plugging in one adapter adds port 33 by default and 140 through the entry, in port order.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].port, 140);
  // Only the link goes: the port named through it goes with it.
  fs::remove(system.Path(UsbAdapter{}.ById()));
  changes = NextChanges(watcher);
  // The node itself stays, so port 33 must not be reported.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].port, 140);
  EXPECT_EQ(changes[0].kind, PortChange::Kind::Removed);
}

TEST(PortWatcherTest, AWakeEndsTheWait) {
  FixtureSystem system;
  PortsFolder ports(system);
  PortWatcher watcher(SystemRoot{system.Root()});
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  // Written before the wait starts: a wake that comes early stays readable in the pipe and is not
  // lost.
  ASSERT_EQ(::write(wake[1], "x", 1), 1);
  const auto before = std::chrono::steady_clock::now();
  // With an hour as the limit, a return within a minute can come only from the wake. It brings no
  // changes, because nothing was plugged in.
  EXPECT_TRUE(watcher.WaitForChanges(std::chrono::hours(1), wake[0]).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1min);
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST(PortWatchThreadTest, ReportsOnItsThreadUntilItGoes) {
  FixtureSystem system;
  PortsFolder ports(system);
  // Shared with the callbacks, which run on the other thread. These variables are declared outside
  // the inner block so that they outlive the thread using them.
  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false;
  std::vector<PortChange> reported;
  {
    PortWatchThread thread(
        SystemRoot{system.Root()},
        [&](const std::vector<PortChange>& changes) {
          std::lock_guard lock(mutex);
          reported.insert(reported.end(), changes.begin(), changes.end());
          changed.notify_all();
        },
        [&] {
          std::lock_guard lock(mutex);
          ready = true;
          changed.notify_all();
        });
    // Declared after the thread, so it is destroyed and unlocked first, also when an ASSERT leaves
    // the test early. A callback still under way can then take the mutex while the thread is being
    // ended.
    std::unique_lock lock(mutex);
    // Plugging in before the watcher is ready would make the adapter part of the starting state,
    // and no report would come.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return ready; }));
    // Released so that a callback can run while the adapter is being plugged in.
    lock.unlock();
    system.Plug(UsbAdapter{});
    lock.lock();
    // The condition is checked before waiting, so a report that arrived before the lock was taken
    // again is not missed.
    ASSERT_TRUE(changed.wait_for(lock, 2s, [&] { return !reported.empty(); }));
    EXPECT_EQ(reported[0].port, 33);
  }
  // Gone: nothing more is reported.
  system.Unplug(UsbAdapter{});
  std::lock_guard lock(mutex);
  // Still only the report of the plugging in: the removal came after the thread had ended.
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace strandix

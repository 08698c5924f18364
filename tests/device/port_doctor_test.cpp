// The port doctor and the system facts it reads, against a fixture tree of /dev, /sys and /proc.

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/PortDoctor.h"
#include "device/SystemInfo.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

// The path as the tested code sees it, without the fixture's root. Tests put the root before it
// through Path() to make the link, and compare results with the bare form.
constexpr const char* kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";

// A machine with one FTDI adapter on ttyUSB0.
class SystemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs that go on at the same time in separate trees. A
    // parameterised test has a slash in its name, so its root lies one folder deeper; Write makes
    // the missing parents.
    root_ = fs::temp_directory_path() / ("strandix-system-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers under the same name would make the create_symlink calls below throw, as they do
    // not replace an existing link.
    fs::remove_all(root_);
    Write("/dev/ttyUSB0", "");
    fs::create_directories(Path("/dev/serial/by-id"));
    // The target is relative: two folders up from /dev/serial/by-id is the fixture's own /dev. An
    // absolute target would lead out of the tree to the machine's real devices.
    fs::create_symlink("../../ttyUSB0", Path(kById));
    const std::string usb = "/sys/devices/pci0000:00/usb1/1-1";
    Write(usb + "/idVendor", "0403\n");
    Write(usb + "/idProduct", "6001\n");
    Write(usb + "/manufacturer", "FTDI\n");
    Write(usb + "/product", "FT232R USB UART\n");
    Write(usb + "/serial", "A1B2C3\n");
    // The terminal's folder lies two levels below the one with idVendor and serial, as for a real
    // adapter: 1-1 is the device, 1-1:1.0 its interface. Reading the adapter's identity from the
    // terminal means climbing up.
    const std::string port = usb + "/1-1:1.0/ttyUSB0";
    Write(port + "/latency_timer", "16\n");
    fs::create_directories(Path("/sys/bus/usb-serial/drivers/ftdi_sio"));
    // Six steps up from the port's folder (ttyUSB0, 1-1:1.0, 1-1, usb1, pci0000:00, devices) reach
    // the fixture's /sys. The last part of the target is the driver's name.
    fs::create_symlink("../../../../../../bus/usb-serial/drivers/ftdi_sio", Path(port + "/driver"));
    fs::create_directories(Path("/sys/class/tty/ttyUSB0"));
    // Three steps up from /sys/class/tty/ttyUSB0 is /sys. This link is the way from a terminal's
    // name to its place in the device tree.
    fs::create_symlink("../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", Path("/sys/class/tty/ttyUSB0/device"));
    fs::create_directories(Path("/proc"));
    // An empty lock table: nobody holds a lock until a test writes a line of its own.
    Write("/proc/locks", "");
  }
  void TearDown() override {
    // Zero means that no child was started, and kill with 0 would signal the test's own process
    // group. The child sits in pause(), so it has to be killed, and waitpid then reaps it.
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    fs::remove_all(root_);
  }

  // Joined as strings, because the / operator of fs::path drops the left side when the right side
  // is absolute, and the result would be the machine's real path.
  std::string Path(const std::string& absolute) const { return root_.string() + absolute; }
  void Write(const std::string& absolute, const std::string& content) const {
    fs::create_directories(fs::path(Path(absolute)).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the next step reads it. An existing file is replaced, which is how tests change what
    // SetUp wrote.
    std::ofstream(Path(absolute)) << content;
  }
  void Process(int pid, const std::string& name) const { Write("/proc/" + std::to_string(pid) + "/comm", name + "\n"); }

  // A child process that opens the fixture's device and waits to be killed; it shows in the
  // fixture's /proc as itself.
  pid_t HoldDeviceInChild() {
    // Built before the fork, so that the child has only system calls to make.
    const std::string device = Path("/dev/ttyUSB0");
    int ready[2];
    // The child writes one byte to this pipe after its open call; the parent waits for that byte.
    EXPECT_EQ(::pipe(ready), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::open(device.c_str(), O_RDONLY);
      char done = 1;
      (void)::write(ready[1], &done, 1);
      ::pause();
      ::_exit(0);
    }
    char done = 0;
    // Blocks until the child has made its open call. Without this the doctor could look before the
    // device is held, and the test would fail now and then.
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The link leads to the real /proc entry of the child, so its open files and name are what the
    // kernel reports. The absolute target leaves the fixture on purpose.
    fs::create_symlink("/proc/" + std::to_string(child_), Path("/proc/" + std::to_string(child_)));
    return child_;
  }

  // Runs the whole diagnosis against the fixture and returns its findings as the text a user
  // reads. The port's name is fixed at COM33, while the device may be its node, its stable link or
  // a missing one.
  std::vector<std::string> Lines(const Credentials& who, const std::string& device = "/dev/ttyUSB0") const {
    std::vector<std::string> lines;
    for (const Finding& finding : DiagnosePort(SystemRoot{root_.string()}, who, "COM33", device)) {
      lines.push_back(FormatFinding(finding));
    }
    return lines;
  }
  // Compares whole lines, so the padding after the level counts too: "OK" takes three spaces and
  // "FAIL" one, which puts the messages in the same column.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // One text of the lines, to show the full report when a check fails and to search it for words
  // that must not appear.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  // For tests in which access is not the subject. The fields are user id, name, groups of the
  // login and groups of the account.
  static Credentials Root() { return Credentials{0, "root", {0}, {0}}; }

  fs::path root_;
  // Set by HoldDeviceInChild and read by TearDown; 0 while there is no child.
  pid_t child_ = 0;
};

// The lookups go both ways: StableNameOf from the node to its link, ResolveDevice from the link to
// its node. The adapter's details must come out the same through either name.
TEST_F(SystemFixture, ReadsTheUsbAdapterAndItsStableName) {
  const SystemRoot root{root_.string()};
  const SerialDeviceInfo info = ReadSerialDeviceInfo(root, "/dev/ttyUSB0");
  // Put together from the separate sysfs files, whose trailing newlines must be gone, and from the
  // target of the driver link.
  EXPECT_EQ(info.Description(), "0403:6001 FTDI FT232R USB UART, serial A1B2C3, driver ftdi_sio");
  EXPECT_EQ(info.latencyTimerMs, 16);
  EXPECT_EQ(StableNameOf(root, "/dev/ttyUSB0"), kById);
  EXPECT_EQ(ResolveDevice(root, kById), "/dev/ttyUSB0");
  EXPECT_EQ(ReadSerialDeviceInfo(root, kById).vendorId, "0403");
  // The fixture has no entry for ttyS0, and the lookup answers with an empty, non-USB result
  // instead of failing.
  EXPECT_FALSE(ReadSerialDeviceInfo(root, "/dev/ttyS0").IsUsb());
}

// Given the stable link, the description still has the real node as its device and keeps the link
// apart as the stable name.
TEST_F(SystemFixture, DescribesAPortForTheListing) {
  const PortDescription description = DescribePortDevice(SystemRoot{root_.string()}, kById);
  EXPECT_EQ(description.device, "/dev/ttyUSB0");
  EXPECT_EQ(description.stableName, kById);
  EXPECT_EQ(description.info.serial, "A1B2C3");
}

// The OK lines and the FAIL line for the terminal check stand in the same report, so one failed
// check does not suppress the other findings.
TEST_F(SystemFixture, DescribesAWellSetUpAdapter) {
  const std::vector<std::string> lines = Lines(Root());
  EXPECT_TRUE(Has(lines, std::string("OK   COM33 is /dev/ttyUSB0, also known as ") + kById)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "OK   you may read and write /dev/ttyUSB0")) << Joined(lines);
  // Holds because the fixture's /proc has no processes and an empty lock table, whatever runs on
  // the real machine.
  EXPECT_TRUE(Has(lines, "OK   no other process holds /dev/ttyUSB0")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "OK   no ModemManager or brltty in the way")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "OK   USB adapter 0403:6001 FTDI FT232R USB UART, serial A1B2C3, driver ftdi_sio"))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "OK   FTDI latency timer 16 ms")) << Joined(lines);
  // A plain file stands for the node here: not a terminal.
  EXPECT_TRUE(Has(lines, "FAIL /dev/ttyUSB0 is not a terminal device, so no serial port")) << Joined(lines);
}

// When the user names the link, the first line leads with it and gives the node in brackets,
// instead of adding "also known as".
TEST_F(SystemFixture, ThroughItsStableName) {
  const std::vector<std::string> lines = Lines(Root(), kById);
  EXPECT_TRUE(Has(lines, std::string("OK   COM33 is ") + kById + " (/dev/ttyUSB0)")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "OK   FTDI latency timer 16 ms")) << Joined(lines);
}

TEST_F(SystemFixture, AMissingDevice) {
  const std::vector<std::string> lines = Lines(Root(), "/dev/ttyUSB1");
  EXPECT_TRUE(Has(lines, "FAIL /dev/ttyUSB1 does not exist: is the adapter plugged in? (strandix-cli ports lists "
                         "the ports)"))
      << Joined(lines);
}

// One combination of file mode and group membership with the advice expected for it. An empty
// advice means that access must be granted.
struct AccessCase {
  const char* name;
  unsigned mode;
  // The groups the running login carries; these decide access.
  std::vector<gid_t> loginGroups;
  // The groups the account has now. They can be ahead of the login's groups, since a change takes
  // effect only at the next login.
  std::vector<gid_t> accountGroups;
  std::string advice;  // %g stands for the group's name
};
// Without this GoogleTest would print the raw bytes of the struct in its reports.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class DoctorAccessTest : public SystemFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(DoctorAccessTest, SaysWhyAndWhatToDo) {
  constexpr gid_t kGroup = 20;
  const AccessCase& c = GetParam();
  const std::string node = Path("/dev/ttyUSB0");
  ASSERT_EQ(::chmod(node.c_str(), c.mode), 0);
  // Giving a file to another owner needs privileges, so the test is skipped without them. With
  // root as owner, user 1000 is judged by the group and other bits alone.
  if (::chown(node.c_str(), 0, kGroup) != 0) GTEST_SKIP() << "cannot give the node to group 20";
  // The name of group 20 differs between systems and may be missing, in which case the number
  // itself is expected.
  const struct group* entry = ::getgrgid(kGroup);
  const std::string group = entry != nullptr ? entry->gr_name : "20";
  std::string advice = c.advice;
  // Replaces one %g at a time until none is left. With a group named dialout, "usermod -aG %g
  // tech" becomes "usermod -aG dialout tech".
  for (auto at = advice.find("%g"); at != std::string::npos; at = advice.find("%g")) advice.replace(at, 2, group);

  const std::vector<std::string> lines = Lines(Credentials{1000, "tech", c.loginGroups, c.accountGroups});
  if (advice.empty()) {
    EXPECT_TRUE(Has(lines, "OK   you may read and write /dev/ttyUSB0")) << Joined(lines);
    return;
  }
  char mode[8];
  // Four octal digits with a leading zero, as the finding writes them: mode 0600 gives "0600".
  std::snprintf(mode, sizeof mode, "%04o", c.mode);
  EXPECT_TRUE(Has(lines, "FAIL you may not read and write /dev/ttyUSB0 (owner root, group " + group + ", mode " +
                             mode + ")"))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "FAIL " + advice)) << Joined(lines);
}

// Mode 0660 lets group 20 in, so the outcome turns on which list has 20: both, neither, or only
// the account's. With 0600 even a member is refused, and joining the group would not help.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorAccessTest,
    ::testing::Values(
        AccessCase{"InTheGroup", 0660, {1000, 20}, {1000, 20}, ""},
        AccessCase{"NotInTheGroup", 0660, {1000}, {1000},
                   "you are not in group %g: sudo usermod -aG %g tech, then log out and in again (a new login is "
                   "needed)"},
        AccessCase{"AddedSinceLogin", 0660, {1000}, {1000, 20},
                   "you are in group %g, but this login is older than that: log out and in again (a new login is "
                   "needed)"},
        AccessCase{"GroupMayNotEither", 0600, {1000, 20}, {1000, 20},
                   "group %g may not read and write it either: a udev rule must give access (on desktops often "
                   "\"uaccess\" or group plugdev)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where access fails for a USB serial adapter, the doctor tells whether the udev rule that gives
// it to the user at the local seat is there, and what to do.
struct RuleCase {
  const char* name;
  const char* installedIn;  // nullptr: not installed
  bool switchedOff;         // by a link to /dev/null in /etc/udev/rules.d
  // The driver link of the fixture is made to end in this name.
  const char* driver;
  std::string finding;      // "" for none about the rule
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class DoctorUdevRuleTest : public SystemFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(DoctorUdevRuleTest, SaysWhetherTheRuleIsThere) {
  const RuleCase& c = GetParam();
  const std::string node = Path("/dev/ttyUSB0");
  // User 1000 is neither the owner nor in group 20, and 0660 gives others nothing. Access
  // therefore fails, which is the condition for a finding about the rule.
  ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
  if (::chown(node.c_str(), 0, 20) != 0) GTEST_SKIP() << "cannot give the node to group 20";
  const std::string driverLink = Path("/sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/driver");
  // SetUp has already made this link for ftdi_sio, and create_symlink throws if the name is taken.
  fs::remove(driverLink);
  // Only the folder of ftdi_sio exists in the fixture. For the other drivers the link dangles, so
  // the name has to come from the link's target text.
  fs::create_symlink(std::string("../../../../../../bus/usb-serial/drivers/") + c.driver, driverLink);
  // The content is a mere placeholder: what the findings depend on is where the file lies and
  // which driver the adapter has.
  if (c.installedIn != nullptr) Write(std::string(c.installedIn) + "/60-strandix-serial.rules", "# rule\n");
  if (c.switchedOff) {
    // udev lets a file in /etc/udev/rules.d replace one of the same name under /usr/lib, and a
    // link to /dev/null there disables the rule.
    fs::create_directories(Path("/etc/udev/rules.d"));
    fs::create_symlink("/dev/null", Path("/etc/udev/rules.d/60-strandix-serial.rules"));
  }

  const std::vector<std::string> lines = Lines(Credentials{1000, "tech", {1000}, {1000}});
  std::vector<std::string> aboutRule;
  for (const std::string& line : lines) {
    if (line.find("60-strandix-serial.rules") != std::string::npos) aboutRule.push_back(line);
  }
  // Compares the whole filtered list, so a second finding about the rule fails the test as well as
  // a missing one.
  EXPECT_EQ(aboutRule, c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding})
      << Joined(lines);
}

// In SwitchedOff the rule is installed and masked at once; the finding must name the file in /etc,
// the one to remove. The option1 case has the rule installed too, but its driver is not covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorUdevRuleTest,
    ::testing::Values(
        RuleCase{"NotInstalled", nullptr, false, "ftdi_sio",
                 "WARN the udev rule 60-strandix-serial.rules is not installed; with it the user at this computer's "
                 "own screen and keyboard (the local seat) may open USB serial adapters without a group change or a "
                 "new login. It comes with the strandix-cli package (README: \"Access without a new login\")"},
        RuleCase{"Installed", "/usr/lib/udev/rules.d", false, "ch341-uart",
                 "WARN the udev rule /usr/lib/udev/rules.d/60-strandix-serial.rules gives USB serial adapters to the "
                 "user at this computer's own screen and keyboard (the local seat), not to remote logins such as "
                 "SSH; at the seat, plug the adapter in again (or: sudo udevadm control --reload-rules && sudo "
                 "udevadm trigger --subsystem-match=tty)"},
        RuleCase{"InstalledFromABuildTree", "/usr/local/lib/udev/rules.d", false, "cp210x",
                 "WARN the udev rule /usr/local/lib/udev/rules.d/60-strandix-serial.rules gives USB serial adapters "
                 "to the user at this computer's own screen and keyboard (the local seat), not to remote logins "
                 "such as SSH; at the seat, plug the adapter in again (or: sudo udevadm control --reload-rules && "
                 "sudo udevadm trigger --subsystem-match=tty)"},
        RuleCase{"SwitchedOff", "/usr/lib/udev/rules.d", true, "ftdi_sio",
                 "WARN the udev rule /etc/udev/rules.d/60-strandix-serial.rules switches the rule "
                 "60-strandix-serial.rules off: remove it to let the user at the local seat open USB serial "
                 "adapters"},
        RuleCase{"AdapterTheRuleDoesNotCover", "/usr/lib/udev/rules.d", false, "option1",
                 "WARN the udev rule 60-strandix-serial.rules does not cover this adapter (driver option1): use the "
                 "group above"}),
    [](const auto& info) { return std::string(info.param.name); });

// The access list udev's "uaccess" gives the user at the local seat counts as access.
TEST_F(SystemFixture, AnAccessListForTheUserAtTheSeatCounts) {
  const std::string node = Path("/dev/ttyUSB0");
  // The mode is set before the access list, because a chmod on a file with a list changes the
  // list's mask.
  ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
  if (::chown(node.c_str(), 0, 20) != 0) GTEST_SKIP() << "cannot give the node to group 20";
  // user::rw-, user:1000:rw-, group::rw-, mask::rw-, other::---
  const unsigned char list[] = {2, 0, 0, 0,                        //
                                0x01, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  //
                                0x02, 0, 6, 0, 0xe8, 0x03, 0, 0,  //
                                0x04, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  //
                                0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  //
                                0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  if (::setxattr(node.c_str(), "system.posix_acl_access", list, sizeof list, 0) != 0) {
    GTEST_SKIP() << "no access lists on this file system";
  }
  // Neither the owner nor the group bits help this user, so the OK can come only from the list.
  const std::vector<std::string> lines = Lines(Credentials{1000, "tech", {1000}, {1000}});
  EXPECT_TRUE(Has(lines, "OK   you may read and write /dev/ttyUSB0 (its access list lets you)")) << Joined(lines);
  // With access granted there is nothing to advise about the rule, even though it is not installed
  // here.
  EXPECT_EQ(Joined(lines).find("60-strandix-serial.rules"), std::string::npos) << Joined(lines);
  // Another user gets nothing from it.
  EXPECT_TRUE(Has(Lines(Credentials{1001, "other", {1001}, {1001}}),
                  "FAIL you may not read and write /dev/ttyUSB0 (owner root, group " +
                      std::string(::getgrgid(20) ? ::getgrgid(20)->gr_name : "20") + ", mode 0660)"));
}

// The same running ModemManager that earns a warning without the rule file is reported as OK once
// the file is there and the driver is a covered one.
TEST_F(SystemFixture, ModemManagerLeavesAnAdapterTheRuleCoversAlone) {
  Process(700, "ModemManager");
  Write("/usr/lib/udev/rules.d/60-strandix-serial.rules", "# rule\n");
  const std::vector<std::string> lines = Lines(Root());
  EXPECT_TRUE(Has(lines, "OK   ModemManager runs (process 700) but leaves this adapter alone, as the udev rule "
                         "/usr/lib/udev/rules.d/60-strandix-serial.rules tells it"))
      << Joined(lines);
}

TEST_F(SystemFixture, NamesAnotherProcessThatHasItOpen) {
  const pid_t holder = HoldDeviceInChild();
  char name[64] = "";
  // A forked child keeps its parent's process name, which depends on how the test program is
  // called, so it is read from the real /proc and not written out here.
  std::ifstream("/proc/" + std::to_string(holder) + "/comm").getline(name, sizeof name);
  const std::vector<std::string> lines = Lines(Root());
  EXPECT_TRUE(Has(lines, "FAIL /dev/ttyUSB0 is held by process " + std::to_string(holder) + " (" + name +
                             "), open: close that program first"))
      << Joined(lines);
}

TEST_F(SystemFixture, NamesTheHolderOfALock) {
  struct stat node {};
  // The lock table identifies a file by device and inode number, not by path, so the line needs
  // the real numbers of the fixture's file.
  ASSERT_EQ(::stat(Path("/dev/ttyUSB0").c_str(), &node), 0);
  char line[160];
  // The layout of /proc/locks: the process id, then major and minor number in hexadecimal and the
  // inode in decimal.
  std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE 800 %02x:%02x:%lu 0 EOF\n", major(node.st_dev),
                minor(node.st_dev), static_cast<unsigned long>(node.st_ino));
  Write("/proc/locks", line);
  Process(800, "minicom");
  Process(801, "picocom");
  // A lock file holds the process id as text, padded to ten characters. Process 801 exists in the
  // fixture, so it counts as a holder.
  Write("/run/lock/LCK..ttyUSB0", "       801\n");
  // Belongs to another port, although its process exists.
  Write("/run/lock/LCK..ttyUSB1", "       800\n");
  Write("/var/lock/LCK..ttyUSB0", "       999\n");  // stale: no such process
  const std::vector<std::string> lines = Lines(Root());
  EXPECT_TRUE(Has(lines, "FAIL /dev/ttyUSB0 is held by process 800 (minicom), lock: close that program first"))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "FAIL /dev/ttyUSB0 is held by process 801 (picocom), lock file /run/lock/LCK..ttyUSB0: "
                         "close that program first"))
      << Joined(lines);
  EXPECT_EQ(Joined(lines).find("999"), std::string::npos) << Joined(lines);
}

TEST_F(SystemFixture, WarnsOfModemManagerAndBrltty) {
  Process(700, "ModemManager");
  Process(701, "brltty");
  const std::vector<std::string> lines = Lines(Root());
  // The ids in the suggested rule are those of the fixture's adapter, so the user can copy the
  // line as it stands.
  EXPECT_TRUE(Has(lines, "WARN ModemManager runs (process 700) and probes new USB serial ports for 10 to 20 s after "
                         "they appear; wait, or add the udev rule ATTRS{idVendor}==\"0403\", "
                         "ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "WARN brltty runs (process 701) and grabs USB serial adapters such as CH340 and CP210x; "
                         "without a braille display: sudo apt remove brltty"))
      << Joined(lines);
  // Warnings alone do not make the diagnosis a failure.
  EXPECT_FALSE(AnyFailed({{FindingLevel::Warn, "x"}, {FindingLevel::Ok, "y"}}));
}

}  // namespace
}  // namespace strandix

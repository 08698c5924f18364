// The setup-file document: New, Open and Save with their busy rules, and the job launchers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/ScriptedJobRig.h"
#include "file_system_user.h"
#include "script/ScriptWriter.h"
#include "document/SetupDocument.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using testing::RecordingHost;
using testing::ScriptedJobRig;

// The rig supplies the configuration, the link, the scripted logger with its port and the
// recording host; the fixture adds a document on top of them and a folder for files. The
// constructor already runs one New, so every test starts with 255 probes counted.
class DocumentTest : public ::testing::Test, protected ScriptedJobRig {
 protected:
  DocumentTest() {
    // Has to be set before the New below, which calls it for each port. Ports 3 and 12 exist; the
    // -1 of the others ends up as 0 in comPortAvailable.
    link.probe = [this](int port) {
      ++probes;
      return port == 3 || port == 12 ? 1 : -1;
    };
    folder = fs::temp_directory_path() /
             ("strandix-document-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_TRUE(document.OnNewDocument());
  }
  ~DocumentTest() override { fs::remove_all(folder); }

  // Binary, so that the CR LF line ends reach the comparison unchanged.
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::perms Permissions(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
  // Counts the entries directly in the folder, of whatever kind; the tests use it to notice a
  // temporary file left behind.
  std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  // Built from members of the rig, which as a base class is constructed before this member and
  // destroyed after it.
  CVantrelSetupDoc document{configuration, link, host};
  int probes = 0;
  fs::path folder;
};

TEST_F(DocumentTest, NewProbesEveryPortAndIsRefusedWhileBusy) {
  // These come from the New in the fixture's constructor; the second New below brings the count to
  // 510.
  EXPECT_EQ(probes, 255);
  EXPECT_EQ(configuration.Lock()->pcLink.comPortAvailable[3], 1);
  EXPECT_EQ(configuration.Lock()->pcLink.comPortAvailable[4], 0);
  EXPECT_EQ(configuration.Lock()->pcLink.comPortAvailable[12], 1);
  EXPECT_TRUE(document.OnNewDocument());
  EXPECT_EQ(probes, 510);

  configuration.Lock()->settings.name = "Kept";
  // Live measurement and a send each block New. The name and the unchanged count show that it was
  // refused before it reset or probed anything.
  for (BusyBit bit : {BusyLive, BusySend}) {
    ASSERT_TRUE(link.Busy().TrySet(bit));
    EXPECT_FALSE(document.OnNewDocument());
    EXPECT_EQ(configuration.Lock()->settings.name, "Kept");
    link.Busy().Clear(bit);
  }
  EXPECT_EQ(probes, 510);
}

// The desktop's start-up: the defaults first, the probe and the catalogue when the window shows.
TEST_F(DocumentTest, NewInTwoStepsProbesOnlyInTheSecond) {
  LoggerConfiguration defaults;
  ResetToDefaults(defaults);
  // A value that differs from the default, so that the first step is seen to reset it.
  configuration.Lock()->ews[0].type = "DOOR";
  EXPECT_TRUE(document.OnNewDocumentWithoutProbe());
  EXPECT_EQ(probes, 255);  // only the fixture's New has probed
  EXPECT_EQ(configuration.Lock()->ews[0].type, defaults.ews[0].type);
  // Cleared by hand, so that the 1 checked below can only come from the second step.
  configuration.Lock()->pcLink.comPortAvailable[3] = 0;
  document.ProbePortsAndLoadCatalogue();
  EXPECT_EQ(probes, 510);
  EXPECT_EQ(configuration.Lock()->pcLink.comPortAvailable[3], 1);
  EXPECT_EQ(configuration.Lock()->pcLink.comPortAvailable[4], 0);

  ASSERT_TRUE(link.Busy().TrySet(BusySend));
  EXPECT_FALSE(document.OnNewDocumentWithoutProbe());
  link.Busy().Clear(BusySend);
}

TEST_F(DocumentTest, SaveThenOpenRestoresTheConfiguration) {
  {
    // The block gives the lock back before Save is called.
    auto config = configuration.Lock();
    config->settings.name = "Station TOKYO";
    config->settings.measInterval = 600;
    config->analog[9].range = "39";
    config->smsNumbers[2] = "+41790000000";
  }
  const fs::path file = folder / "setup.txt";
  ASSERT_TRUE(document.Save(file).Succeeded());
  EXPECT_EQ(document.PathName(), file);
  const std::string saved = ReadAll(file);

  // Wipes the configuration, so that what is found after Open has come from the file.
  document.OnNewDocument();
  EXPECT_TRUE(document.PathName().empty());
  EXPECT_NE(configuration.Lock()->settings.name, "Station TOKYO");
  ASSERT_TRUE(document.Open(file).Succeeded());
  // Writing the configuration out again and comparing the two texts covers every setting the
  // script carries, not just the four changed above.
  std::ostringstream reread;
  WriteSetupScript(*configuration.Lock(), reread);
  EXPECT_EQ(reread.str(), saved);
  EXPECT_EQ(configuration.Lock()->settings.name, "Station TOKYO");
}

TEST_F(DocumentTest, OpenReadsOnlyCompleteCrLfLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string expectedName;
  };
  const std::string longName(300, 'L');
  // In the second and third case MeasInterval ends in CR LF and is read, while the Name line does
  // not and is dropped; Open succeeds all the same. The 300 letters show that a long line is
  // neither cut nor split.
  const Case cases[] = {
      {"one line", "Name Test\r\n", "Test"},
      {"LF line among CR LF lines", "MeasInterval 5\r\nName Test\n", "Before"},
      {"no line end", "MeasInterval 5\r\nName Test", "Before"},
      {"long line", "Name " + longName + "\r\n", longName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configuration.Lock()->settings.name = "Before";
    // The cases share one document, and an earlier case may have set the interval to 5. A text
    // without a MeasInterval line has to leave whatever is there.
    const std::int32_t interval = configuration.Lock()->settings.measInterval;
    WriteAll(folder / "in.txt", c.text);
    ASSERT_TRUE(document.Open(folder / "in.txt").Succeeded());
    EXPECT_EQ(configuration.Lock()->settings.name, c.expectedName);
    // Searching backwards from position 0 can only hit the very start, so this asks whether the
    // text begins with MeasInterval.
    if (c.text.rfind("MeasInterval", 0) == 0) {
      EXPECT_EQ(configuration.Lock()->settings.measInterval, 5);
    } else {
      EXPECT_EQ(configuration.Lock()->settings.measInterval, interval);
    }
  }
}

// A file of which no line would be read is refused, with the reason, and changes nothing: a
// send after it would write the new configuration into the logger.
TEST_F(DocumentTest, OpenRefusesAFileOfWhichNoLineIsRead) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"LF only", "Name Test\nMeasInterval 5\n", "its lines end in LF alone; the lines of a setup file end in CR LF"},
      {"empty", "", "the file is empty"},
      {"no line end", "Name Test", "no line of it ends in CR LF, as the lines of a setup file do"},
  };
  // Nothing has been opened or saved since the fixture's New, so the path has to stay empty
  // through all refusals.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configuration.Lock()->settings.name = "Before";
    WriteAll(folder / "in.txt", c.text);
    const OperationResult result = document.Open(folder / "in.txt");
    EXPECT_EQ(result.status, OperationFileFailed);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(configuration.Lock()->settings.name, "Before");
    EXPECT_TRUE(document.PathName().empty());
  }
}

TEST_F(DocumentTest, OpenOfAMissingFileFails) {
  const OperationResult result = document.Open(folder / "missing.txt");
  EXPECT_EQ(result.status, OperationFileFailed);
  EXPECT_FALSE(result.reason.empty());
}

TEST_F(DocumentTest, FilesAreRefusedWhileADeviceJobRunsButNotDuringLive) {
  const fs::path file = folder / "setup.txt";
  WriteAll(file, "Name Old\r\n");
  // Setting the bit by hand stands for a running send, without a thread.
  ASSERT_TRUE(link.Busy().TrySet(BusySend));
  EXPECT_TRUE(document.IsJobRunning());
  EXPECT_EQ(document.Save(file).status, OperationRefusedBusy);
  // A refused save may neither empty an existing file nor, as checked next, create a new one.
  EXPECT_EQ(ReadAll(file), "Name Old\r\n");
  EXPECT_EQ(document.Save(folder / "new.txt").status, OperationRefusedBusy);
  EXPECT_FALSE(fs::exists(folder / "new.txt"));
  EXPECT_EQ(document.Open(file).status, OperationRefusedBusy);
  EXPECT_NE(configuration.Lock()->settings.name, "Old");
  link.Busy().Clear(BusySend);

  // Live measurement occupies the link too but does not count as a job, so both Save and Open go
  // through.
  ASSERT_TRUE(link.Busy().TrySet(BusyLive));
  EXPECT_FALSE(document.IsJobRunning());
  EXPECT_TRUE(document.Save(folder / "live.txt").Succeeded());
  const std::string written = ReadAll(folder / "live.txt");
  // Counts the line ends: the file written during live measurement is complete.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 192);
  EXPECT_TRUE(document.Open(file).Succeeded());
  EXPECT_EQ(configuration.Lock()->settings.name, "Old");
  link.Busy().Clear(BusyLive);
}

TEST_F(DocumentTest, SaveWritesTheConfigurationAsItIsNow) {
  configuration.Lock()->settings.name = "FromPage";
  ASSERT_TRUE(document.Save(folder / "page.txt").Succeeded());
  // The file has to begin with this line; a hit further down would give another position.
  EXPECT_EQ(ReadAll(folder / "page.txt").rfind("Name FromPage\r\n", 0), 0u);
}

TEST_F(DocumentTest, NewFilesAreOwnerOnlyAndExistingFilesKeepTheirPermissions) {
  const fs::path fresh = folder / "fresh.txt";
  ASSERT_TRUE(document.Save(fresh).Succeeded());
  // Mode 0600 for a file that did not exist.
  EXPECT_EQ(Permissions(fresh), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path shared = folder / "shared.txt";
  WriteAll(shared, "old\r\n");
  // Mode 0644, wider than that of a new file, so a save that applied the new-file mode here would
  // be noticed.
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  ASSERT_TRUE(document.Save(shared).Succeeded());
  EXPECT_EQ(Permissions(shared), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
  EXPECT_EQ(FilesIn(folder), 2u);  // no temporary file left behind
}

TEST_F(DocumentTest, SaveThroughASymlinkReplacesTheFileItNames) {
  const fs::path real = folder / "real.txt";
  WriteAll(real, "old\r\n");
  // Putting a new file in the place of the link itself would leave real.txt with its old text and
  // turn the link into a plain file. The checks below rule out both.
  fs::create_symlink(real, folder / "link.txt");
  ASSERT_TRUE(document.Save(folder / "link.txt").Succeeded());
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(ReadAll(real).rfind("Name ", 0), 0u);
}

TEST_F(DocumentTest, FailedSaveLeavesNoTraceAndReportsTheReason) {
  // A folder of the same name stands in the way, so the save has to fail at the target although
  // the place around it can be written.
  const fs::path directory = folder / "taken.txt";
  fs::create_directory(directory);
  const OperationResult result = document.Save(directory);
  EXPECT_EQ(result.status, OperationFileFailed);
  EXPECT_FALSE(result.reason.empty());
  EXPECT_TRUE(fs::is_directory(directory));
  // The folder that was in the way is the only entry: the failed attempt left no file beside it.
  EXPECT_EQ(FilesIn(folder), 1u);
  EXPECT_EQ(document.Save(folder / "no-such-folder" / "x.txt").status, OperationFileFailed);
}

// Who owns an existing file that a user saves over: that user or root.
enum class Owner { TheUser, Root };

// The group of the file is always that of the ordinary user, so the group digit of the mode
// decides about a file that belongs to root.
struct ExistingFileCase {
  const char* name;
  Owner owner;
  unsigned mode;
  bool replaced;
};
void PrintTo(const ExistingFileCase& c, std::ostream* os) { *os << c.name; }

// DocumentTest already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SaveOverAnExistingFile : public DocumentTest, public ::testing::WithParamInterface<ExistingFileCase> {};

// Replacing needs only the folder's permission; a file the user may not write is refused all the
// same, as cp refuses it, and keeps its content, owner and mode.
TEST_P(SaveOverAnExistingFile, OnlyWhatTheUserMayWriteIsReplaced) {
  const ExistingFileCase& c = GetParam();
  // Only root can give a file away to root. The cases with the user's own file do not need this.
  if (c.owner == Owner::Root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to root";
  const fs::path target = folder / "station.txt";
  WriteAll(target, "old\r\n");
  const uid_t owner = c.owner == Owner::Root ? 0 : testing::OrdinaryUid();
  ASSERT_EQ(::chown(target.c_str(), owner, testing::OrdinaryGid()), 0);
  ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
  // Opened to everyone so that the file's own permission is the only thing that can refuse the
  // save.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);  // the folder is the user's to write

  OperationResult result;
  {
    // The block limits the ordinary user's identity to the save; the checks after it and the
    // clean-up run as before.
    const testing::AsOrdinaryUser user;
    result = document.Save(target);
  }
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type from st_mode. The permissions have to be the same whether the
  // file was replaced or refused.
  EXPECT_EQ(info.st_mode & 07777, c.mode);
  if (c.replaced) {
    EXPECT_TRUE(result.Succeeded()) << result.reason;
    EXPECT_EQ(ReadAll(target).rfind("Name ", 0), 0u);
  } else {
    EXPECT_EQ(result.status, OperationFileFailed);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_EQ(ReadAll(target), "old\r\n");
    // The owner is compared only for a refused file, which has to be the untouched original.
    EXPECT_EQ(info.st_uid, owner);
  }
  EXPECT_EQ(FilesIn(folder), 1u);
}

// The two files of root differ in one bit: with 0644 the user's group may only read and the save
// is refused, with 0664 the group may write and it succeeds.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveOverAnExistingFile,
    ::testing::Values(ExistingFileCase{"OwnWritableFile", Owner::TheUser, 0644, true},
                      ExistingFileCase{"OwnReadOnlyFile", Owner::TheUser, 0444, false},
                      ExistingFileCase{"RootsFile", Owner::Root, 0644, false},
                      ExistingFileCase{"RootsFileTheGroupMayWrite", Owner::Root, 0664, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, RootMayReplaceAReadOnlyFileAsCpDoes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const fs::path target = folder / "station.txt";
  WriteAll(target, "old\r\n");
  // No write bit for anyone. Root may write nevertheless, and the new content has to come with the
  // same 0444.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ASSERT_TRUE(document.Save(target).Succeeded());
  EXPECT_EQ(Permissions(target), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(DocumentTest, AnOwnerOnlyFileIsOwnerOnlyAlsoWhereItReplacesAnother) {
  const fs::path target = folder / "transcript.txt";
  WriteAll(target, "old\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  // Calls the file function directly. OwnerOnly overrides the mode of the file that is there, so
  // 0644 becomes 0600, unlike a Save, which keeps it.
  ASSERT_TRUE(ReplaceFileContent(target, "new\r\n", ReplacedMode::OwnerOnly));
  EXPECT_EQ(Permissions(target), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadAll(target), "new\r\n");
}

// The name of a backup: the serial number made safe for a file name, then the UTC time.
TEST(BackupFileNameTest, KeepsOnlySafeCharacters) {
  const std::time_t noon = 1735732800;  // 2025-01-01 12:00:00 UTC
  EXPECT_EQ(BackupFileName("SX010742", noon), "SX010742-20250101T120000Z.txt");
  // The two dots, the slashes and the space each become an underscore, so a serial number cannot
  // lead into another folder.
  EXPECT_EQ(BackupFileName("../a b/c", noon), "___a_b_c-20250101T120000Z.txt");
  EXPECT_EQ(BackupFileName("", noon), "unknown-20250101T120000Z.txt");
  // Nothing usable remains of two dots, so the name falls back to unknown just as for an empty
  // serial number.
  EXPECT_EQ(BackupFileName("..", noon), "unknown-20250101T120000Z.txt");
  // The serial number is cut to 64 characters before the time is added.
  EXPECT_EQ(BackupFileName(std::string(300, 'S'), noon), std::string(64, 'S') + "-20250101T120000Z.txt");
}

TEST_F(DocumentTest, BackupIsANewOwnerOnlyFileThatReplacesNothing) {
  const std::time_t noon = 1735732800;
  // A separate copy: its serial number and interval are not in the document's configuration, so
  // finding them in the file shows that the copy was written.
  auto logger = std::make_unique<LoggerConfiguration>(*configuration.Lock());
  logger->settings.serialNumber = "SX010742";
  logger->settings.measInterval = 60;
  const BackupOutcome first = KeepLoggerBackup(folder, *logger, noon);
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(fs::path(first.path), folder / "SX010742-20250101T120000Z.txt");
  EXPECT_EQ(Permissions(first.path), fs::perms::owner_read | fs::perms::owner_write);
  // The line ends on both sides make sure that a whole line is matched.
  EXPECT_NE(ReadAll(first.path).find("\r\nMeasInterval 60\r\n"), std::string::npos);

  // A name that is taken, even by a link planted there, is left alone.
  const fs::path planted = folder / "elsewhere.txt";
  // The link points to a file that does not exist. A check that follows links would take the name
  // for free, and writing to it would create elsewhere.txt; instead the second backup moves on to
  // -3.
  fs::create_symlink(planted, folder / "SX010742-20250101T120000Z-2.txt");
  const BackupOutcome second = KeepLoggerBackup(folder, *logger, noon);
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(fs::path(second.path), folder / "SX010742-20250101T120000Z-3.txt");
  EXPECT_FALSE(fs::exists(planted));
  EXPECT_EQ(ReadAll(first.path), ReadAll(second.path));

  // A missing folder is reported with its name in the error, and no path is returned.
  const BackupOutcome missing = KeepLoggerBackup(folder / "missing", *logger, noon);
  EXPECT_EQ(missing.path, "");
  EXPECT_NE(missing.error.find("missing"), std::string::npos) << missing.error;
}

// The serial number of the last retrieve into this configuration, for the desktop's warning
// when a send reaches another logger; a New or an Open forgets it, and a read into the logger
// copy does not count.
TEST_F(DocumentTest, RemembersTheSerialNumberOfTheLastRetrieve) {
  logger.replies["?\r"] = "SN SX010742\r\nName Remote\r\n";
  configuration.Lock()->pcLink.comPort = "COM2";
  EXPECT_EQ(document.RetrievedSerial(), "");
  ASSERT_TRUE(document.StartRetrieve());
  ASSERT_EQ(document.WaitForJob().status, JobOk);
  EXPECT_EQ(document.RetrievedSerial(), "SX010742");

  // The logger now reports another serial number. It goes to the logger copy, so the remembered
  // one has to stay.
  logger.replies["?\r"] = "SN SX010999\r\n";
  ASSERT_TRUE(document.StartRetrieveLoggerCopy());
  ASSERT_EQ(document.WaitForJob().status, JobOk);
  EXPECT_EQ(document.RetrievedSerial(), "SX010742");

  ASSERT_TRUE(document.Save(folder / "site.txt").Succeeded());
  ASSERT_TRUE(document.Open(folder / "site.txt").Succeeded());
  EXPECT_EQ(document.RetrievedSerial(), "");
  // The scripted reply is still the second one, so a retrieve into the configuration now brings
  // SX010999.
  ASSERT_TRUE(document.StartRetrieve());
  ASSERT_EQ(document.WaitForJob().status, JobOk);
  EXPECT_EQ(document.RetrievedSerial(), "SX010999");
  ASSERT_TRUE(document.OnNewDocument());
  EXPECT_EQ(document.RetrievedSerial(), "");
}

// A host whose progress reports wait until the test opens the gate.
class GatedHost : public RecordingHost {
 public:
  // Holds the calling job in the middle of its work. The first report tells the test that the job
  // has come this far; once the gate is open, later reports pass without waiting.
  void ReportProgress(int position) override {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    // Waiting releases the mutex, without which Open could not set the flag. The condition also
    // covers a gate that was opened before the job arrived.
    changed_.wait(lock, [this] { return open_; });
    // The mutex is given back before the report is recorded, so the base class runs without it.
    lock.unlock();
    RecordingHost::ReportProgress(position);
  }
  // Returns at once if the job has been here already, since the flag is never reset.
  void WaitUntilReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    // Changed under the mutex, so that the waiting job cannot check the flag and miss the
    // notification in between.
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

TEST_F(DocumentTest, LaunchersRefuseSilentlyWhileAJobRuns) {
  GatedHost gated;
  SharedConfiguration other;
  // A second document with its own configuration and host but the fixture's link. The busy state
  // belongs to the link, which is why the bit set below bars this document as well.
  CVantrelSetupDoc doc(other, link, gated);
  ResetToDefaults(*other.Lock());
  ASSERT_TRUE(doc.StartRetrieve());
  // From here on the job is certain to be running and stays so until the gate opens, so the
  // refusals do not depend on timing.
  gated.WaitUntilReached();
  EXPECT_TRUE(doc.IsJobRunning());
  EXPECT_FALSE(doc.StartSend());
  EXPECT_FALSE(doc.StartRetrieve());
  EXPECT_FALSE(doc.StartSetDefault());
  EXPECT_FALSE(doc.StartDeleteMemory());
  EXPECT_FALSE(doc.OnNewDocument());
  gated.Open();
  EXPECT_EQ(doc.WaitForJob().status, JobOk);
  EXPECT_FALSE(doc.IsBusy());
  // The refused launches showed the user no message.
  EXPECT_TRUE(gated.messages.empty());

  ASSERT_TRUE(link.Busy().TrySet(BusyLive));
  EXPECT_FALSE(doc.StartRetrieve());
  link.Busy().Clear(BusyLive);
}

TEST_F(DocumentTest, StoppingARunningJobClosesThePortQuietly) {
  // The logger does not answer, so the job keeps waiting for a reply and can be caught in the act.
  logger.silent = true;
  std::atomic<bool> polling{false};
  // Called on the job's side while it waits for data, hence the atomic flag. The pause of a
  // millisecond keeps the wait from spinning.
  port.idle = [&] {
    polling = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::string();
  };
  configuration.Lock()->pcLink.comPort = "COM2";
  ASSERT_TRUE(document.StartDeleteMemory());
  while (!polling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Comes only after the flag was seen, so it meets a job that is already talking to the port, not
  // one that is still starting.
  document.StopJob();
  const JobResult result = document.WaitForJob();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(port.IsPortOpen());
  EXPECT_FALSE(document.IsBusy());
  EXPECT_TRUE(host.messages.empty());
}

// The desktop's Stop: the job ends at its next step and the next job runs as usual.
TEST_F(DocumentTest, RequestStopEndsTheRunningJobOnly) {
  configuration.Lock()->pcLink.comPort = "COM2";
  document.RequestStop();  // no job runs: nothing to stop, nothing left over
  ASSERT_TRUE(document.StartRetrieve());
  EXPECT_EQ(document.WaitForJob().status, JobOk);

  logger.silent = true;
  std::atomic<bool> polling{false};
  port.idle = [&] {
    polling = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::string();
  };
  ASSERT_TRUE(document.StartSend());
  while (!polling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  document.RequestStop();
  const JobResult result = document.WaitForJob();
  EXPECT_EQ(result.status, JobStopRequested);
  EXPECT_EQ(result.notice, kStoppedSendNotice);
  // The last thing sent after the stop is the Exit command, so the logger is not left in the
  // middle of the dialogue.
  EXPECT_EQ(port.written.back(), "Exit\r");
  EXPECT_FALSE(document.IsBusy());
  EXPECT_TRUE(host.messages.empty());

  // With the logger answering again, a full retrieve shows that the stop request ended with the
  // job it was meant for.
  logger.silent = false;
  port.idle = [] { return std::string(); };
  ASSERT_TRUE(document.StartRetrieve());
  EXPECT_EQ(document.WaitForJob().status, JobOk);
}

// strandix-cli's stop signal: the running job stops, and a job launched later (a verification
// after the send, say) ends at once as stopped, without touching the port.
TEST_F(DocumentTest, StopAndRefuseJobsStopsEveryLaterJobToo) {
  configuration.Lock()->pcLink.comPort = "COM2";
  logger.silent = true;
  std::atomic<bool> polling{false};
  port.idle = [&] {
    polling = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::string();
  };
  ASSERT_TRUE(document.StartRetrieve());
  while (!polling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Called from a thread of its own, since a stop signal does not come from the thread that waits
  // for the job.
  std::thread signal([this] { document.StopAndRefuseJobs(); });
  signal.join();
  EXPECT_TRUE(document.WaitForJob().stopped);
  // The count before the refused launch; the same count afterwards shows that the port was not
  // opened again.
  const std::size_t opens = port.opens.size();
  EXPECT_FALSE(document.StartSend());
  // Although the launch returned false, a result can be fetched, and it says stopped rather than
  // leaving that of the earlier job's caller to guess.
  const JobResult refused = document.WaitForJob();
  EXPECT_EQ(refused.status, JobStopRequested);
  EXPECT_EQ(port.opens.size(), opens);
  EXPECT_FALSE(document.IsBusy());
}

TEST_F(DocumentTest, EditingWhileARetrieveRunsIsSafe) {
  logger.replies["?\r"] = "Name Remote\r\nMeasInterval 30 sec\r\n";
  // Channel a 1 of the reply is analog[0] in the configuration, and its M=1 is the measure checked
  // at the end.
  logger.replies["Config1?\r"] = "a 1, M=1, V=0, P=2, O=3\r\n";
  configuration.Lock()->pcLink.comPort = "COM2";
  configuration.Lock()->settings.securePassword = "kept";
  std::atomic<bool> done{false};
  // Edits as fast as it can while the job writes. The lock is taken anew in each round and
  // released at its end, so the retrieve gets its turn.
  std::thread editor([&] {
    for (int i = 0; !done; ++i) {
      auto config = configuration.Lock();
      config->settings.emailTo = "user" + std::to_string(i);
      // Reads the name, which the retrieve overwrites, and writes a field next to those it fills,
      // so both directions of sharing are exercised.
      config->analog[5].sensor = config->settings.name;
    }
  });
  ASSERT_TRUE(document.StartRetrieve());
  const JobResult result = document.WaitForJob();
  // Set only after the job has ended, so the editing goes on for its whole length. The thread has
  // to be joined before the flag it refers to goes out of scope.
  done = true;
  editor.join();
  EXPECT_EQ(result.status, JobOk);
  auto config = configuration.Lock();
  EXPECT_EQ(config->settings.name, "Remote");
  // The unit behind the number in the reply is dropped: "30 sec" is read as 30.
  EXPECT_EQ(config->settings.measInterval, 30);
  EXPECT_EQ(config->analog[0].measure, 1);
  // The replies carry no password, so the one entered here has to survive the retrieve.
  EXPECT_EQ(config->settings.securePassword, "kept");
  EXPECT_EQ(host.refreshes, 1);
}

}  // namespace
}  // namespace strandix

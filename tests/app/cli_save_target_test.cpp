// strandix-cli -o onto every kind of target: regular files keep owner, group and mode, links keep
// pointing where they did, devices, FIFOs and sockets are written and stay what they are, and
// nothing is left behind when a save is interrupted. Run as root (mknod, chown); every node lives
// in the test's own directory.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/cli/Cli.h"
#include "app/cli_test_support.h"
#include "document/SetupDocument.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using testing_support::NewConfiguration;
using testing_support::Written;
using CliResult = cli_testing::CliRun;

// The tests save a new configuration onto one kind of target, mostly in this process through
// RunTool, then check the exit status, the bytes that arrived and the names left in the directory.
// The expected bytes come from Written(*NewConfiguration()), and Entries() would show a stray
// temporary file. Where the real standard output, another user or a deadly signal matters, a child
// process does the saving instead and the test judges it by its wait status.
CliResult RunTool(std::vector<std::string> args) { return cli_testing::RunCliInProcess(std::move(args)); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns at end of file, which on a pipe or socket comes only after the last writer has closed
// its end. An error other than an interruption ends the loop too, and the bytes read so far are
// returned.
std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      // A signal arrived before any byte was read; nothing is lost by trying again.
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Uses lstat, so a symbolic link is described itself and not what it points to. When the call
// fails the test is marked as failed and the zeroed struct is returned.
struct stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

class CliSaveTarget : public testing::Test {
 protected:

  // The names in the test's directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, while the tests compare the whole vector element by
    // element.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before dir_: members are initialised in this order, and dir_ refers to the
  // path inside folder_.
  cli_testing::TestFolder folder_{"strandix-save-"};
  const fs::path& dir_ = folder_.Path();
};

// Kinds of node that are written directly and must survive the save unchanged in kind.
enum class Node { CharacterDevice, Fifo, Socket };

struct StreamCase {
  const char* name;
  Node node;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class CliSaveOntoStream : public CliSaveTarget, public testing::WithParamInterface<StreamCase> {};

TEST_P(CliSaveOntoStream, WritesIntoItAndLeavesItInPlace) {
  const fs::path target = dir_ / "out";
  // Stays invalid for the character device, runs on a thread for the socket and is deferred for
  // the FIFO. Below, valid() decides whether there are bytes to compare.
  std::future<std::string> received;
  int listener = -1;
  int fifoReader = -1;
  mode_t expectedType = 0;
  switch (GetParam().node) {
    case Node::CharacterDevice:
      ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
      expectedType = S_IFCHR;
      break;
    case Node::Fifo:
      // The reading end is open before the save, so the writer never waits for a reader; the
      // file fits in the pipe's buffer.
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
      // Without O_NONBLOCK this open would wait for a writer, which only comes later on this same
      // thread.
      fifoReader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(fifoReader, 0);
      expectedType = S_IFIFO;
      break;
    case Node::Socket: {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The struct is zeroed and one byte less than the field is copied, so the path stays
      // terminated.
      std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(listener, 1), 0);
      // RunTool blocks this thread, so the other side needs its own. The socket already listens,
      // so a connection made before accept is reached waits in the queue.
      received = std::async(std::launch::async, [listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::string bytes = ReadAll(fd);
        ::close(fd);
        return bytes;
      });
      expectedType = S_IFSOCK;
      break;
    }
  }

  const CliResult result = RunTool({"new", "-o", target.string()});
  // Only the socket case has a valid future here. A future from std::async waits for its thread
  // when destroyed, so an accept that is never answered would hang the test.
  if (received.valid() && received.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ::shutdown(listener, SHUT_RDWR);  // nobody connected: let the accepting thread end
  }
  if (fifoReader >= 0) {
    // Deferred work runs inside received.get(), after the save. The bytes are then still in the
    // pipe's buffer, since the reading end has stayed open.
    received = std::async(std::launch::deferred, [fifoReader] { return ReadAll(fifoReader); });
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Only the type bits are compared. A save that renamed a new file over the node would show
  // S_IFREG here.
  EXPECT_EQ(StatOf(target).st_mode & S_IFMT, expectedType);
  if (received.valid()) {
    EXPECT_EQ(received.get(), Written(*NewConfiguration()));
  }
  if (listener >= 0) ::close(listener);
  if (fifoReader >= 0) ::close(fifoReader);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out"});
}

// The name becomes the end of the test's name, as in WritesIntoItAndLeavesItInPlace/Fifo, so it
// has to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Nodes, CliSaveOntoStream,
                         testing::Values(StreamCase{"CharacterDevice", Node::CharacterDevice},
                                         StreamCase{"Fifo", Node::Fifo},
                                         StreamCase{"Socket", Node::Socket}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSaveTarget, OtherNodesAreRefusedAndLeftAlone) {
  const fs::path block = dir_ / "block";
  ASSERT_EQ(::mknod(block.c_str(), S_IFBLK | 0600, ::makedev(7, 200)), 0) << std::strerror(errno);
  const CliResult result = RunTool({"new", "-o", block.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "strandix-cli: cannot write '" + block.string() +
                            "': Not a regular file, character device, FIFO or socket\n");
  EXPECT_TRUE(S_ISBLK(StatOf(block).st_mode));
  EXPECT_EQ(Entries(), std::vector<std::string>{"block"});
}

TEST_F(CliSaveTarget, DashIsStandardOutput) {
  const fs::path previous = fs::current_path();
  // If "-" were taken for a file name, the file would appear in this empty folder and Entries()
  // would show it. The working directory belongs to the whole process, so it is put back before
  // the checks.
  fs::current_path(dir_);
  const CliResult result = RunTool({"new", "-o", "-"});
  fs::current_path(previous);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, Written(*NewConfiguration()));
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(CliSaveTarget, DevStdoutWritesIntoThePipe) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A separate program is needed because /dev/stdout names descriptor 1 of the process, which the
  // string streams of an in-process run do not replace.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const char* argv[] = {STRANDIX_CLI_PATH, "new", "-o", "/dev/stdout", nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, STRANDIX_CLI_PATH, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // Our copy of the writing end has to be closed by now, or the end of file would never come.
  // Reading before waitpid keeps the child from blocking on a full pipe.
  const std::string out = ReadAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(out, Written(*NewConfiguration()));
}

TEST_F(CliSaveTarget, ARegularFileKeepsItsOwnerGroupAndMode) {
  const fs::path target = dir_ / "shared.txt";
  std::ofstream(target) << "old";
  // Neither number is root's, so an owner or group that was not carried over would show.
  ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
  const CliResult result = RunTool({"new", "-o", target.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const struct stat info = StatOf(target);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  // The mask takes in the set-id and sticky bits as well, so 0660 also means that none of them was
  // added.
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(ReadFile(target), Written(*NewConfiguration()));
}

TEST_F(CliSaveTarget, OwnerIsSilentlyTheWritersWhereTheSystemRefuses) {
  // A user who may write another user's file (through its group) and the folder, but not give
  // files away, replaces it.
  const fs::path target = dir_ / "theirs.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chown(target.c_str(), 4321, 65534), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once setuid has given up root, setgid to another group would be
    // refused. The child leaves by _exit, so the parent's test folder is not removed by a
    // destructor here; 10 means the user could not be changed, 11 that the save failed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const FileResult saved = ReplaceFileContent(target, "new\r\n");
    ::_exit(saved ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const struct stat info = StatOf(target);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(target), "new\r\n");
}

TEST_F(CliSaveTarget, DanglingLinksCreateTheFileTheyName) {
  fs::create_directory(dir_ / "files");
  // A relative link is resolved from the folder that holds the link, not from the working
  // directory, so this one names files/setup.txt inside dir_.
  fs::create_symlink("files/setup.txt", dir_ / "second");  // relative, to a missing file
  fs::create_symlink(dir_ / "second", dir_ / "first");      // a chain of two links
  const CliResult result = RunTool({"new", "-o", (dir_ / "first").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "first"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "second"));
  const struct stat info = StatOf(dir_ / "files" / "setup.txt");
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // There was no earlier file whose mode could be kept, so the new one is for its owner only.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(dir_ / "files" / "setup.txt"), Written(*NewConfiguration()));
  // "files" sorts before "first" because l comes before r in the third place.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"files", "first", "second"}));
}

TEST_F(CliSaveTarget, AnInterruptedSaveLeavesNoTemporaryFile) {
  // The child saves a large file over and over; the signal lands while a temporary file exists
  // (writing and flushing it is nearly all of each save).
  const fs::path target = dir_ / "big.txt";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // 8 << 20 is 8388608 bytes, enough to make the writing long compared with the rest of a round.
    const std::string content(8 << 20, 'x');
    for (int round = 0;; ++round) {
      if (!ReplaceFileContent(target, content)) ::_exit(12);
      // Reported after the first full save only, so big.txt is certain to exist when the signal
      // comes.
      if (round == 0) (void)::write(ready[1], "r", 1);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  // If the child fails before its first save ends, its end of the pipe closes and read gives 0, so
  // the test fails here and does not hang.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::usleep(30'000);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Removing the temporary file must not turn the signal into an ordinary exit; the parent still
  // has to see SIGTERM.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.txt"});
}

}  // namespace
}  // namespace strandix

#pragma once
// A real ser2net serving one device (the emulated logger's pseudo-terminal) on 127.0.0.1: an
// RFC 2217 port and a raw TCP port, from a configuration generated in a temporary folder. Started
// and stopped by the tests and benchmarks that use it.

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shared/FreePort.h"

namespace strandix {

class Ser2netServer {
 public:
  // The ser2net program, or "" when it is not installed.
  static std::string Program() {
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"}) {
      if (::access(path, X_OK) == 0) return path;
    }
    return {};
  }

  Ser2netServer() = default;
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;
  ~Ser2netServer() {
    Stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Serves device (at 115200 8N1 until a client says otherwise); false when it does not come up.
  bool Start(const std::string& device) {
    char pattern[] = "/tmp/strandix-ser2net-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    rfc2217Port_ = FreePort();
    rawPort_ = FreePort();
    const std::string config = folder_ + "/ser2net.yaml";
    std::ofstream(config) << "%YAML 1.1\n---\n"
                          << "connection: &logger-rfc2217\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217Port_ << "\n"
                          << "  connector: serialdev," << device << ",115200n81,local\n"
                          << "connection: &logger-raw\n"
                          << "  accepter: tcp,127.0.0.1," << rawPort_ << "\n"
                          << "  connector: serialdev," << device << ",115200n81,local\n";
    const std::string program = Program();
    const std::string pidFile = folder_ + "/ser2net.pid";
    const std::string log = folder_ + "/ser2net.log";
    // -n: stay in the foreground; -u: no UUCP lock files; -P: a pid file of our own.
    const char* const argv[] = {program.c_str(), "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
                                nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    // Up when both ports are taken; checked by binding, so no connection is made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!CanBind(rfc2217Port_) && !CanBind(rawPort_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Ends the server at once (SIGKILL: as when the box or its network goes away).
  void Kill() { End(SIGKILL); }
  void Stop() { End(SIGTERM); }

  std::string Rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_); }
  std::string RawUrl() const { return "socket://127.0.0.1:" + std::to_string(rawPort_); }

 private:
  static int FreePort() { return testing_support::FreeLoopbackPort(); }

  static bool CanBind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
  }

  void End(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string folder_;
  int rfc2217Port_ = 0;
  int rawPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace strandix

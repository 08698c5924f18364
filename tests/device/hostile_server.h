#pragma once
// A network serial server on the loopback address that misbehaves as a test asks: it may answer
// the RFC 2217 start, then says something, closes, or sends without pause. It serves one
// connection after another on a thread of its own until it is destroyed or its time is up.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device/TelnetCodec.h"
#include "loopback_listener.h"

namespace strandix::testing {

struct HostileBehaviour {
  // Answer the client's SET-BAUDRATE (RFC 2217) as a server does: with the rate asked for, or
  // with currentRate when asked with 0.
  bool answerRate = false;
  std::uint32_t currentRate = 115200;
  std::string greeting;          // sent once the rate is answered (or at once)
  bool closeAfterGreeting = false;
  std::string flood;             // then sent over and over, as fast as the client takes it
  std::chrono::milliseconds floodDelay{0};     // a pause before the flood
  std::chrono::milliseconds floodPause{0};     // a pause after each piece of the flood
  std::chrono::milliseconds limit{6000};       // the server ends by itself after this long
};

class HostileServer {
 public:
  explicit HostileServer(HostileBehaviour behaviour) : behaviour_(std::move(behaviour)) {
    listener_ = ListenOnLoopback(port_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_.store(true);
    thread_.join();
    ::close(listener_);
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  std::string Url(bool rfc2217) const {
    return std::string(rfc2217 ? "rfc2217://" : "socket://") + "127.0.0.1:" + std::to_string(port_);
  }
  int Port() const { return port_; }

 private:
  using Clock = std::chrono::steady_clock;

  bool Running() const { return !stop_.load() && Clock::now() < end_; }

  void Serve() {
    while (Running()) {
      pollfd request{listener_, POLLIN, 0};
      if (::poll(&request, 1, 20) <= 0) continue;
      const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (peer < 0) continue;
      Converse(peer);
      ::close(peer);
    }
  }

  // Reads what the client sent (and drops it); false when the connection is gone.
  bool Drain(int peer, std::string* kept = nullptr) {
    char chunk[4096];
    while (true) {
      const ssize_t got = ::recv(peer, chunk, sizeof chunk, 0);
      if (got > 0) {
        if (kept != nullptr) kept->append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  // Sends all of bytes while the client reads; false when the connection is gone or time is up.
  bool Send(int peer, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size() && Running()) {
      const ssize_t done = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (done > 0) {
        sent += static_cast<std::size_t>(done);
        continue;
      }
      if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      if (!Drain(peer)) return false;
      pollfd request{peer, POLLOUT, 0};
      ::poll(&request, 1, 10);
    }
    return sent == bytes.size();
  }

  // Waits for the client's SET-BAUDRATE and answers it.
  bool AnswerRate(int peer) {
    telnet::TelnetDecoder decoder;
    std::string received;
    while (Running()) {
      pollfd request{peer, POLLIN, 0};
      if (::poll(&request, 1, 10) <= 0) continue;
      std::string bytes;
      if (!Drain(peer, &bytes) && bytes.empty()) return false;
      std::string data;
      std::vector<telnet::TelnetEvent> events;
      decoder.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), data, events);
      for (const telnet::TelnetEvent& event : events) {
        if (event.kind != telnet::TelnetEvent::Kind::Subnegotiation || event.option != telnet::kOptionComPort ||
            event.payload.size() != 5 || static_cast<unsigned char>(event.payload[0]) != telnet::kSetBaudRate) {
          continue;
        }
        std::uint32_t rate = telnet::BaudRateOf(event.payload.substr(1));
        if (rate == 0) rate = behaviour_.currentRate;
        return Send(peer, telnet::Negotiation(telnet::kDo, telnet::kOptionComPort) +
                              telnet::ComPortCommandBytes(telnet::kServerReply + telnet::kSetBaudRate,
                                                          telnet::BaudRateValue(rate)));
      }
    }
    return false;
  }

  void Converse(int peer) {
    if (behaviour_.answerRate && !AnswerRate(peer)) return;
    if (!behaviour_.greeting.empty() && !Send(peer, behaviour_.greeting)) return;
    if (behaviour_.closeAfterGreeting) return;
    const auto floodAt = Clock::now() + behaviour_.floodDelay;
    while (Running() && Clock::now() < floodAt) {
      if (!Drain(peer)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (Running()) {
      if (behaviour_.flood.empty()) {
        // Keeps the connection until the client goes.
        if (!Drain(peer)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (!Send(peer, behaviour_.flood)) return;
      if (behaviour_.floodPause.count() > 0) std::this_thread::sleep_for(behaviour_.floodPause);
    }
  }

  HostileBehaviour behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  const Clock::time_point end_ = Clock::now() + behaviour_.limit;
  std::thread thread_;
};

}  // namespace strandix::testing

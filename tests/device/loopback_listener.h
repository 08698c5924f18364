#pragma once
// A TCP socket listening on the loopback address at a port the system picks, for tests that play
// a network serial server.

#include <netinet/in.h>
#include <sys/socket.h>

namespace strandix::testing {

// The listening socket, with `backlog` pending connections; port receives its port number.
inline int ListenOnLoopback(int& port, int backlog = 1) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, backlog);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace strandix::testing

/*
 * A TCP client for IPv4 loopback: a constructor connects at once, optionally from another
 * 127.0.0.x source or with a set receive buffer, and every later call works on that one socket.
 * When the connect fails the socket stays -1 and each method then fails or does nothing. Sends
 * either wait until all bytes go or try once; reads and the closed check never wait.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int ConnectLoopback(uint16_t port, const LoopbackClient::From& from = {}) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (from.receiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &from.receiveBuffer, sizeof from.receiveBuffer);
  if (from.lastByte != 1) {
    sockaddr_in source = Loopback(0);
    source.sin_addr.s_addr = htonl((INADDR_LOOPBACK & ~0xFFu) | from.lastByte);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
      ::close(fd);
      return -1;
    }
  }
  const sockaddr_in address = Loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

LoopbackClient::LoopbackClient(uint16_t port) : fd_(ConnectLoopback(port)), connected_(fd_ >= 0) {}

LoopbackClient::LoopbackClient(uint16_t port, const From& from)
    : fd_(ConnectLoopback(port, from)), connected_(fd_ >= 0) {}

LoopbackClient::~LoopbackClient() { Close(); }

// The moved-from client is left with -1, so only one object closes the socket; its connected_
// keeps its old value.
LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}

LoopbackClient& LoopbackClient::operator=(LoopbackClient&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    connected_ = other.connected_;
  }
  return *this;
}

uint16_t LoopbackClient::LocalPort() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

bool LoopbackClient::Send(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE, which
    // would end the test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

long LoopbackClient::SendSome(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return -1;
  for (;;) {
    // Tries once without waiting: it returns the bytes taken, which may be fewer than given, 0
    // when the send buffer is full, or -1 on any other error.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool LoopbackClient::ClosedByServer() {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char byte;
  // The server never answers: anything readable is its end or its reset.
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Drains everything available without waiting, returning true when it stopped only because nothing
// more was ready; the peer's end or an error returns false, with the bytes read before it still
// appended.
bool LoopbackClient::Receive(std::string& into) {
  if (fd_ < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void LoopbackClient::Reset() {
  if (fd_ < 0) return;
  // Lingering on with a zero timeout makes close drop unsent data and reset the connection instead
  // of ending it normally.
  const linger abortive{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

void LoopbackClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SendPacket(uint16_t port, std::span<const uint8_t> bytes) {
  LoopbackClient client(port);
  return client.Connected() && client.Send(bytes);
}

// Binds port 0 on loopback so the system chooses one, reads the port and closes the socket, so the
// port is free only until something else takes it; 0 on any failure.
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

/*
 * Gives tests a TCP client on 127.0.0.1. A LoopbackPeer owns one connected socket descriptor: it
 * sends every byte of a span, checks without blocking whether the server has ended the connection,
 * and can end the connection with a reset instead of a normal close. The descriptor can move
 * between objects and is closed in one place, Close, which the destructor, Reset and move
 * assignment all reach. SendPacket and HttpGet use the same connect routine for one-shot work:
 * SendPacket delivers bytes on a fresh connection, and HttpGet fetches a path and returns the body
 * of a 200 answer.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {
// Returns a connected descriptor or -1; when connect fails, the socket is closed before returning.
int ConnectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// connected_ records only whether the connect succeeded; Close and Reset leave it as it was.
LoopbackPeer::LoopbackPeer(uint16_t port) : fd_(ConnectLoopback(port)), connected_(fd_ >= 0) {}

LoopbackPeer::~LoopbackPeer() { Close(); }

// The moved-from peer is left with -1, so its destructor closes nothing.
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept {
  if (this != &other) {
    // This peer's own descriptor is closed before it takes the other's.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    connected_ = other.connected_;
  }
  return *this;
}

// Loops because send may take only part of the span, and retries on EINTR. A failed or zero send
// returns false. MSG_NOSIGNAL makes a send on a closed connection an error instead of raising
// SIGPIPE.
bool LoopbackPeer::Send(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool LoopbackPeer::ClosedByServer() {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  // A timeout of 0 makes poll return at once; nothing readable means the connection is still open.
  if (::poll(&p, 1, 0) <= 0) return false;
  char byte;
  // The server never answers: anything readable is its end or its reset.
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
  // A recv of 0 is an orderly end; any error other than would-block counts as a reset.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void LoopbackPeer::Reset() {
  if (fd_ < 0) return;
  // SO_LINGER set on with a zero timeout makes the close below send a reset instead of a normal
  // end.
  const linger abortive{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  Close();
}

void LoopbackPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Opens a fresh connection for each call; the peer's destructor closes it once the send returns.
bool SendPacket(uint16_t port, std::span<const uint8_t> bytes) {
  LoopbackPeer peer(port);
  return peer.Connected() && peer.Send(bytes);
}

std::optional<std::string> HttpGet(uint16_t port, const std::string& path) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return std::nullopt;
  // A 10-second receive timeout makes recv fail, which ends the read loop when the server neither
  // finishes nor closes.
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::string answer;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    // Read until the whole body (Content-Length) or the end of the stream.
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      const auto headerEnd = answer.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      const auto length = answer.find("Content-Length: ");
      // Stops once the buffer holds the head, its 4-byte blank line and Content-Length bytes of
      // body (16 is the length of "Content-Length: "). With the head ending at 100 and a length of
      // 5, it stops at 109 bytes. Without the header, it reads until the stream ends.
      if (length != std::string::npos && length < headerEnd &&
          answer.size() >= headerEnd + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10))
        break;
    }
  }
  ::close(fd);
  const auto headerEnd = answer.find("\r\n\r\n");
  // Any answer other than 200, or one whose head never ended, gives no value.
  if (answer.rfind("HTTP/1.1 200", 0) != 0 || headerEnd == std::string::npos) return std::nullopt;
  return answer.substr(headerEnd + 4);
}

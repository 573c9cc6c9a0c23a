#pragma once
// A TCP client on 127.0.0.1 that a test drives by hand, one step at a time,
// so hundreds of them fit on one thread: connect, send, look whether the
// server has closed, reset. Connecting, sending and closing do not need the
// server to accept first (the listen backlog takes the connection), so a
// test can use one on the thread that runs the server. Plain sockets.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class LoopbackClient {
public:
  // Connects to 127.0.0.1:port (blocking; the listen backlog completes it).
  explicit LoopbackClient(uint16_t port);
  // Where the connection comes from, and how much the system may hold of
  // what the server sends before the client reads.
  struct From {
    uint8_t lastByte = 1;   // from 127.0.0.lastByte
    int receiveBuffer = 0;  // SO_RCVBUF; 0: the system's
  };
  LoopbackClient(uint16_t port, const From& from);
  ~LoopbackClient();
  LoopbackClient(LoopbackClient&& other) noexcept;
  LoopbackClient& operator=(LoopbackClient&& other) noexcept;
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connected() const { return connected_; }
  // The client's own port (the server sees the peer 127.0.0.1:LocalPort());
  // 0 when not connected.
  uint16_t LocalPort() const;
  bool Open() const { return fd_ >= 0; }
  // Sends every byte; false when the connection is gone.
  bool Send(std::span<const uint8_t> bytes);
  // Without waiting: sends what the system takes now. The number of bytes
  // sent (0 when it takes none now), -1 when the connection is gone.
  long SendSome(std::span<const uint8_t> bytes);
  // Without waiting: true once the server has closed or reset the
  // connection (end of stream or an error on it).
  bool ClosedByServer();
  // Without waiting: appends what the server has sent to into. False once
  // the server has closed or reset the connection (what came before its
  // end is appended first).
  bool Receive(std::string& into);
  // Closes with an abortive close: the server gets a reset, not an end.
  void Reset();
  void Close();

private:
  int fd_ = -1;
  bool connected_ = false;
};

// One packet as a sender sends it: connect, send, close. False when the
// connection or the send failed.
bool SendPacket(uint16_t port, std::span<const uint8_t> bytes);

// A TCP port on 127.0.0.1 that nothing listens on right now (0 when none
// could be had): a connect there is refused.
uint16_t FreePort();

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// signview against slow and hostile clients, as a real server on loopback:
// hundreds of connections that send nothing, peers that trickle one byte a
// second, packets of awkward sizes, random bytes and resets, and more
// connections than it has file descriptors for. Through all of it a normal
// client's texts must reach the sign at the next tick, and every
// connection must end up served and closed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include <QJsonDocument>
#include <QJsonObject>

#include "HttpFetch.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "RawWebSocket.h"
#include "SignviewChild.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// signview closes a connection that has sent nothing for this long.
constexpr milliseconds kIdleTimeout{10000};
// It takes at most this many bytes of a connection.
constexpr std::size_t kReceiveSize = 2048;
// The sign's text is the packet after its start and address bytes.
constexpr std::size_t kTextSize = 1022;

const std::regex kStampLine(R"(^\d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d -> Read String \[Hex\]:$)");

// The soft limit of open files raised to the hard limit: the test holds
// hundreds of sockets. Returns the limit now in force.
rlim_t RaiseOwnFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// A folder of its own for the run's settings file, removed at the end.
class TempDir {
public:
  TempDir() {
    char name[] = "/tmp/signview-reliability-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// What /state.json says of the sign.
struct SignNow {
  int64_t tick = -1;
  std::string textHex;  // "54 31 03"
  int64_t packets = -1;
};

std::optional<SignNow> SignFromJson(const QByteArray& json) {
  const QJsonObject state = QJsonDocument::fromJson(json).object();
  if (state.isEmpty()) return std::nullopt;
  return SignNow{state["tick"].toInteger(-1),
                 state["text"].toObject()["hex"].toString().toStdString(),
                 state["packets"].toInteger(-1)};
}

std::optional<SignNow> ReadSign(uint16_t httpPort) {
  const HttpReply reply = Fetch(QString("http://127.0.0.1:%1/state.json").arg(httpPort));
  if (reply.status != 200) return std::nullopt;
  return SignFromJson(reply.body);
}

// One HTTP/1.1 connection kept alive for many requests, as a page that
// polls the sign holds it: it keeps its place among the server's
// connections while others flood the port. Blocking, with a time-out.
class KeptHttp {
public:
  explicit KeptHttp(uint16_t port) : port_(port) {}
  ~KeptHttp() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Connects and asks for the sign's state once: whether the sign
  // answered on the kept connection.
  bool Connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval wait{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           State().has_value();
  }
  // The body of a 200 answer to GET path, or nothing.
  std::optional<QByteArray> Get(const std::string& path) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: sign\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
      return std::nullopt;
    std::string in;
    char buffer[65536];
    std::size_t headEnd = std::string::npos, length = 0;
    while (headEnd == std::string::npos || in.size() < headEnd + length) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      in.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
        headEnd += 4;
        const auto at = in.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) return std::nullopt;
        length = std::stoul(in.substr(at + 16));
      }
    }
    if (in.rfind("HTTP/1.1 200 ", 0) != 0) return std::nullopt;
    return QByteArray::fromStdString(in.substr(headEnd, length));
  }
  std::optional<SignNow> State() {
    const auto body = Get("/state.json");
    return body ? SignFromJson(*body) : std::nullopt;
  }

private:
  uint16_t port_;
  int fd_ = -1;
};

// A raw connection to a port that sends start and then nothing more.
int StalledConnection(uint16_t port, const std::string& start) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  if (!start.empty()) ::send(fd, start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return fd;
}

// The sign's text after packet, as /state.json spells it: the bytes after
// the start and address bytes, up to the first zero.
std::string TextHexOf(std::span<const uint8_t> packet) {
  std::string hex;
  for (std::size_t i = 2; i < packet.size() && i < 2 + kTextSize && packet[i] != 0; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, hex.empty() ? "%02X" : " %02X", packet[i]);
    hex += pair;
  }
  return hex;
}

std::vector<uint8_t> TextPacket(const std::string& text) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The log's dump line of what a connection that sent bytes delivers.
std::string DumpOf(std::span<const uint8_t> bytes) {
  return HexDump(bytes.first(std::min(bytes.size(), kReceiveSize)));
}

// Each dump line of the log, checked to follow its time-stamp line.
std::vector<std::string> DumpLines(const SignviewChild::Lines& lines) {
  std::vector<std::string> dumps;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (std::regex_match(lines[i - 1], kStampLine)) dumps.push_back(lines[i]);
  return dumps;
}

// Every stamp line's dump line is there (a batch may still be on its way).
bool LogHasDumps(const SignviewChild::Lines& lines, std::size_t count) {
  return DumpLines(lines).size() >= count;
}

// A packet on its way to the sign: sent while the sign showed tick sentAt.
struct TextInFlight {
  std::string expectedHex;
  int64_t sentAt = 0;
};

// A peer that sends one byte a second for as long as its connection takes
// them.
struct SlowPeer {
  LoopbackClient peer;
  Clock::time_point nextByte;
  bool sent = false;    // its first byte is out
  bool served = false;  // the server has closed the connection since
};

class HostileClientsTest : public testing::Test {
protected:
  void SetUp() override { fileLimit = RaiseOwnFileLimit(); }

  // signview --headless on the test's settings file, with the open-file
  // limit given (or this process's), once it has shown its first tick;
  // nothing, with the failure and what signview wrote recorded, when it
  // did not start or show one.
  std::unique_ptr<SignviewChild> StartTheSign(std::optional<rlimit> limit = {}) {
    auto child = StartHeadless(SIGNVIEW_EXE, dir.File("signview.INI"), {}, true, limit);
    if (!child->Started()) {
      ADD_FAILURE() << "signview did not start: " << child->Err();
      return nullptr;
    }
    if (!WaitForTheSign(*child)) {
      ADD_FAILURE() << "signview showed no tick: " << child->Err();
      return nullptr;
    }
    return child;
  }

  // Waits until the sign has shown its first tick; the state then.
  std::optional<SignNow> WaitForTheSign(const SignviewChild& sign) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      if (auto now = ReadSign(sign.HttpPort()); now && now->tick > 0) return now;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return std::nullopt;
  }

  // Sends a text and follows the sign until it shows it. How many ticks
  // after the one shown at the send it showed (1 or 2), or nothing when
  // the sign had gone two ticks past that one without it.
  std::optional<int64_t> SendAndFollow(const SignviewChild& sign, const std::string& text,
                                       KeptHttp* observer = nullptr) {
    const auto read = [&] { return observer ? observer->State() : ReadSign(sign.HttpPort()); };
    const auto before = read();
    if (!before) return std::nullopt;
    const auto packet = TextPacket(text);
    if (!SendPacket(sign.PacketPort(), packet)) return std::nullopt;
    const std::string expected = TextHexOf(packet);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
      const auto now = read();
      if (now && now->textHex == expected) return now->tick - before->tick;
      if (now && now->tick > before->tick + 2) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return std::nullopt;
  }

  rlim_t fileLimit = 0;
  TempDir dir;
};

TEST_F(HostileClientsTest, TextsShowAtTheNextTickWhileIdleAndSlowPeersHoldConnections) {
  constexpr int kIdle = 500;
  constexpr int kSlowPeers = 20;
  constexpr int kTexts = 40;
  if (fileLimit < 2 * kIdle + 200)
    GTEST_SKIP() << "the open-file limit " << fileLimit << " is too low";
  // Started with a soft limit of 256 open files, far below its 500 idle
  // connections: signview must raise its own limit to hold them.
  const rlimit childLimit{256, fileLimit};
  const auto child = StartTheSign(childLimit);
  ASSERT_TRUE(child);
  SignviewChild& sign = *child;

  const auto start = Clock::now();
  std::vector<LoopbackClient> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.emplace_back(sign.PacketPort());
    ASSERT_TRUE(idle.back().Connected()) << i;
  }
  std::vector<std::optional<milliseconds>> idleClosedAfter(kIdle);
  int idleOpen = kIdle;

  std::vector<SlowPeer> slow;
  int slowConnections = 0, slowBytes = 0;
  auto newSlowPeer = [&](Clock::time_point now) {
    ++slowConnections;
    return SlowPeer{LoopbackClient(sign.PacketPort()), now + std::chrono::seconds(1)};
  };
  for (int i = 0; i < kSlowPeers; ++i) {
    slow.push_back(newSlowPeer(Clock::now()));
    slow.back().nextByte += milliseconds(50 * i);  // spread over the second
  }

  // One loop drives every peer, so no slow byte arrives between a text and
  // the tick that should show it (the sign shows the latest packet).
  std::vector<std::string> lateTexts;
  int shownAfter[3] = {0, 0, 0};  // texts shown 0, 1 and 2 ticks after the send
  int textsSent = 0;
  const uint8_t slowByte[] = {'S'};
  const auto deadline = start + kIdleTimeout + std::chrono::seconds(30);
  while ((idleOpen > 0 || textsSent < kTexts) && Clock::now() < deadline) {
    const auto now = Clock::now();
    for (int i = 0; i < kIdle; ++i) {
      if (!idle[i].Open() || !idle[i].ClosedByServer()) continue;
      idleClosedAfter[i] = std::chrono::duration_cast<milliseconds>(now - start);
      idle[i].Close();
      --idleOpen;
    }
    // A slow peer that has sent and is not yet closed holds back the next
    // text: its byte may still be on its way to the sign.
    bool slowPending = false;
    for (SlowPeer& s : slow) {
      if (s.sent && !s.served) s.served = s.peer.ClosedByServer();
      if (now >= s.nextByte) {
        // Once the connection refuses bytes, a new slow peer takes its place.
        if (!s.peer.Send(slowByte)) {
          s = newSlowPeer(now);
          continue;
        }
        ++slowBytes;
        s.sent = true;
        s.nextByte += std::chrono::seconds(1);
      }
      slowPending |= s.sent && !s.served;
    }
    if (!slowPending && textsSent < kTexts) {
      const std::string text = "Text " + std::to_string(textsSent++);
      if (auto ticks = SendAndFollow(sign, text))
        ++shownAfter[std::clamp<int64_t>(*ticks, 0, 2)];
      else
        lateTexts.push_back(text);
    }
    std::this_thread::sleep_for(milliseconds(5));
  }

  // A slow peer made near the end has not sent yet: its byte goes now, so
  // that it is served and not closed as idle.
  for (SlowPeer& s : slow) {
    if (!s.sent && s.peer.Send(slowByte)) {
      ++slowBytes;
      s.sent = true;
    }
  }

  EXPECT_EQ(textsSent, kTexts);
  EXPECT_TRUE(lateTexts.empty()) << lateTexts.size()
                                 << " texts not shown by the second tick, the first "
                                 << (lateTexts.empty() ? "" : lateTexts.front());
  EXPECT_EQ(idleOpen, 0) << "idle connections never closed";
  // The time-out is a coarse Qt timer, which may fire up to 5 % early.
  for (int i = 0; i < kIdle; ++i) {
    if (idleClosedAfter[i]) {
      EXPECT_GE(*idleClosedAfter[i], kIdleTimeout * 95 / 100) << "closed before its time-out";
    }
  }

  // Every connection was counted, and every one of them logged once it
  // ended: the idle ones with an empty dump, the slow ones with their one
  // byte (the server never waited for the second).
  const int accepted = kIdle + slowConnections + kTexts;
  std::optional<SignNow> last;
  const auto counted = [&] {
    last = ReadSign(sign.HttpPort());
    return last && last->packets == accepted;
  };
  for (int i = 0; i < 500 && !counted(); ++i) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_TRUE(last && last->packets == accepted)
      << (last ? last->packets : -1) << " of " << accepted;
  int slowServed = 0;
  for (SlowPeer& s : slow) {
    for (int i = 0; i < 1000 && s.sent && !s.served; ++i) {
      s.served = s.peer.ClosedByServer();
      if (!s.served) std::this_thread::sleep_for(milliseconds(10));
    }
    slowServed += s.served ? 1 : 0;
  }
  slowServed += slowConnections - kSlowPeers;  // replaced ones were all served
  ASSERT_TRUE(
      sign.WaitForOut([&](const auto& l) { return LogHasDumps(l, kIdle + slowServed + kTexts); },
                      std::chrono::seconds(10)));
  const auto dumps = DumpLines(sign.OutLines());
  EXPECT_EQ(std::count(dumps.begin(), dumps.end(), ""), kIdle);
  // Each idle one says why it was closed, after its two lines.
  const auto out = sign.OutLines();
  EXPECT_EQ(std::count(out.begin(), out.end(),
                       "Connection closed after 10 s without data; no packet was taken"),
            kIdle);
  EXPECT_EQ(std::count(dumps.begin(), dumps.end(), "53H,"), slowServed);
  EXPECT_EQ(dumps.size(), static_cast<std::size_t>(kIdle + slowServed + kTexts));
  EXPECT_GT(slowBytes, slowServed) << "the slow peers never sent a second byte";
  EXPECT_EQ(sign.Stop(), 0) << sign.Err();

  std::printf(
      "texts shown at the next tick: %d, at the second: %d, later or never: %zu; "
      "%d idle connections closed; %d slow connections served\n",
      shownAfter[0] + shownAfter[1], shownAfter[2], lateTexts.size(), kIdle - idleOpen, slowServed);
}

TEST_F(HostileClientsTest, AwkwardPacketsAreTakenUpTo2048BytesAndLoggedWhole) {
  const auto child = StartTheSign();
  ASSERT_TRUE(child);
  SignviewChild& sign = *child;

  // Packets with no zero byte, so every taken byte is dumped.
  auto packetOfSize = [](std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    if (size > 2) {
      bytes[0] = kPacketStart;
      bytes[1] = kBroadcastAddress;
      bytes[size - 1] = kPacketEnd;
    }
    return bytes;
  };
  std::vector<std::vector<uint8_t>> packets;
  for (std::size_t size : {0, 1, 2047, 2048, 4096}) packets.push_back(packetOfSize(size));
  std::mt19937 random(20261211);
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> bytes(std::uniform_int_distribution<std::size_t>(1, 3000)(random));
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    packets.push_back(std::move(bytes));
  }

  std::size_t served = 0;
  for (const auto& packet : packets) {
    ASSERT_TRUE(SendPacket(sign.PacketPort(), packet));
    ++served;
    ASSERT_TRUE(sign.WaitForOut([&](const auto& l) { return LogHasDumps(l, served); },
                                std::chrono::seconds(20)));
    EXPECT_EQ(DumpLines(sign.OutLines()).back(), DumpOf(packet)) << packet.size() << " bytes";
    // The packet reached the sign: the next tick shows its text (a random
    // packet's text may be a command, which changes no text).
    if (served <= 5) {
      const std::string expected =
          TextHexOf(std::span(packet).first(std::min(packet.size(), kReceiveSize)));
      for (int i = 0; i < 1000; ++i) {
        const auto now = ReadSign(sign.HttpPort());
        if (now && now->textHex == expected) break;
        std::this_thread::sleep_for(milliseconds(5));
      }
      const auto now = ReadSign(sign.HttpPort());
      EXPECT_TRUE(now && now->textHex == expected) << packet.size() << " bytes";
    }
  }

  // Peers that reset the connection: before sending, and right after.
  constexpr int kResets = 20;
  for (int i = 0; i < kResets; ++i) {
    LoopbackClient peer(sign.PacketPort());
    ASSERT_TRUE(peer.Connected());
    if (i % 2) peer.Send(TextPacket("reset"));
    peer.Reset();
  }
  served += kResets;
  ASSERT_TRUE(sign.WaitForOut([&](const auto& l) { return LogHasDumps(l, served); },
                              std::chrono::seconds(20)));
  const auto dumps = DumpLines(sign.OutLines());
  for (std::size_t i = dumps.size() - kResets; i < dumps.size(); ++i)
    EXPECT_TRUE(dumps[i].empty() || dumps[i] == DumpOf(TextPacket("reset"))) << dumps[i];

  // After all of it the sign still takes a text at the next tick.
  EXPECT_TRUE(SendAndFollow(sign, "Still here").has_value());
  const auto now = ReadSign(sign.HttpPort());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->packets, static_cast<int64_t>(served + 1));
  EXPECT_EQ(sign.Stop(), 0) << sign.Err();
}

TEST_F(HostileClientsTest, AfterEveryFileDescriptorWasTakenTheSignAcceptsAgain) {
#ifdef LUMIDOT_UNDEFINED_SANITIZER
  // UBSan's check of an object's dynamic type reads its memory through a
  // pipe of its own; with every descriptor taken it cannot, and it stops
  // signview on a fault that is not there. The normal build runs this test.
  GTEST_SKIP() << "needs descriptors that UBSan's type check takes";
#endif
  // So few open files that the connections below cannot all be accepted at
  // once, and no higher hard limit to raise them to.
  constexpr int kConnections = 150;
  const rlimit childLimit{64, 64};
  const auto child = StartTheSign(childLimit);
  ASSERT_TRUE(child);
  SignviewChild& sign = *child;

  std::vector<LoopbackClient> peers;
  for (int i = 0; i < kConnections; ++i) {
    peers.emplace_back(sign.PacketPort());
    ASSERT_TRUE(peers.back().Connected()) << i;
  }
  std::this_thread::sleep_for(milliseconds(300));  // the sign runs out of descriptors
  peers.clear();                                   // each ends without a packet

  // Every one of them is served once descriptors are free again, and so is
  // the text after them.
  ASSERT_TRUE(sign.WaitForOut([&](const auto& l) { return LogHasDumps(l, kConnections); },
                              std::chrono::seconds(30)))
      << DumpLines(sign.OutLines()).size() << " of " << kConnections
      << " connections served; signview wrote: " << sign.Err();
  const auto text = TextPacket("Accepting again");
  ASSERT_TRUE(SendPacket(sign.PacketPort(), text));
  EXPECT_TRUE(sign.WaitForOut(
      [&](const auto& l) {
        return LogHasDumps(l, kConnections + 1) && DumpLines(l).back() == DumpOf(text);
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(sign.Stop(), 0) << sign.Err();
}

// The HTTP port flooded while texts are sent to the packet port: hundreds
// of connections that never finish a request, endless heads, requests with
// a body of 1 GiB, each kind over and over on threads of its own. A page
// that holds its connection keeps watching the sign, and every text is
// shown by the second tick after it was sent.
TEST_F(HostileClientsTest, AFloodOfHttpPeersDoesNotDelayTexts) {
  constexpr int kStalled = 300;
  constexpr int kTexts = 20;
  if (fileLimit < kStalled + 200)
    GTEST_SKIP() << "the open-file limit " << fileLimit << " is too low";
  const auto child = StartTheSign();
  ASSERT_TRUE(child);
  SignviewChild& sign = *child;
  KeptHttp observer(sign.HttpPort());
  ASSERT_TRUE(observer.Connect());

  std::vector<int> stalled;
  for (int i = 0; i < kStalled; ++i)
    stalled.push_back(StalledConnection(sign.HttpPort(), i % 2 ? "GET / HTTP/1.1\r\nHost:" : ""));

  std::atomic<bool> stop{false};
  std::atomic<long> flooded{0};
  // Sends start, then filler until the server ends the connection; again.
  auto flood = [&](std::string start, std::string filler) {
    while (!stop) {
      const int fd = StalledConnection(sign.HttpPort(), start);
      if (fd < 0) continue;
      const timeval wait{0, 200000};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      while (!stop) {
        const ssize_t n = ::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (n > 0) flooded += n;
      }
      ::close(fd);
    }
  };
  std::vector<std::thread> flooders;
  flooders.emplace_back(flood, "GET / HTTP/1.1\r\nX-Endless: ", std::string(65536, 'a'));
  flooders.emplace_back(flood, "GET /state.json HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n",
                        std::string(65536, 'b'));
  flooders.emplace_back(flood, "", "X-Header: endless\r\n");

  std::vector<std::string> late;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "Flooded " + std::to_string(i);
    const auto ticks = SendAndFollow(sign, text, &observer);
    if (!ticks || *ticks > 2) late.push_back(text);
  }
  stop = true;
  for (auto& t : flooders) t.join();
  for (int fd : stalled)
    if (fd >= 0) ::close(fd);

  EXPECT_TRUE(late.empty()) << late.size() << " texts not shown by the second tick, the first "
                            << (late.empty() ? "" : late.front());
  EXPECT_GT(flooded.load(), 1 << 20) << "the flood never got going";
  // The server kept its memory: the peers sent far more than it holds.
  std::ifstream status("/proc/" + std::to_string(sign.Pid()) + "/status");
  std::string line;
  long rssKb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) rssKb = std::stol(line.substr(6));
  EXPECT_LT(rssKb * 1024L, 200L << 20)
      << "peak resident memory " << rssKb << " kB after " << flooded.load() << " bytes sent";
  EXPECT_EQ(sign.Stop(), 0) << sign.Err();
  std::printf("HTTP flood: %ld bytes sent to the HTTP port, peak resident memory %ld kB\n",
              flooded.load(), rssKb);
}

// With few file descriptors and no higher limit to raise them to, hundreds
// of HTTP connections that never finish a request leave the packet intake
// its reserve: a text sent meanwhile is logged and shown at once. At 40
// descriptors the 32 HTTP connections alone would take every one left.
class StalledHttpTest : public HostileClientsTest, public testing::WithParamInterface<rlim_t> {};

TEST_P(StalledHttpTest, StalledHttpPeersLeaveDescriptorsForPackets) {
  constexpr int kStalled = 300;
  if (fileLimit < kStalled + 100)
    GTEST_SKIP() << "the open-file limit " << fileLimit << " is too low";
  const rlimit childLimit{GetParam(), GetParam()};
  const auto child = StartTheSign(childLimit);
  ASSERT_TRUE(child);
  SignviewChild& sign = *child;
  KeptHttp observer(sign.HttpPort());
  ASSERT_TRUE(observer.Connect());

  std::vector<int> stalled;
  for (int i = 0; i < kStalled; ++i) stalled.push_back(StalledConnection(sign.HttpPort(), "GET /"));
  std::this_thread::sleep_for(milliseconds(300));  // every one accepted or refused

  const auto text = TextPacket("Past the stalled peers");
  const auto ticks = SendAndFollow(sign, "Past the stalled peers", &observer);
  EXPECT_TRUE(ticks && *ticks <= 2) << "the text was not shown by the second tick";
  EXPECT_TRUE(sign.WaitForOut(
      [&](const auto& l) { return !DumpLines(l).empty() && DumpLines(l).back() == DumpOf(text); },
      std::chrono::seconds(5)))
      << "the packet was not logged";
  for (int fd : stalled)
    if (fd >= 0) ::close(fd);
  EXPECT_EQ(sign.Stop(), 0) << sign.Err();
}

INSTANTIATE_TEST_SUITE_P(FileLimits, StalledHttpTest, testing::Values(rlim_t{256}, rlim_t{40}),
                         [](const testing::TestParamInfo<rlim_t>& info) {
                           return "Limit" + std::to_string(info.param);
                         });

}  // namespace

// The live stream's WebSocket against clients that send too much or hold
// places: a frame announcing 1.5 GB is refused with close 1009 at once,
// and idle WebSockets from one address, then from others, leave the sign's
// state to every client.
TEST_F(HostileClientsTest, TheLiveStreamBoundsWhatAClientSendsAndHolds) {
  auto child = StartTheSign();
  ASSERT_TRUE(child);
  const uint16_t port = child->HttpPort();

  RawClient big(port);
  ASSERT_EQ(big.Open(GoodHandshake("/leds")).rfind("HTTP/1.1 101 ", 0), 0u);
  big.peer.Send(Bytes(ClientFrame(0x82, std::string(1024, 'x'), true, 1500000000ull)));
  const auto close = big.Await(0x8);
  ASSERT_TRUE(close) << "no close frame";
  EXPECT_EQ(close->CloseCode(), 1009);
  EXPECT_TRUE(big.EndsWithin(5000));

  std::vector<std::unique_ptr<RawClient>> idle;
  const auto openFrom = [&](uint8_t address, int count) {
    int opened = 0;
    for (int i = 0; i < count; ++i) {
      idle.push_back(std::make_unique<RawClient>(port, LoopbackClient::From{address}));
      const std::string head = idle.back()->Open(GoodHandshake("/leds"));
      if (head.rfind("HTTP/1.1 101 ", 0) == 0) {
        ++opened;
      } else {
        EXPECT_EQ(head.rfind("HTTP/1.1 503 ", 0), 0u) << head;
        idle.pop_back();  // a refused client goes, as a browser does
      }
    }
    return opened;
  };
  EXPECT_EQ(openFrom(1, 32), 8) << "WebSockets from one address";
  EXPECT_TRUE(ReadSign(port)) << "the state with one address's WebSockets open";
  EXPECT_EQ(openFrom(2, 8), 8);
  EXPECT_EQ(openFrom(3, 8), 0) << "WebSockets beyond their own places";
  EXPECT_TRUE(ReadSign(port)) << "the state with every WebSocket place taken";
}

// A client that asks for the sign's last minute as a large GIF again and
// again: the GIFs are made beside the sign, and texts sent meanwhile show
// at the next tick or the one after, as without it.
TEST_F(HostileClientsTest, AnimationsAreMadeWithoutHoldingTheSign) {
  auto child = StartHeadless(SIGNVIEW_EXE, dir.File("signview.INI"),
                             {"--columns", "240", "--lines", "20", "--rows", "4", "--color", "on"});
  ASSERT_TRUE(child->Started()) << child->Err();
  ASSERT_TRUE(WaitForTheSign(*child)) << child->Err();
  const SignviewChild& sign = *child;
  // Moving text: a new picture every tick, for a history worth a large GIF.
  const auto moving = [](int i) {
    std::string text = "$M";
    for (int k = 0; k < 8; ++k) text += "moving text " + std::to_string(i) + " ";
    return text;
  };
  ASSERT_TRUE(SendAndFollow(sign, moving(0)));
  const auto shown = ReadSign(sign.HttpPort());
  ASSERT_TRUE(shown);
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until) {  // 5 s of history
    const auto now = ReadSign(sign.HttpPort());
    if (now && now->tick >= shown->tick + 50) break;
    std::this_thread::sleep_for(milliseconds(20));
  }

  // One large GIF, and texts one after the other while it is made.
  std::atomic<bool> made{false};
  std::string gif;
  std::thread asking([&] {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(sign.HttpPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request =
        "GET /animation.gif?seconds=10&scale=4 HTTP/1.1\r\nConnection: close\r\n\r\n";
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
      char buffer[65536];
      ssize_t n;
      while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) gif.append(buffer, std::size_t(n));
    }
    ::close(s);
    made = true;
  });
  int during = 0, late = 0;
  for (int i = 1; i <= 40 && !made; ++i) {
    if (!SendAndFollow(sign, moving(i))) ++late;
    if (!made) ++during;
  }
  asking.join();
  EXPECT_EQ(gif.rfind("HTTP/1.1 200 ", 0), 0u) << gif.substr(0, 200);
  EXPECT_GE(during, 1) << "no text was shown while the GIF was made";
  EXPECT_EQ(late, 0) << "texts not shown within two ticks while the GIF was made";
}

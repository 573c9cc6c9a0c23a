// The TCP intake over real loopback connections: counting, the two log
// lines, the packet in the mailbox, and connections that send nothing,
// too little, too much or all at once.
#include <gtest/gtest.h>

#include <poll.h>

#include <set>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "LogSink.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "PacketIntake.h"
#include "PacketMailbox.h"
#include "WaitUntil.h"

namespace {

// A fixed clock makes every time stamp the same string; kStampLine is the line the intake logs for
// this moment, with the day before the month.
const QDateTime kClock(QDate(2026, 12, 11), QTime(9, 5, 7));
const QString kStampLine = "11.12.2026  09:05:07 -> Read String [Hex]:";

class IntakeTest : public testing::Test {
protected:
  void SetUp() override {
    // The clock is set before any connection is accepted, so every stamp the intake logs comes
    // from kClock and matches kStampLine.
    intake.SetClock([] { return kClock; });
    QObject::connect(&log, &LogSink::linesReady, [this](const QStringList& l) { lines += l; });
    // A second connection to the same signal, taking the kinds, keeps kinds in step with lines,
    // one entry for one line.
    QObject::connect(&log, &LogSink::linesReady,
                     [this](const QStringList&, const QList<LogKind>& k) { kinds += k; });
    QObject::connect(&intake, &PacketIntake::connectionCounted,
                     [this](int n) { counts.push_back(n); });
    // Port 0 lets the system choose a free port; Listen gives nullopt on success and a reason on
    // failure, as the port-in-use test checks.
    ASSERT_EQ(intake.Listen(0), std::nullopt);
    port = intake.Port();
    ASSERT_NE(port, 0);
  }

  bool WaitForLines(int n) {
    // Lines arrive in batches, so the wait is for at least n lines rather than exactly n.
    return WaitUntil([&] { return lines.size() >= n; });
  }

  // The packet now waiting in the mailbox (empty when none waits), without
  // its trailing zero bytes.
  std::vector<uint8_t> Waiting() {
    std::vector<uint8_t> slot(PacketMailbox::kSize);
    // Take gives false when no packet waits; the slot is the mailbox's full size, so the zero
    // padding after the packet is stripped to compare with what was sent.
    if (!mailbox.Take(slot)) return {};
    while (!slot.empty() && slot.back() == 0) slot.pop_back();
    return slot;
  }

  PacketMailbox mailbox;
  LogSink log{1};
  PacketIntake intake{mailbox, log};
  quint16 port = 0;
  QStringList lines;
  QList<LogKind> kinds;  // of lines, one for one
  std::vector<int> counts;
};

TEST_F(IntakeTest, APacketIsCountedLoggedAndLeftInTheMailbox) {
  const uint8_t abc[] = {'A', 'B', 'C'};
  const auto packet = BuildPacket(abc);
  ASSERT_TRUE(SendPacket(port, packet));
  ASSERT_TRUE(WaitForLines(2));
  // Each byte is dumped as two hex digits, an H and a comma, and BuildPacket framed ABC with 02,
  // FF before and 03 after.
  EXPECT_EQ(lines, QStringList({kStampLine, "02H,FFH,41H,42H,43H,03H,"}));
  EXPECT_EQ(kinds, QList<LogKind>({LogKind::kTimeStamp, LogKind::kDump}));
  EXPECT_EQ(counts, std::vector<int>{1});
  EXPECT_EQ(Waiting(), packet);
  // The intake closes the connection after its one receive, so none is left open.
  EXPECT_EQ(intake.OpenConnections(), 0);
}

TEST_F(IntakeTest, EachConnectionGetsTheNextNumber) {
  const uint8_t a[] = {'A'};
  ASSERT_TRUE(SendPacket(port, BuildPacket(a)));
  ASSERT_TRUE(WaitForLines(2));
  ASSERT_TRUE(SendPacket(port, BuildPacket(a)));
  ASSERT_TRUE(WaitForLines(4));
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  // The two connections took numbers 1 and 2, so the next one would get 3.
  EXPECT_EQ(intake.NextConnectionNumber(), 3);
}

TEST_F(IntakeTest, AZeroByteEndsTheDumpButNotThePacket) {
  const std::vector<uint8_t> packet = {0x02, 0x00, 'H', 'i', 0x03};
  ASSERT_TRUE(SendPacket(port, packet));
  ASSERT_TRUE(WaitForLines(2));
  // The dump stops at the zero byte after 02H, while the mailbox still gets all five bytes.
  EXPECT_EQ(lines[1], "02H,");
  EXPECT_EQ(Waiting(), packet);
}

TEST_F(IntakeTest, APeerThatClosesWithoutSendingLeavesTheEmptyPacket) {
  { LoopbackClient silent(port); }
  ASSERT_TRUE(WaitForLines(2));
  EXPECT_EQ(lines, QStringList({kStampLine, ""}));
  EXPECT_EQ(counts, std::vector<int>{1});
  // The slot is filled with 0xAA first, so the zeros checked below prove that Take wrote the empty
  // packet over the whole slot.
  std::vector<uint8_t> slot(PacketMailbox::kSize, 0xAA);
  ASSERT_TRUE(mailbox.Take(slot));  // published: the display goes blank
  EXPECT_EQ(slot, std::vector<uint8_t>(PacketMailbox::kSize, 0));
}

TEST_F(IntakeTest, OnlyWhatArrivedAtTheFirstReceiveIsThePacket) {
  LoopbackClient client(port);
  ASSERT_TRUE(
      client.Send(Bytes("\x02\xff"
                        "AB")));
  ASSERT_TRUE(WaitForLines(2));
  client.Send(Bytes("C\x03"));  // too late: the connection is done
  client.Close();
  // The wait gives a wrongly taken second piece time to show up in the log before the check.
  QTest::qWait(50);
  EXPECT_EQ(lines, QStringList({kStampLine, "02H,FFH,41H,42H,"}));
  EXPECT_EQ(Waiting(), Bytes("\x02\xff"
                             "AB"));
}

TEST_F(IntakeTest, OfTwoQuickPacketsBothAreLoggedAndTheSecondWaits) {
  const uint8_t one[] = {'1'}, two[] = {'2'};
  ASSERT_TRUE(SendPacket(port, BuildPacket(one)));
  ASSERT_TRUE(SendPacket(port, BuildPacket(two)));
  ASSERT_TRUE(WaitForLines(4));
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(lines[1], "02H,FFH,31H,03H,");
  EXPECT_EQ(lines[3], "02H,FFH,32H,03H,");
  // The mailbox holds one packet, so the second publish replaced the first even though both were
  // logged.
  EXPECT_EQ(Waiting(), BuildPacket(two));
}

TEST_F(IntakeTest, ALongPacketIsTakenUpTo2048BytesAndDumpedWhole) {
  std::vector<uint8_t> packet(3000, 'A');
  packet[0] = 0x02;
  packet[1] = 0xFF;
  // The 03 at index 2047 ends the first 2048 bytes as a whole frame; the remaining 952 bytes are
  // never taken.
  packet[2047] = 0x03;
  ASSERT_TRUE(SendPacket(port, packet));
  ASSERT_TRUE(WaitForLines(2));
  const std::vector<uint8_t> taken(packet.begin(), packet.begin() + 2048);
  // Four characters per byte: 2048 × 4 = 8192 characters in the dump line.
  EXPECT_EQ(lines[1].size(), 2048 * 4);
  EXPECT_EQ(lines[1].toStdString(), HexDump(taken));
  EXPECT_EQ(Waiting(), taken);
}

TEST_F(IntakeTest, AnIdleConnectionNeitherEmptiesNorReplacesAWaitingPacket) {
  // 300 ms here is what the status line below reports as 0.3 s.
  intake.SetIdleTimeout(300);
  const uint8_t text[] = {'W', 'a', 'i', 't'};
  ASSERT_TRUE(SendPacket(port, BuildPacket(text)));
  ASSERT_TRUE(WaitForLines(2));

  LoopbackClient idle(port);
  // counts reaching 2 means the idle connection was accepted and numbered, though it has sent
  // nothing.
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 2; }));
  EXPECT_TRUE(mailbox.Ready());  // counted, and the packet still waits
  EXPECT_EQ(intake.OpenConnections(), 1);

  // After the time-out: logged like a failed receive, with a line that
  // says why, and nothing published.
  ASSERT_TRUE(WaitForLines(5));
  // mid(2) skips the first packet's two lines; the time-out adds a stamp, an empty dump and a
  // status line.
  EXPECT_EQ(lines.mid(2), QStringList({kStampLine, "",
                                       "Connection closed after 0.3 s without data; no packet "
                                       "was taken"}));
  EXPECT_EQ(kinds.mid(2), QList<LogKind>({LogKind::kTimeStamp, LogKind::kDump, LogKind::kStatus}));
  EXPECT_EQ(intake.OpenConnections(), 0);
  EXPECT_EQ(Waiting(), BuildPacket(text));
}

// Data that has arrived when the idle timer fires is the packet, whichever
// of the two the event loop would look at first: here the timer goes off
// while the bytes lie in the kernel, before the loop has seen them.
TEST_F(IntakeTest, DataThatArrivedBeforeTheIdleTimeOutIsThePacketEvenWhenTheTimerComesFirst) {
  LoopbackClient client(port);
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 1; }));  // accepted, timer running
  // The socket is found as a child of the intake and its idle timer as a child of the socket,
  // which this test relies on.
  const auto sockets = intake.findChildren<QTcpSocket*>();
  ASSERT_EQ(sockets.size(), 1);
  auto* idle = sockets[0]->findChild<QTimer*>();
  ASSERT_NE(idle, nullptr);
  const uint8_t text[] = {'L', 'a', 't', 'e'};
  const auto packet = BuildPacket(text);
  ASSERT_TRUE(client.Send(packet));
  // Without the event loop: wait for the bytes in the kernel, then fire
  // the timer.
  pollfd arrived{static_cast<int>(sockets[0]->socketDescriptor()), POLLIN, 0};
  // poll waits up to 10 s for the bytes to be readable in the kernel without running the event
  // loop, so readyRead has not been handled yet.
  ASSERT_EQ(::poll(&arrived, 1, 10000), 1);
  // Calling timeout directly runs the idle handler now, ahead of readyRead; the expected lines
  // show it still takes the arrived bytes.
  ASSERT_TRUE(QMetaObject::invokeMethod(idle, "timeout", Qt::DirectConnection));
  ASSERT_TRUE(WaitForLines(2));
  EXPECT_EQ(lines, QStringList({kStampLine, QString::fromStdString(HexDump(packet))}));
  EXPECT_EQ(Waiting(), packet);
  EXPECT_EQ(intake.OpenConnections(), 0);
}

TEST_F(IntakeTest, TwoHundredConnectionsAtOnceAreAllServed) {
  constexpr int kClients = 200;
  std::vector<LoopbackClient> clients;
  std::set<QString> expected;
  for (int i = 0; i < kClients; ++i) {
    // All 200 clients connect before any sends, so all are open together.
    clients.emplace_back(port);
    ASSERT_TRUE(clients.back().Connected()) << i;
  }
  for (int i = 0; i < kClients; ++i) {
    const std::string text = "packet " + std::to_string(i);
    const auto packet =
        BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(clients[i].Send(packet));
    expected.insert(QString::fromStdString(HexDump(packet)));
  }
  for (auto& c : clients) c.Close();

  // Each connection gives a stamp and a dump; the loop below assumes each stamp is followed
  // directly by its own dump.
  ASSERT_TRUE(WaitForLines(2 * kClients)) << lines.size();
  std::vector<int> wanted(kClients);
  for (int i = 0; i < kClients; ++i) wanted[i] = i + 1;
  // Numbers follow the order of acceptance, 1 to 200, but the dumps are compared as a set because
  // their order is not fixed.
  EXPECT_EQ(counts, wanted);
  std::set<QString> dumps;
  for (int i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], kStampLine);
    dumps.insert(lines[i + 1]);
  }
  EXPECT_EQ(dumps, expected);
  EXPECT_EQ(intake.OpenConnections(), 0);
}

TEST_F(IntakeTest, APortInUseIsRefusedAndTheServerBeforeKeepsListening) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
  // The port is held by another server, so Listen fails with a non-empty reason and the intake
  // keeps its old port.
  const auto reason = intake.Listen(other.serverPort());
  ASSERT_TRUE(reason.has_value());
  EXPECT_FALSE(reason->isEmpty());
  EXPECT_EQ(intake.Port(), port);
  const uint8_t a[] = {'A'};
  ASSERT_TRUE(SendPacket(port, BuildPacket(a)));
  ASSERT_TRUE(WaitForLines(2));
}

TEST_F(IntakeTest, AConnectionBeingServedSurvivesAChangeOfPort) {
  LoopbackClient client(port);
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 1; }));
  // A new port is taken while the accepted connection waits, and that connection is still read and
  // logged.
  ASSERT_EQ(intake.Listen(0), std::nullopt);
  EXPECT_NE(intake.Port(), port);
  const uint8_t a[] = {'A'};
  ASSERT_TRUE(client.Send(BuildPacket(a)));
  ASSERT_TRUE(WaitForLines(2));
  EXPECT_EQ(lines[1], "02H,FFH,41H,03H,");
}

}  // namespace

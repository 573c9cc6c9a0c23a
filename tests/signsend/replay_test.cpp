// signsend --replay on the real program: a recording's packets sent as
// recorded, one connection each, no sooner than their gaps divided by the
// speed; refusals and a missing sign end with their exit codes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "LoopbackClient.h"
#include "LoopbackListener.h"
#include "PacketRecording.h"
#include "QtPrinting.h"
#include "SendCommandLine.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the built signsend while this thread's event loop serves the peers.
Outcome Replay(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(SIGNSEND_EXE), arguments);
  EXPECT_TRUE(process.waitForStarted(10000));
  process.closeWriteChannel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
  Outcome run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QStringList To(quint16 port) { return {"--host", "127.0.0.1", "--port", QString::number(port)}; }

QByteArray Bytes(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A recording written as a recorder writes it, with these packets at these
// milliseconds.
QString WriteRecording(const QTemporaryDir& dir, const std::vector<RecordedPacket>& packets,
                       const char* tail = "") {
  const QString path = dir.filePath("packets.jsonl");
  std::string error;
  {
    auto writer = RecordingWriter::Create(path.toStdString(), &error);
    EXPECT_TRUE(writer) << error;
    for (const auto& p : packets) EXPECT_FALSE(writer->Append(p));
  }
  if (*tail) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::Append));
    file.write(tail);
  }
  return path;
}

// A peer that notes when each connection came, in ms from its start, and
// what each one brought once it is closed.
class TimedPeer : public QObject {
public:
  TimedPeer() {
    clock_.start();
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        arrivals_.push_back(clock_.elapsed());
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
          closed_.push_back(socket->readAll());
          socket->deleteLater();
        });
      }
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  const std::vector<qint64>& Arrivals() const { return arrivals_; }
  const std::vector<QByteArray>& Closed() const { return closed_; }
  bool WaitForClosed(std::size_t count) {
    return QTest::qWaitFor([&] { return closed_.size() >= count; }, 10000);
  }

private:
  QElapsedTimer clock_;
  std::vector<qint64> arrivals_;
  std::vector<QByteArray> closed_;
  QTcpServer server_;
};

const std::vector<RecordedPacket> kPackets = {
    {1000, "2026-03-05T07:08:09.000", "127.0.0.1:40000", {0x02, 0xFF, 'O', 'n', 'e', 0x03}},
    {1400, "2026-03-05T07:08:09.400", "127.0.0.1:40001", {}},  // a connection that sent nothing
    {1900, "2026-03-05T07:08:09.900", "127.0.0.1:40002", {0x02, 0x05, '$', 'Z', '1', 0x03}},
};

TEST(Replay, SendsEachPacketAsRecordedOnAConnectionOfItsOwn) {
  QTemporaryDir dir;
  // A last line torn by a recorder's crash is named and skipped.
  const QString recording = WriteRecording(dir, kPackets, "{\"ms\":2000,\"hex\":\"02FF");
  TimedPeer peer;
  const Outcome run = Replay(To(peer.Port()) << "--replay" << recording << "--speed"
                                             << "2");
  EXPECT_EQ(run.exitCode, kExitSent) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("line 4")) << run.err.toStdString();
  EXPECT_EQ(run.out,
            "Connect OK\nSend : 02FF4F6E6503\nDisconnect OK\n"
            "Connect OK\nSend : \nDisconnect OK\n"
            "Connect OK\nSend : 0205245A3103\nDisconnect OK\n");
  ASSERT_TRUE(peer.WaitForClosed(3));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(peer.Closed()[i], Bytes(kPackets[i].bytes)) << i;
  // At speed 2 the gaps of 400 and 500 ms take at least 200 and 250 ms.
  // Counted from the peer's start, before signsend was started: a busy
  // test process may note the first arrival late, never an arrival early.
  ASSERT_EQ(peer.Arrivals().size(), 3u);
  EXPECT_GE(peer.Arrivals()[1], 200);
  EXPECT_GE(peer.Arrivals()[2], 450);
}

TEST(Replay, SpeedZeroSendsWithoutWaiting) {
  QTemporaryDir dir;
  std::vector<RecordedPacket> packets = kPackets;
  packets[2].ms = 1000000;  // a gap of a quarter of an hour
  const QString recording = WriteRecording(dir, packets);
  LoopbackListener peer;
  const Outcome run = Replay(To(peer.Port()) << "--replay" << recording << "--speed"
                                             << "0");
  EXPECT_EQ(run.exitCode, kExitSent) << run.err.toStdString();
  ASSERT_TRUE(peer.WaitForClosed(3));
  EXPECT_EQ(peer.Closed()[2], Bytes(packets[2].bytes));
}

TEST(Replay, LinesBeyondAPacketAreNamedAndSkippedAndTheOthersSent) {
  // A 20 MB line and a packet one byte longer than the sign's intake takes
  // between two packets.
  QTemporaryDir dir;
  const QString recording =
      WriteRecording(dir, {kPackets[0]},
                     (std::string(20 * 1024 * 1024, '{') + "\n" +
                      RecordingLine({1, "", "", std::vector<uint8_t>(2049, 0x41), ""}) + "\n" +
                      RecordingLine(kPackets[2]) + "\n")
                         .c_str());
  TimedPeer peer;
  const Outcome run = Replay(To(peer.Port()) << "--replay" << recording << "--speed"
                                             << "0");
  EXPECT_EQ(run.exitCode, kExitSent) << run.err.left(1000).toStdString();
  ASSERT_TRUE(peer.WaitForClosed(2));
  EXPECT_EQ(peer.Closed(),
            (std::vector<QByteArray>{Bytes(kPackets[0].bytes), Bytes(kPackets[2].bytes)}));
  EXPECT_EQ(run.err, "signsend: " + recording +
                         " line 2: the line is longer than 8192 characters, more than a packet of "
                         "2048 bytes needs; skipped\n"
                         "signsend: " +
                         recording +
                         " line 3: \"hex\" holds more than the 2048 bytes the sign takes in one "
                         "packet; skipped\n");
}

TEST(Replay, FailuresEndWithTheirExitCodeAndAMessage) {
  QTemporaryDir dir;
  const QString recording = WriteRecording(dir, kPackets);
  const QString empty = dir.filePath("empty.jsonl");
  QFile(empty).open(QIODevice::WriteOnly);
  const QString junk = dir.filePath("junk.jsonl");
  {
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 150; ++i) file.write("not a packet\n");
    file.write(QByteArray::fromStdString(RecordingLine(kPackets[0]) + "\n"));
  }
  LoopbackListener peer;
  const QString nobody = QString::number(FreePort());
  const struct {
    QStringList arguments;
    int exitCode;
    QString message;
  } cases[] = {
      {{"--host", "127.0.0.1", "--port", nobody, "--replay", recording},
       kExitNoConnection,
       "Error connection to 127.0.0.1 port " + nobody},
      {To(peer.Port()) << "--replay" << dir.filePath("missing.jsonl"), kExitUsage, "missing.jsonl"},
      {To(peer.Port()) << "--replay" << empty, kExitUsage, "holds no packet"},
      {To(peer.Port()) << "--replay" << recording << "--speed"
                       << "-1",
       kExitUsage, "--speed '-1'"},
      {To(peer.Port()) << "--replay" << recording << "--speed"
                       << "fast",
       kExitUsage, "--speed 'fast'"},
      {To(peer.Port()) << "--replay" << recording << "--speed"
                       << "1e-15",
       kExitUsage, "--speed '1e-15' is not 0 or a number of at least 0.001"},
      {To(peer.Port()) << "--replay" << recording << "--speed"
                       << "0.0009",
       kExitUsage, "--speed '0.0009'"},
      {To(peer.Port()) << "--replay" << junk, kExitUsage,
       "junk.jsonl: stopped reading at line 100 after 100 lines that are no packet"},
      {To(peer.Port()) << "--speed"
                       << "2",
       kExitUsage, "--speed needs --replay"},
      {To(peer.Port()) << "--replay" << recording << "text", kExitUsage, "no TEXT"},
      {To(peer.Port()) << "--replay" << recording << "--address"
                       << "5",
       kExitUsage, "no --address"},
      {{"--replay", recording}, kExitUsage, "--host is required"},
  };
  for (const auto& c : cases) {
    const Outcome run = Replay(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.message))
        << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
  }
  // The connection that failed ended the replay; the refusals sent nothing.
  QTest::qWait(50);
  EXPECT_EQ(peer.Opened(), 0);
}

}  // namespace

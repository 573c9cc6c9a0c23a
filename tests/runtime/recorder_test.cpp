// The runtime's recorder over real loopback connections: every packet the
// intake takes is a line of the file as soon as it is taken (the file read
// while the recording still runs), with the sender and the sign's time;
// connections that time out are no packets; the log says where the sign
// records and how much; a file that cannot be written (or the settings
// file) leaves the recording before alone.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "FileText.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "PacketRecording.h"
#include "SettingsFile.h"
#include "SignRuntime.h"
#include "WaitUntil.h"

namespace {

std::vector<uint8_t> Packet(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

class RecorderTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    sign.SetClockStart(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    ASSERT_EQ(sign.Listen(0), std::nullopt);
    port = sign.Intake().Port();
  }

  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
  static Recording Read(const std::string& path) { return ParseRecording(ReadFileText(path)); }
  // Waits until the file holds n packets.
  static bool WaitForPackets(const std::string& path, std::size_t n) {
    return WaitUntil([&] { return Read(path).packets.size() >= n; });
  }
  bool Logged(const QString& line) {
    sign.Log().Flush();
    for (const auto& [number, text] : sign.State().LogSince(0))
      if (QString::fromStdString(text) == line) return true;
    return false;
  }
  std::size_t LogSize() {
    sign.Log().Flush();
    return sign.State().LogSince(0).size();
  }

  QTemporaryDir dir;
  SignRuntime sign{std::make_unique<FileSettingsStore>(
      [path = dir.filePath("signview.INI").toStdString()] { return SettingsFile::AtPath(path); })};
  quint16 port = 0;
};

TEST_F(RecorderTest, EveryPacketTakenIsALineAsSoonAsItIsTaken) {
  const std::string path = Path("packets.jsonl");
  ASSERT_EQ(sign.StartRecording(path), std::nullopt);
  EXPECT_EQ(sign.RecordingPath(), path);
  EXPECT_TRUE(Logged("Recording packets to " + QString::fromStdString(path)));

  const std::vector<std::vector<uint8_t>> sent = {Packet("One"), {}, Packet("$Z1OK")};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].empty()) {
      LoopbackClient silent(port);  // closes without sending: the empty packet
      silent.Close();
    } else {
      ASSERT_TRUE(SendPacket(port, sent[i]));
    }
    // In the file while the recording runs: nothing waits for a flush.
    ASSERT_TRUE(WaitForPackets(path, i + 1)) << i;
  }

  // A connection that sends nothing until its time-out brings no packet.
  sign.Intake().SetIdleTimeout(100);
  const std::size_t before = LogSize();
  LoopbackClient idle(port);
  ASSERT_TRUE(WaitUntil([&] { return LogSize() >= before + 2; }));

  const Recording recording = Read(path);
  EXPECT_TRUE(recording.problems.empty());
  ASSERT_EQ(recording.packets.size(), sent.size());
  const QRegularExpression peer(R"(^127\.0\.0\.1:\d+$)");
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const RecordedPacket& p = recording.packets[i];
    EXPECT_EQ(p.bytes, sent[i]) << i;
    EXPECT_TRUE(peer.match(QString::fromStdString(p.peer)).hasMatch()) << p.peer;
    // The sign's clock, to the millisecond.
    EXPECT_TRUE(QRegularExpression(R"(^2026-03-05T07:08:\d\d\.\d{3}$)")
                    .match(QString::fromStdString(p.time))
                    .hasMatch())
        << p.time;
    if (i > 0) {
      EXPECT_GE(p.ms, recording.packets[i - 1].ms);
    }
  }

  sign.StopRecording();
  EXPECT_EQ(sign.RecordingPath(), std::nullopt);
  EXPECT_TRUE(Logged("Recording stopped: 3 packets in " + QString::fromStdString(path)));
  ASSERT_TRUE(SendPacket(port, Packet("After")));
  ASSERT_TRUE(WaitUntil([&] { return sign.Intake().NextConnectionNumber() == 6; }));
  ASSERT_TRUE(WaitUntil([&] { return sign.Intake().OpenConnections() == 0; }));
  EXPECT_EQ(Read(path).packets.size(), 3u);
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenLeavesTheRecordingBeforeAlone) {
  const std::string first = Path("first.jsonl"), second = Path("second.jsonl");
  const std::string unwritable = Path("no/such/folder.jsonl");
  ASSERT_EQ(sign.StartRecording(first), std::nullopt);
  const auto error = sign.StartRecording(unwritable);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(unwritable), std::string::npos) << *error;
  EXPECT_EQ(sign.RecordingPath(), first);
  // Nor is the settings file a recording's, under any spelling of its path.
  WriteFileText(Path("signview.INI"), "[PC]\nRemote=10001\n");
  for (const std::string& settings :
       {Path("signview.INI"), dir.path().toStdString() + "/./signview.INI"}) {
    const auto refused = sign.StartRecording(settings);
    ASSERT_TRUE(refused) << settings;
    EXPECT_NE(refused->find("is the settings file"), std::string::npos) << *refused;
    EXPECT_EQ(ReadFileText(Path("signview.INI")), "[PC]\nRemote=10001\n");
    EXPECT_EQ(sign.RecordingPath(), first);
  }
  ASSERT_TRUE(SendPacket(port, Packet("One")));
  ASSERT_TRUE(WaitForPackets(first, 1));

  // A new recording ends the one before, which keeps what it took.
  ASSERT_EQ(sign.StartRecording(second), std::nullopt);
  EXPECT_TRUE(Logged("Recording stopped: 1 packet in " + QString::fromStdString(first)));
  ASSERT_TRUE(SendPacket(port, Packet("Two")));
  ASSERT_TRUE(WaitForPackets(second, 1));
  EXPECT_EQ(Read(first).packets.size(), 1u);
  EXPECT_EQ(Read(second).packets[0].bytes, Packet("Two"));

  // Stopping the sign ends the recording.
  sign.Stop(SignRuntime::FinalWrite::kSkip);
  EXPECT_EQ(sign.RecordingPath(), std::nullopt);
}

}  // namespace

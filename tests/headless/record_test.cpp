// signview --record and the live sign's pictures, on the real programs:
// a recording replayed with signsend --replay into a second signview gives
// the same final state; a recorder killed with SIGKILL while packets flow
// leaves every line before the kill whole; a file that cannot be written
// ends signview at start with exit code 2; /animation.gif and
// /display.png?scale=N of a running sign.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include "FileText.h"
#include "GifFrames.h"
#include "HeadlessSign.h"
#include "LoopbackClient.h"
#include "PacketRecording.h"
#include "SamePicture.h"

namespace {

const QStringList kSign{"--columns", "120", "--lines", "16", "--rows", "2", "--color", "on"};

std::vector<uint8_t> Bytes(const QByteArray& body) { return {body.begin(), body.end()}; }

// What a sign ends with that packets set: its text, its variables and its
// parameter memory.
QJsonObject FinalState(const QJsonObject& state) {
  return {{"text", state["text"]},
          {"variables", state["variables"]},
          {"parameters", state["parameters"]}};
}

TEST(HeadlessRecording, ReplayedIntoASecondSignItGivesTheSameFinalState) {
  HeadlessSign first;
  const QString recording = first.FilePath("packets.jsonl");
  ASSERT_TRUE(first.Start(QStringList(kSign) << "--record" << recording)) << first.StartProblem();
  const QStringList texts = {"$C2Text $F1$I1$F0 and $I2", "$Z1AB", "$Z2xyz", "$GP#", "$Z1CD"};
  // Several ticks apart, so that the replay, whose gaps may differ from
  // the recorded ones by a few milliseconds, brings each packet to a tick
  // of its own too (of two packets in one tick the sign takes the second).
  for (const QString& text : texts) {
    ASSERT_TRUE(first.Send({text}));
    ASSERT_TRUE(first.WaitTicks(3));
  }
  const QJsonObject expected = FinalState(first.State());
  EXPECT_EQ(expected["variables"].toArray()[1].toObject()["text"].toString(), "CD");
  EXPECT_EQ(expected["parameters"].toObject()["FLASHON"].toInt(), 28);
  ASSERT_EQ(first.Stop(), 0) << first.Err().toStdString();
  EXPECT_TRUE(first.Out().contains("Recording packets to " + recording.toUtf8()));

  std::string error;
  const auto read = ReadRecording(recording.toStdString(), &error);
  ASSERT_TRUE(read) << error;
  EXPECT_TRUE(read->problems.empty());
  ASSERT_EQ(read->packets.size(), static_cast<std::size_t>(texts.size()));
  for (std::size_t i = 1; i < read->packets.size(); ++i)
    EXPECT_GT(read->packets[i].ms, read->packets[i - 1].ms) << i;

  HeadlessSign second;
  ASSERT_TRUE(second.Start(kSign)) << second.StartProblem();
  ASSERT_NE(FinalState(second.State()), expected);
  QProcess replay;
  replay.start(SIGNSEND_EXE, {"--host", "127.0.0.1", "--port", QString::number(second.PacketPort()),
                              "--replay", recording});
  ASSERT_TRUE(replay.waitForFinished(30000));
  ASSERT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
  ASSERT_TRUE(PollUntil([&] { return second.State()["packets"].toInt() == texts.size(); }));
  // Once the last packet is interpreted (its status line logged) and shown.
  ASSERT_TRUE(PollUntil([&] { return second.LogLines().size() >= 3 * texts.size(); }));
  ASSERT_TRUE(second.WaitTicks(2));
  EXPECT_EQ(FinalState(second.State()), expected);
}

TEST(HeadlessRecording, ARecorderKilledWhilePacketsFlowLeavesEveryLineBeforeWhole) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("packets.jsonl").toStdString();
  auto child = StartHeadless(SIGNVIEW_EXE, dir.filePath("signview.INI").toStdString(),
                             {"--record", path}, false);
  ASSERT_TRUE(child->Started()) << child->Err();
  const uint16_t port = child->PacketPort();

  // Packets one after another from a thread of their own, each numbered,
  // until the recorder is gone.
  std::atomic<bool> stop{false};
  std::vector<std::vector<uint8_t>> sent;
  std::thread sender([&] {
    for (int n = 0; !stop.load(); ++n) {
      const std::string text = "\x02\xFFPacket number " + std::to_string(n) + "\x03";
      const std::vector<uint8_t> packet(text.begin(), text.end());
      if (!SendPacket(port, packet)) break;
      sent.push_back(packet);
    }
  });
  const bool flowing =
      WaitUntil([&] { return ParseRecording(ReadFileText(path)).packets.size() >= 200; }, 30000, 5);
  ASSERT_EQ(::kill(child->Pid(), SIGKILL), 0);
  child->WaitForExit(std::chrono::seconds(10));
  stop = true;
  sender.join();
  ASSERT_TRUE(flowing) << "the recording did not grow";

  const Recording recording = ParseRecording(ReadFileText(path));
  // At most the line being written at the kill is cut short.
  ASSERT_LE(recording.problems.size(), 1u);
  if (!recording.problems.empty()) {
    EXPECT_TRUE(recording.problems[0].torn);
  }
  ASSERT_GE(recording.packets.size(), 200u);
  const std::set<std::vector<uint8_t>> sentSet(sent.begin(), sent.end());
  std::set<std::vector<uint8_t>> seen;
  for (const RecordedPacket& p : recording.packets) {
    EXPECT_TRUE(sentSet.count(p.bytes)) << std::string(p.bytes.begin(), p.bytes.end());
    EXPECT_TRUE(seen.insert(p.bytes).second) << "recorded twice";
  }
}

TEST(HeadlessRecording, AFileThatCannotBeWrittenEndsSignviewAtStart) {
  QTemporaryDir dir;
  const QString unwritable = dir.filePath("no/such/folder/packets.jsonl");
  const QString settings = dir.filePath("signview.INI");
  // Without a window and with one (refused before any window opens).
  for (const QStringList& mode : {QStringList{"--headless"}, QStringList{}}) {
    const ProgramRun run =
        RunSignview(QStringList(mode) << "--settings" << settings << "--record" << unwritable);
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("signview: --record: cannot write " + unwritable.toUtf8()))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(settings));
    EXPECT_FALSE(QDir(dir.filePath("no")).exists()) << "no folder made for the recording";
  }
  const ProgramRun empty = RunSignview({"--headless", "--record="});
  EXPECT_EQ(empty.code, 2);
  EXPECT_TRUE(empty.err.contains("--record")) << empty.err.toStdString();
}

TEST(HeadlessRecording, ARecordingOntoTheWallOrSettingsFileIsRefusedAndTouchesNothing) {
  QTemporaryDir dir;
  const QString wall = dir.filePath("wall.INI");
  const QString settings = dir.filePath("s.INI");
  const QString link = dir.filePath("link.INI");
  const std::string wallText = "[sign a]\nPort=0\n";
  const std::string settingsText = "[PC]\nRemote=10001\n";
  WriteFileText(wall.toStdString(), wallText);
  WriteFileText(settings.toStdString(), settingsText);
  ASSERT_TRUE(QFile::link(settings, link));
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  // The settings file the program uses without --settings: beside it.
  const QString usual = QFileInfo(SIGNVIEW_EXE).absolutePath() + "/signview.INI";
  const std::string usualBefore = ReadFileText(usual.toStdString());
  const bool usualExisted = QFile::exists(usual);
  const struct {
    QStringList arguments;
    QString named;  // the file the message names
    const char* what;
  } cases[] = {
      {{"--headless", "--wall", wall, "--record", wall}, wall, "the wall file"},
      {{"--headless", "--wall", wall, "--record", dir.path() + "/./sub/../wall.INI"},
       wall,
       "the wall file"},
      {{"--headless", "--settings", settings, "--record", settings}, settings, "the settings file"},
      {{"--headless", "--settings", settings, "--record", link}, settings, "the settings file"},
      {{"--settings", settings, "--record", settings}, settings, "the settings file"},  // windows
      {{"--headless", "--record", usual}, usual, "the settings file in use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ProgramRun run = RunSignview(c.arguments);
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.what)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.named.toUtf8())) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(ReadFileText(wall.toStdString()), wallText);
    EXPECT_EQ(ReadFileText(settings.toStdString()), settingsText);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileText(usual.toStdString()), usualBefore);
    EXPECT_EQ(QFile::exists(usual), usualExisted);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3)
      << "no recording and no temporary file made";
}

TEST(HeadlessAnimation, TheLastSecondsAlternateTheFlashPhasesForTheTimeAsked) {
  HeadlessSign sign;
  WriteFileText(sign.SettingsPath().toStdString(), "[EEPROM]\nFLASHON=3\nFLASHOFF=2\n");
  ASSERT_TRUE(sign.Start(kSign)) << sign.StartProblem();
  ASSERT_TRUE(sign.Send({"$C3$F1Flash$F0 still"}));
  const QImage a = sign.Display("a"), b = sign.Display("b");
  ASSERT_NE(a, b);
  ASSERT_TRUE(sign.WaitTicks(25));

  const HttpReply reply = sign.Get("/animation.gif?seconds=2");
  ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
  EXPECT_EQ(reply.type, "image/gif");
  const auto movie = DecodeGif(Bytes(reply.body));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->loops, 0);
  // Two seconds of 300 ms on and 200 ms off: three changes or more.
  ASSERT_GE(movie->frames.size(), 4u);
  // Every frame is one of the two phases, each the other one than before.
  int total = 0;
  for (std::size_t i = 0; i < movie->frames.size(); ++i) {
    const ClientPicture& p = movie->frames[i].picture;
    const bool isA = SamePicture(p, a), isB = SamePicture(p, b);
    EXPECT_TRUE(isA || isB) << "frame " << i;
    if (i > 0) {
      EXPECT_NE(p.pixels, movie->frames[i - 1].picture.pixels) << "frame " << i;
    }
    total += movie->frames[i].delayMs;
  }
  EXPECT_GE(total, 1990);
  EXPECT_LE(total, 2010);
  EXPECT_EQ(sign.Get("/animation.gif?seconds=0").status, 400);
}

TEST(HeadlessAnimation, TheDisplayEnlargedIsTheDisplayWithEveryPixelASquare) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start(kSign)) << sign.StartProblem();
  ASSERT_TRUE(sign.Send({"$C2Still $C3text"}));
  const QImage one = sign.Display();
  const HttpReply reply = sign.Get("/display.png?scale=2");
  ASSERT_EQ(reply.status, 200);
  const QImage two = QImage::fromData(reply.body, "PNG");
  ASSERT_EQ(two.size(), one.size() * 2);
  EXPECT_EQ(two, one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(two.format()));
}

}  // namespace

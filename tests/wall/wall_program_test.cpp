// A wall of signs in one process, over real TCP on free ports: each packet
// reaches only the sign whose port it was sent to ($G and $Z too), one
// log with every sign's lines prefixed by its name, one recording naming
// the sign of each line, and the wall file written back at the end.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FileText.h"
#include "LoopbackClient.h"
#include "OpenDescriptors.h"
#include "Packet.h"
#include "PacketRecording.h"
#include "SettingsFile.h"
#include "WaitUntil.h"
#include "WallProgram.h"

namespace {

// Runs a WallProgram headless on wall files written into a temporary directory, and sends packets
// over loopback TCP to each sign's port. Start writes the file and starts the program with
// temporary files as its standard output and error. It records each sign's runtime by name, then
// waits until every sign has a latest state. Tests then stop the program and check its log, the
// wall file written back, the recording, or the refusal when descriptors run short. SoftLimit
// lowers the open-file limit for one test and restores it on destruction.
std::vector<uint8_t> Packet(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()),
                     kBroadcastAddress);
}

// Gives an empty string while the sign has no latest state yet.
std::string ShownText(SignRuntime& sign) {
  const auto s = sign.State().Latest();
  return s ? reinterpret_cast<const char*>(s->text) : "";
}

// strnlen bounds the length by the variable's array, so a variable filled to its end with no zero
// is still read within it.
std::string Variable(SignRuntime& sign, int n) {
  const auto s = sign.State().Latest();
  if (!s) return "";
  const auto* v = reinterpret_cast<const char*>(s->variables[n]);
  return std::string(v, strnlen(v, sizeof s->variables[n]));
}

class WallProgramTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Anonymous temporary files take the program's standard output and error, so Read can inspect
    // them after Stop.
    out = std::tmpfile();
    err = std::tmpfile();
    ASSERT_TRUE(out && err);
  }
  void TearDown() override {
    // The program is reset before the streams it was given are closed.
    program.reset();
    std::fclose(out);
    std::fclose(err);
  }

  std::string WallPath() const { return dir.filePath("wall.INI").toStdString(); }

  // Writes the wall file and starts the wall on it, waiting up to waitMs for
  // every sign's first tick (a wall of thousands under a sanitizer needs
  // more than the usual bound).
  void Start(const std::string& wall, std::shared_ptr<RecordingWriter> recorder = nullptr,
             int waitMs = 10000) {
    WriteFileText(WallPath(), wall);
    SignviewOptions options;
    options.headless = true;
    options.wall = QString::fromStdString(WallPath());
    program = std::make_unique<WallProgram>(options, out, err);
    const auto failure = program->Start(std::move(recorder));
    ASSERT_FALSE(failure) << failure->message.toStdString();
    // The map holds raw pointers. The runtimes stay owned by program, so the pointers are good
    // only until program is reset.
    for (const WallProgram::Sign& sign : program->Signs()) signs[sign.name] = sign.runtime.get();
    // Every sign's first tick.
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (auto& [name, sign] : signs)
            if (!sign->State().Latest()) return false;
          return true;
        },
        waitMs));
  }

  // signs.at throws for a name not in the wall, so a misspelt sign fails the test rather than
  // adding an empty entry.
  uint16_t Port(const std::string& name) { return signs.at(name)->Intake().Port(); }

  // Flushing and rewinding let everything the program wrote through the stream be read from the
  // start.
  static std::string Read(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
  }

  QTemporaryDir dir;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  std::unique_ptr<WallProgram> program;
  std::map<std::string, SignRuntime*> signs;
};

TEST_F(WallProgramTest, EachPacketChangesOnlyTheSignItWasSentTo) {
  Start(
      "[sign left]\nPort=0\nColumns=0\nMine=kept\n"
      "[sign right]\nPort=0\nColumns=1\nLine=1\nColor=1\nFLASHON=7\n"
      "[elsewhere]\nx=1\n");
  ASSERT_EQ(signs.size(), 2u);
  SignRuntime& left = *signs["left"];
  SignRuntime& right = *signs["right"];
  EXPECT_NE(Port("left"), Port("right"));
  // Right's first text is kept, to show that packets sent to left never change it.
  const std::string startText = ShownText(right);

  ASSERT_TRUE(SendPacket(Port("left"), Packet("Left $I1")));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(left) == "Left $I1\x03"; }));
  EXPECT_EQ(ShownText(right), startText);

  ASSERT_TRUE(SendPacket(Port("right"), Packet("Right $I1")));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(right) == "Right $I1\x03"; }));
  ASSERT_TRUE(SendPacket(Port("left"), Packet("$Z1AB")));
  ASSERT_TRUE(WaitUntil([&] { return Variable(left, 1) == "AB"; }));
  // Period 'P' (80) and percentage '#' (35): 28 ticks on, 52 off.
  ASSERT_TRUE(SendPacket(Port("right"), Packet("$GP#")));
  // The numbers follow from 35 percent of 80: 80 × 35 / 100 = 28 ticks on, and 80 − 28 = 52 off.
  ASSERT_TRUE(WaitUntil([&] { return right.Parameters().FlashOn == 28; }));
  EXPECT_EQ(right.Parameters().FlashOff, 52);
  EXPECT_EQ(left.Parameters().FlashOn, 10) << "the other sign keeps its own parameters";
  EXPECT_EQ(left.Parameters().FlashOff, 5);
  EXPECT_EQ(Variable(right, 1), std::string(20, ' ')) << "the variable is the sign's own";
  EXPECT_EQ(ShownText(left), "Left $I1\x03");
  // Each sign was sent two packets, one SendPacket call each, and each intake counts only its own.
  EXPECT_EQ(left.Intake().ConnectionsCounted(), 2);
  EXPECT_EQ(right.Intake().ConnectionsCounted(), 2);

  EXPECT_EQ(program->Stop(), 0);
  const std::string log = Read(out);
  EXPECT_NE(log.find("[right] Flashing Parameters - $G\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("[left] Flashing Parameters"), std::string::npos) << log;
  // Every log line must start with one sign's bracketed name. 7 and 8 are the lengths of "[left] "
  // and "[right] ".
  for (std::size_t at = 0; at < log.size(); at = log.find('\n', at) + 1)
    EXPECT_TRUE(log.compare(at, 7, "[left] ") == 0 || log.compare(at, 8, "[right] ") == 0)
        << log.substr(at, log.find('\n', at) - at);

  // After Stop, the wall file holds right's new flash parameters next to its own keys. Left's Mine
  // and the [elsewhere] section remain as they were.
  SettingsFile back = SettingsFile::AtPath(WallPath());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetInteger("sign right", "FLASHON", 0), 28);
  EXPECT_EQ(back.GetInteger("sign right", "FLASHOFF", 0), 52);
  EXPECT_EQ(back.GetString("sign left", "FLASHON", "absent"), "absent")
      << "a key that was not there and did not change is not added";
  EXPECT_EQ(back.GetInteger("sign right", "Columns", -1), 1);
  EXPECT_EQ(back.GetInteger("sign right", "Color", -1), 1);
  EXPECT_EQ(back.GetInteger("sign left", "Port", -1), 0) << "port 0 stays any free port";
  EXPECT_EQ(back.GetString("sign left", "Mine", ""), "kept");
  EXPECT_EQ(back.GetString("elsewhere", "x", ""), "1");
}

// The wall file is replaced with non-text bytes while the program runs. Stop must still return 0
// and leave those bytes as they are. It writes the settings to the same path with ".new" appended
// and says so on standard error.
TEST_F(WallProgramTest, AWriteBackBesideAFileMadeBinaryMeanwhileIsSaidOnStandardError) {
  Start("[sign a]\nPort=0\n");
  ASSERT_TRUE(SendPacket(Port("a"), Packet("$GP#")));
  ASSERT_TRUE(WaitUntil([&] { return signs["a"]->Parameters().FlashOn == 28; }));
  using namespace std::string_literals;
  const std::string binary =
      "\x7F"
      "ELF\0\0"s;
  WriteFileText(WallPath(), binary);

  EXPECT_EQ(program->Stop(), 0);
  EXPECT_EQ(ReadFileText(WallPath()), binary) << "a file that is no INI file is left alone";
  const std::string said = Read(err);
  EXPECT_NE(said.find("saved to " + WallPath() + ".new"), std::string::npos) << said;
  SettingsFile beside = SettingsFile::AtPath(WallPath() + ".new");
  ASSERT_TRUE(beside.Load());
  EXPECT_EQ(beside.GetInteger("sign a", "FLASHON", 0), 28);
}

// The wall path is a relative link into real/. The write-back must update the target and keep the
// link a link. It must also leave no other file, hidden ones included, beside the target.
TEST_F(WallProgramTest, AWallFileThatIsASymbolicLinkIsWrittenThroughIt) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  const std::string target = dir.filePath("real/hall.INI").toStdString();
  WriteFileText(target, "[sign a]\nPort=0\n");
  ASSERT_TRUE(QFile::link("real/hall.INI", QString::fromStdString(WallPath())));
  SignviewOptions options;
  options.headless = true;
  options.wall = QString::fromStdString(WallPath());
  program = std::make_unique<WallProgram>(options, out, err);
  const auto failure = program->Start(nullptr);
  ASSERT_FALSE(failure) << failure->message.toStdString();
  SignRuntime& sign = *program->Signs().front().runtime;
  ASSERT_TRUE(SendPacket(sign.Intake().Port(), Packet("$GP#")));
  ASSERT_TRUE(WaitUntil([&] { return sign.Parameters().FlashOn == 28; }));

  EXPECT_EQ(program->Stop(), 0) << Read(err);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(WallPath())).isSymLink());
  SettingsFile back = SettingsFile::AtPath(target);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetInteger("sign a", "FLASHON", 0), 28);
  EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"hall.INI"});
}

// The twenty signs cycle through column indices 0 to 5 and row indices 0 to 3, so their sizes
// differ. All of them share one recording writer.
TEST_F(WallProgramTest, TwentySignsEachShowTheirOwnTextAndRecordIntoOneFile) {
  constexpr int kSigns = 20;
  std::string wall;
  for (int i = 0; i < kSigns; ++i)
    wall += "[sign s" + std::to_string(i) + "]\nPort=0\nColumns=" + std::to_string(i % 6) +
            "\nRows=" + std::to_string(i % 4) + "\n";
  const std::string recording = dir.filePath("wall.jsonl").toStdString();
  std::string error;
  std::shared_ptr<RecordingWriter> recorder = RecordingWriter::Create(recording, &error);
  ASSERT_TRUE(recorder) << error;
  Start(wall, recorder);
  recorder.reset();  // the signs hold it
  ASSERT_EQ(signs.size(), static_cast<std::size_t>(kSigns));

  auto text = [](int i) { return "Sign " + std::to_string(i); };
  for (int i = 0; i < kSigns; ++i)
    ASSERT_TRUE(SendPacket(Port("s" + std::to_string(i)), Packet(text(i))));
  ASSERT_TRUE(WaitUntil([&] {
    for (int i = 0; i < kSigns; ++i)
      if (ShownText(*signs["s" + std::to_string(i)]) != text(i) + "\x03") return false;
    return true;
  }));
  // Each sign was sent one packet, to its own port, so each intake counts exactly one connection.
  for (auto& [name, sign] : signs) EXPECT_EQ(sign->Intake().ConnectionsCounted(), 1) << name;

  EXPECT_EQ(program->Stop(), 0);
  std::string why;
  // The recording is read after Stop. It must hold one packet per sign, tagged with that sign,
  // with exactly the bytes sent to it.
  const auto read = ReadRecording(recording, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_TRUE(read->problems.empty());
  ASSERT_EQ(read->packets.size(), static_cast<std::size_t>(kSigns));
  std::map<std::string, std::string> bySign;
  for (const RecordedPacket& p : read->packets)
    bySign[p.sign] = std::string(p.bytes.begin(), p.bytes.end());
  ASSERT_EQ(bySign.size(), static_cast<std::size_t>(kSigns));
  for (int i = 0; i < kSigns; ++i) {
    const auto bytes = Packet(text(i));
    EXPECT_EQ(bySign["s" + std::to_string(i)], std::string(bytes.begin(), bytes.end()));
  }
}

// The soft limit of open descriptors set for one test and put back after.
class SoftLimit {
public:
  // The requested soft limit is capped at the hard limit. Set is true only when setrlimit
  // succeeded and the capped value equals the request.
  explicit SoftLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &before_);
    rlimit changed = before_;
    changed.rlim_cur = std::min(soft, before_.rlim_max);
    set_ = setrlimit(RLIMIT_NOFILE, &changed) == 0 && changed.rlim_cur == soft;
  }
  // Restores the limits read at construction.
  ~SoftLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
  bool Set() const { return set_; }

private:
  rlimit before_{};
  bool set_ = false;
};

// Every sign takes index 0 of each list and a free port, so any count of signs forms a valid wall.
std::string SmallSigns(int count) {
  std::string wall;
  for (int i = 0; i < count; ++i)
    wall += "[sign s" + std::to_string(i) + "]\nPort=0\nColumns=0\nLine=0\nRows=0\n";
  return wall;
}

// A wall that needs more descriptors than the process may open is refused
// at start, naming what it needs and the limit, before any port is opened.
TEST_F(WallProgramTest, AWallNeedingMoreDescriptorsThanTheLimitIsRefusedNamingBoth) {
  const long open = OpenDescriptorCount();
  ASSERT_GT(open, 0);
  // The budget assumes two descriptors per sign: 30 spare allows 15 signs, while 40 signs would
  // need about 80.
  const rlim_t limit = static_cast<rlim_t>(open) + 30;  // room for 15 signs, not 40
  SoftLimit soft(limit);
  ASSERT_TRUE(soft.Set());
  WriteFileText(WallPath(), SmallSigns(40));
  SignviewOptions options;
  options.headless = true;
  options.wall = QString::fromStdString(WallPath());
  program = std::make_unique<WallProgram>(options, out, err);
  const auto failure = program->Start(nullptr);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->exitCode, 1);
  const std::string message = failure->message.toStdString();
  EXPECT_NE(message.find("40 signs need "), std::string::npos) << message;
  EXPECT_NE(message.find("more than the limit of " + std::to_string(limit) + " "),
            std::string::npos)
      << message;
  // stoull reads the digits after "need " and stops at the first non-digit. The number must exceed
  // the limit.
  const auto needAt = message.find("need ") + 5;
  EXPECT_GT(std::stoull(message.substr(needAt)), limit) << message;
  // The refusal comes before listening, so no sign's intake is open.
  for (const WallProgram::Sign& sign : program->Signs())
    EXPECT_FALSE(sign.runtime->Intake().Listening());
}

// 2,000 signs under a limit that fits them: every one listens, ticks, and
// takes a packet, the last sign's as the first's.
TEST_F(WallProgramTest, TwoThousandSignsStartUnderALimitThatFits) {
  constexpr int kSigns = 2000;
  const long open = OpenDescriptorCount();
  ASSERT_GT(open, 0);
  // Two descriptors per sign plus 64 spare are allowed on top of those already open. When the hard
  // limit cannot give that, the test is skipped.
  SoftLimit soft(static_cast<rlim_t>(open) + 2 * kSigns + 64);
  if (!soft.Set()) GTEST_SKIP() << "the hard limit of open files is below what 2,000 signs need";
  // The bound is for a slow machine under ThreadSanitizer, where one round
  // of 2,000 first ticks takes seconds; the time itself is measured by
  // bench/wall.sh, not here.
  constexpr int kWaitMs = 180000;
  Start(SmallSigns(kSigns), nullptr, kWaitMs);
  ASSERT_EQ(signs.size(), static_cast<std::size_t>(kSigns));
  // The first, a middle and the last sign are probed, so both ends of the wall are shown to take
  // packets.
  for (const char* name : {"s0", "s999", "s1999"})
    ASSERT_TRUE(SendPacket(Port(name), Packet(std::string("To ") + name)));
  for (const char* name : {"s0", "s999", "s1999"})
    EXPECT_TRUE(WaitUntil(
        [&] { return ShownText(*signs[name]) == std::string("To ") + name + "\x03"; }, kWaitMs))
        << name;
  EXPECT_EQ(program->Stop(), 0);
}

}  // namespace

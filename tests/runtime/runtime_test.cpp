// The sign runtime: its start and ordered stop, the settings it reads and
// writes, and several signs in one process, each on its own port with its
// own settings, engine and state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QTemporaryDir>

#include "FileSettingsSign.h"
#include "FileText.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "SignRuntime.h"
#include "Tsiml.h"
#include "WaitUntil.h"

namespace {

std::vector<uint8_t> Packet(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

// The text the sign's last shown tick held ("" before the first tick).
std::string ShownText(SignRuntime& sign) {
  const auto snapshot = sign.State().Latest();
  if (!snapshot) return {};
  const char* text = reinterpret_cast<const char*>(snapshot->text);
  return std::string(text, strnlen(text, sizeof snapshot->text));
}

// Whether the sign's log holds line.
bool Logged(SignRuntime& sign, const std::string& line) {
  for (const auto& [number, text] : sign.State().LogSince(0))
    if (text == line) return true;
  return false;
}

class RuntimeTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  std::string Path(const std::string& name) const {
    return dir.filePath(QString::fromStdString(name)).toStdString();
  }
  void Write(const std::string& name, const std::string& text) { WriteFileText(Path(name), text); }
  std::string Read(const std::string& name) const { return ReadFileText(Path(name)); }

  // A runtime on the settings file name, its settings loaded, listening on
  // a free port and with its engine started.
  std::unique_ptr<SignRuntime> StartSign(const std::string& name) {
    auto sign = SignOnSettingsFile(Path(name));
    EXPECT_EQ(sign->LoadSettings(), std::nullopt);
    EXPECT_EQ(sign->Listen(0), std::nullopt);
    EXPECT_TRUE(sign->StartEngine());
    return sign;
  }

  QTemporaryDir dir;
};

TEST_F(RuntimeTest, TwoSignsInOneProcessShowEachItsOwnTextAndOneStopsAlone) {
  // Different display types, so each engine's geometry shows whose it is.
  Write("a.INI", "[PC]\nColumns=0\nLine=0\nRows=0\n");
  Write("b.INI", "[PC]\nColumns=1\nLine=1\nRows=1\n");
  auto a = StartSign("a.INI");
  auto b = StartSign("b.INI");
  const uint16_t portA = a->Intake().Port(), portB = b->Intake().Port();
  ASSERT_NE(portA, 0);
  ASSERT_NE(portB, 0);
  ASSERT_NE(portA, portB);
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*a) == "#127" && ShownText(*b) == "#127"; }));
  EXPECT_EQ(a->State().Latest()->columns, 96);
  EXPECT_EQ(b->State().Latest()->columns, 120);
  EXPECT_EQ(b->State().Latest()->lines, 16);
  EXPECT_EQ(b->State().Latest()->rows, 2);

  ASSERT_TRUE(SendPacket(portA, Packet("Alpha")));
  ASSERT_TRUE(SendPacket(portB, Packet("Beta")));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*a) == "Alpha\x03"; }));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*b) == "Beta\x03"; }));
  // Each packet reached its own sign only: its log, its count, its text.
  EXPECT_TRUE(Logged(*a, "02H,FFH,41H,6CH,70H,68H,61H,03H,"));
  EXPECT_FALSE(Logged(*a, "02H,FFH,42H,65H,74H,61H,03H,"));
  EXPECT_TRUE(Logged(*b, "02H,FFH,42H,65H,74H,61H,03H,"));
  EXPECT_FALSE(Logged(*b, "02H,FFH,41H,6CH,70H,68H,61H,03H,"));
  EXPECT_EQ(a->Intake().NextConnectionNumber(), 2);
  EXPECT_EQ(b->Intake().NextConnectionNumber(), 2);

  // A parameter command changes the memory of its own sign only.
  ASSERT_TRUE(SendPacket(portA, Packet("$G\x14\x19")));
  ASSERT_TRUE(WaitUntil([&] { return a->Parameters().FlashOn == 5; }));
  EXPECT_EQ(b->Parameters().FlashOn, 10);

  // Stopping a joins its threads, closes its port and writes its file.
  EXPECT_EQ(a->Stop(), std::nullopt);
  EXPECT_EQ(a->Threads().Running(), 0u);
  EXPECT_FALSE(a->Intake().Listening());
  EXPECT_EQ(a->Engine(), nullptr);
  EXPECT_NE(Read("a.INI").find("FLASHON=5\n"), std::string::npos) << Read("a.INI");

  // b runs on and takes packets.
  ASSERT_NE(b->Engine(), nullptr);
  const uint64_t tick = b->State().Latest()->tick;
  ASSERT_TRUE(SendPacket(portB, Packet("Gamma")));
  EXPECT_TRUE(WaitUntil([&] { return ShownText(*b) == "Gamma\x03"; }));
  EXPECT_GT(b->State().Latest()->tick, tick);
  EXPECT_EQ(b->Intake().NextConnectionNumber(), 3);

  EXPECT_EQ(b->Stop(), std::nullopt);
  EXPECT_NE(Read("b.INI").find("FLASHON=10\n"), std::string::npos) << Read("b.INI");
  EXPECT_NE(Read("b.INI").find("Columns=1\n"), std::string::npos) << Read("b.INI");
}

TEST_F(RuntimeTest, StoppingWhileTextScrollsJoinsEveryThreadOnce) {
  auto sign = StartSign("sign.INI");
  ASSERT_TRUE(SendPacket(sign->Intake().Port(), Packet("ABC$MHello$CRXYZ")));
  ASSERT_TRUE(WaitUntil([&] { return sign->Threads().Running() == 2; }));  // engine, moving text
  EXPECT_FALSE(sign->StartEngine()) << "one engine at a time";

  EXPECT_EQ(sign->Stop(), std::nullopt);
  EXPECT_EQ(sign->Threads().Running(), 0u);
  EXPECT_FALSE(sign->Intake().Listening());
  EXPECT_FALSE(sign->StartEngine()) << "a stopped sign starts nothing";
  // The settings are written once, by the first stop.
  Write("sign.INI", "");
  EXPECT_EQ(sign->Stop(), std::nullopt);
  EXPECT_EQ(Read("sign.INI"), "");
}

// The OS threads of this process, as the kernel lists them.
std::size_t ProcessThreads() {
  return static_cast<std::size_t>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Signs share the process's one clock: twenty more signs, each with a
// moving text, start no thread, and stopping one while the others scroll
// leaves them scrolling.
TEST_F(RuntimeTest, ManySignsWithMovingTextStartNoThreadOfTheirOwn) {
  auto first = StartSign("first.INI");
  ASSERT_TRUE(WaitUntil([&] { return first->State().Latest().has_value(); }));
  const std::size_t before = ProcessThreads();
  std::vector<std::unique_ptr<SignRuntime>> signs;
  for (int i = 0; i < 20; ++i) {
    signs.push_back(StartSign("sign" + std::to_string(i) + ".INI"));
    ASSERT_TRUE(SendPacket(signs.back()->Intake().Port(), Packet("$MMoving " + std::to_string(i))));
  }
  for (auto& sign : signs)
    ASSERT_TRUE(WaitUntil([&] { return sign->Threads().Running() == 2; }));  // engine, moving text
  EXPECT_EQ(ProcessThreads(), before);
  // The moving text of a sign goes on after another sign stopped.
  EXPECT_EQ(signs[0]->Stop(), std::nullopt);
  EXPECT_EQ(signs[0]->Threads().Running(), 0u);
  const auto shown = signs[1]->State().Latest();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(WaitUntil([&] {
    const auto now = signs[1]->State().Latest();
    return now->moving && now->ledsA != shown->ledsA;
  }));
  for (auto& sign : signs) EXPECT_EQ(sign->Stop(), std::nullopt);
}

// The end of a sign does not wait out its engine's sleeps: a thread asleep
// in the platform wakes when the sign stops.
TEST(QtPlatformSleep, AShutdownWakesEverySleeper) {
  SimulatorSettings settings;
  PacketMailbox mailbox;
  LogSink log;
  SignBodies threads;
  SignState state;
  PacketExplainer explainer(state.Packets());
  QtPlatform platform(settings, mailbox, log, threads, state, explainer);
  std::atomic<int> awake{0};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 3; ++i)
    sleepers.emplace_back([&] {
      platform.Sleep(24 * 3600 * 1000);  // a day
      ++awake;
    });
  platform.Shutdown();
  // A generous bound: it fails only when the sleepers sleep on.
  EXPECT_TRUE(WaitUntil([&] { return awake.load() == 3; }, 20000));
  if (awake.load() != 3) std::_Exit(1);  // the threads would never join
  for (auto& t : sleepers) t.join();
  platform.Sleep(24 * 3600 * 1000);  // after the end, no sleep at all
}

TEST_F(RuntimeTest, SettingsComeFromTheStoreAndGoBackToIt) {
  struct Case {
    const char* name;
    SignRuntime::FinalWrite write;
    bool written;
  };
  for (const Case& c : {Case{"write.INI", SignRuntime::FinalWrite::kWrite, true},
                        Case{"skip.INI", SignRuntime::FinalWrite::kSkip, false}}) {
    SCOPED_TRACE(c.name);
    Write(c.name, "[EEPROM]\nADRESA=5\n[Other]\nKept=yes\n");
    auto sign = StartSign(c.name);
    ASSERT_TRUE(WaitUntil([&] { return ShownText(*sign) == "#5"; }));
    sign->Parameters().JasCount = 7;
    EXPECT_EQ(sign->Stop(c.write), std::nullopt);
    const std::string text = Read(c.name);
    EXPECT_EQ(text.find("JASCOUNT=7\n") != std::string::npos, c.written) << text;
    EXPECT_NE(text.find("Kept=yes\n"), std::string::npos) << text;
  }

  // A store that cannot be read (a folder where the file should be) names
  // what it could not read; every setting is then its default.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.INI"));
  const std::string unreadable = Path("folder.INI");
  const auto sign = SignOnSettingsFile(unreadable);
  sign->Settings().remote = 1;
  EXPECT_EQ(sign->LoadSettings(), unreadable);
  EXPECT_EQ(sign->Settings(), SimulatorSettings{});
  // Nor can it be written.
  const auto unsaved = sign->Stop();
  ASSERT_TRUE(unsaved.has_value());
  EXPECT_NE(unsaved->find(unreadable), std::string::npos) << *unsaved;
}

// A settings file that is no text INI file (a NUL byte in it) is named in
// the sign's log at load; at the end it is left byte for byte as it was,
// the settings go beside it and the log says where.
// An engine thread that an exception ends leaves the sign's picture as it
// was; the log says so instead of nothing.
TEST_F(RuntimeTest, AThreadEndedByAnErrorIsNamedInTheLog) {
  class Failing : public Thread {
  public:
    void Execute() override { throw std::runtime_error("no memory for the planes"); }
    std::string Name() const override { return "The display engine"; }
  };
  auto sign = StartSign("sign.INI");
  sign->Threads().Start(std::make_shared<Failing>());
  EXPECT_TRUE(WaitUntil([&] {
    return Logged(*sign,
                  "The display engine stopped on an error: no memory for the planes; the display "
                  "stays as it was");
  }));
  EXPECT_EQ(sign->Stop(), std::nullopt);
}

TEST_F(RuntimeTest, TheSettingsFilesNotesReachTheSignsLog) {
  const std::string binary("[EEPROM]\nADRESA=5\n\0[Other]\nKept=yes\n", 36);
  Write("binary.INI", binary);
  auto sign = StartSign("binary.INI");
  const std::string loadNote = "The settings file " + Path("binary.INI") +
                               " is not a text INI file (byte 0x00 at offset 18); its "
                               "settings are read as far as they go, and it is never overwritten";
  EXPECT_TRUE(WaitUntil([&] { return Logged(*sign, loadNote); }));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*sign) == "#5"; }));
  sign->Parameters().JasCount = 7;
  EXPECT_EQ(sign->Stop(), std::nullopt);
  EXPECT_EQ(Read("binary.INI"), binary);
  EXPECT_NE(Read("binary.INI.new").find("JASCOUNT=7\n"), std::string::npos);
  bool saveNoted = false;
  for (const auto& [number, text] : sign->State().LogSince(0))
    if (text.starts_with("The settings were saved to " + Path("binary.INI.new") + ", beside "))
      saveNoted = true;
  EXPECT_TRUE(saveNoted);
}

// A sign's clock set to start at a given time holds for the engine's
// time and date codes (read on its threads) and the log's time stamps
// (taken on the main thread) at once.
TEST_F(RuntimeTest, TheClockStartHoldsForTheEngineAndTheLogAtOnce) {
  auto sign = StartSign("sign.INI");
  sign->SetClockStart(QDateTime(QDate(2031, 7, 9), QTime(13, 45, 0)));
  std::atomic<int> wrong{0}, read{0};
  std::vector<std::jthread> engineSide;  // stopped and joined when it goes
  for (int i = 0; i < 3; ++i)
    engineSide.emplace_back([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const LocalDateTime t = sign->Platform().Now();
        if (t.year != 2031 || t.month != 7 || t.day != 9 || t.hour != 13) ++wrong;
        ++read;
      }
    });
  const auto stampLines = [&] {
    std::vector<std::string> stamps;
    for (const auto& [number, line] : sign->State().LogSince(0))
      if (line.find("Read String") != std::string::npos) stamps.push_back(line);
    return stamps;
  };
  for (const char* text : {"one", "two", "three"})
    ASSERT_TRUE(SendPacket(sign->Intake().Port(), Packet(text)));
  ASSERT_TRUE(WaitUntil([&] { return stampLines().size() == 3 && read > 100; }));
  engineSide.clear();
  EXPECT_EQ(wrong, 0);
  const auto stamps = stampLines();
  for (const std::string& line : stamps) EXPECT_EQ(line.rfind("09.07.2031  13:", 0), 0u) << line;
  EXPECT_EQ(stamps.size(), 3u);
}

TEST_F(RuntimeTest, ThePictureIsKeptOnlyForAWindowThatShowsIt) {
  auto sign = StartSign("sign.INI");
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*sign) == "#127"; }));
  EXPECT_TRUE(sign->Platform().TakePicture().isNull());

  sign->Platform().SetKeepPictures(true);
  EXPECT_TRUE(WaitUntil([&] { return !sign->Platform().TakePicture().isNull(); }));
}

// The tick's packet step goes to the main thread only when a packet waits:
// without one it returns at once, with no main thread to run it.
TEST_F(RuntimeTest, ThePacketStepWakesTheMainThreadOnlyForAPacket) {
  SignRuntime sign(std::make_unique<FileSettingsStore>([] { return SettingsFile::AtPath(""); }));
  QtPlatform& platform = sign.Platform();
  std::atomic<int> ran{0};
  std::atomic<bool> onMain{false};
  const std::thread::id mainThread = std::this_thread::get_id();
  const std::function<void()> step = [&] {
    ++ran;
    onMain = std::this_thread::get_id() == mainThread;
  };
  const auto stepOnWorker = [&] {
    return std::async(std::launch::async, [&] { return platform.RunPacketStep(step); });
  };

  // No event loop runs here: a hand-off would wait for ever.
  auto empty = stepOnWorker();
  ASSERT_EQ(empty.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(empty.get());
  EXPECT_EQ(ran, 0);

  platform.Mailbox().Publish(Packet("Hi"));
  auto waiting = stepOnWorker();
  ASSERT_TRUE(WaitUntil(
      [&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(onMain);

  platform.Shutdown();
  auto late = stepOnWorker();
  ASSERT_EQ(late.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(late.get());
  EXPECT_EQ(ran, 1);
}

// Views hear of the ticks that change the picture; State() has every tick.
TEST_F(RuntimeTest, ViewsAreToldOfTicksThatChangeThePicture) {
  auto sign = StartSign("sign.INI");
  int shown = 0;
  QObject::connect(sign.get(), &SignRuntime::tickShown, [&] { ++shown; });
  ASSERT_TRUE(SendPacket(sign->Intake().Port(), Packet("Still")));
  ASSERT_TRUE(WaitUntil([&] { return ShownText(*sign) == "Still\x03" && shown > 0; }));
  // The state has a tick before its signal reaches the main thread: the
  // count is taken once the text's own signal has surely come.
  const uint64_t textTick = sign->State().Latest()->tick;
  ASSERT_TRUE(WaitUntil([&] { return sign->State().Latest()->tick >= textTick + 3; }));
  const int afterText = shown;
  const uint64_t tick = sign->State().Latest()->tick;
  ASSERT_TRUE(WaitUntil([&] { return sign->State().Latest()->tick >= tick + 15; }));
  EXPECT_EQ(shown, afterText) << "ticks that showed the same picture";

  ASSERT_TRUE(SendPacket(sign->Intake().Port(), Packet("Moved on")));
  EXPECT_TRUE(WaitUntil([&] { return shown > afterText; }));
  EXPECT_EQ(ShownText(*sign), "Moved on\x03");
}

}  // namespace

// signview --render on the real program: the same command gives the same
// bytes; a flashing text's GIF holds the two phases for FlashOn and
// FlashOff ticks; a moving text's GIF holds the pictures of the engine and
// moving text driven step by step, and its loop closes; a PNG equals
// /display.png of a headless sign sent the same text; recordings are read
// (a wall's one sign at a time, long gaps shortened, lines beyond a
// packet's size skipped); the display type used is said; bad usage ends
// with code 2, and a file that cannot be written or no font file with 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "GifFrames.h"
#include "HandDrivenSign.h"
#include "HeadlessSign.h"
#include "Packet.h"
#include "PictureRender.h"

namespace {

const QString kClock = "2026-03-05 07:08:09";

std::vector<uint8_t> FileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs signview --render OUT with the options, a settings file of the test
// (missing unless written) and the test's clock.
class Render : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Settings() const { return Path("signview.INI"); }

  ProgramRun Run(const QString& out, const QStringList& options) {
    return RunSignview(QStringList{"--render", out, "--settings", Settings(), "--clock", kClock} +
                       options);
  }
  // Renders and returns the file's bytes; empty (and a failure) when the
  // program did not end with 0.
  std::vector<uint8_t> Bytes(const QString& name, const QStringList& options) {
    const ProgramRun run = Run(Path(name), options);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    if (run.code != 0) return {};
    return FileBytes(Path(name));
  }
  GifMovie Movie(const QStringList& options) {
    const auto movie = DecodeGif(Bytes("movie.gif", options));
    EXPECT_TRUE(movie);
    return movie ? *movie : GifMovie{};
  }
  void WriteSettings(const QString& text) { WriteFile(Settings(), text.toUtf8()); }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
};

// A recording's line of a packet of text (to sign, when not empty).
QByteArray RecordedText(int64_t ms, const QByteArray& text, const QByteArray& sign = {}) {
  const QByteArray signKey = sign.isEmpty() ? QByteArray() : ",\"sign\":\"" + sign + "\"";
  return "{\"ms\":" + QByteArray::number(static_cast<qlonglong>(ms)) + signKey + ",\"hex\":\"" +
         ("\x02\xFF" + text + "\x03").toHex().toUpper() + "\"}\n";
}

std::vector<uint32_t> Pixels(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
    pixels.insert(pixels.end(), line, line + rgb.width());
  }
  return pixels;
}

// One picture per tick of 100 ms, as the frames show them.
std::vector<std::vector<uint32_t>> PerTick(const GifMovie& movie) {
  std::vector<std::vector<uint32_t>> ticks;
  for (const GifFrame& f : movie.frames) {
    EXPECT_EQ(f.delayMs % 100, 0);
    for (int t = 0; t < f.delayMs / 100; ++t) ticks.push_back(f.picture.pixels);
  }
  return ticks;
}

TEST_F(Render, TheSameCommandGivesTheSameBytes) {
  const QStringList sign = {"--columns", "240",
                            "--lines",   "20",
                            "--rows",    "4",
                            "--color",   "on",
                            "--text",    "$C2Lumidot $C3$F1sign$F0$CR$C1$H0 $MScrolling along",
                            "--text",    "$Z1value\x03"};
  const auto gif1 = Bytes("a.gif", sign + QStringList{"--seconds", "6"});
  const auto gif2 = Bytes("b.gif", sign + QStringList{"--seconds", "6"});
  ASSERT_GT(gif1.size(), 6u);
  EXPECT_EQ(std::string(gif1.begin(), gif1.begin() + 6), "GIF89a");
  EXPECT_EQ(gif1, gif2);
  const auto png1 = Bytes("a.png", sign + QStringList{"--seconds", "3.3"});
  const auto png2 = Bytes("b.png", sign + QStringList{"--seconds", "3.3"});
  ASSERT_FALSE(png1.empty());
  EXPECT_EQ(png1, png2);
  // The clock is part of the input: a second later shows another time.
  const ProgramRun later = RunSignview(QStringList{"--render", Path("c.png"), "--settings",
                                                   Settings(), "--clock", "2026-03-05 07:08:10"} +
                                       sign + QStringList{"--seconds", "3.3"});
  ASSERT_EQ(later.code, 0);
  EXPECT_NE(FileBytes(Path("c.png")), png1);
}

TEST_F(Render, AFlashingTextShowsItsPhasesForFlashOnAndFlashOffTicks) {
  WriteSettings("[EEPROM]\nFLASHON=4\nFLASHOFF=2\n");
  const QStringList text = {"--color", "on", "--text", "$C3$F1Flash$F0 $C1steady"};
  const QImage phaseA(Path("a.png")), phaseB(Path("b.png"));
  ASSERT_EQ(Run(Path("a.png"), text + QStringList{"--phase", "a"}).code, 0);
  ASSERT_EQ(Run(Path("b.png"), text + QStringList{"--phase", "b"}).code, 0);
  const auto a = Pixels(QImage(Path("a.png"))), b = Pixels(QImage(Path("b.png")));
  ASSERT_NE(a, b);

  // By default one whole cycle: phase A for 4 ticks, then phase B for 2.
  const GifMovie cycle = Movie(text);
  ASSERT_EQ(cycle.frames.size(), 2u);
  EXPECT_EQ(cycle.loops, 0);
  EXPECT_EQ(cycle.frames[0].delayMs, 400);
  EXPECT_EQ(cycle.frames[1].delayMs, 200);
  EXPECT_EQ(cycle.frames[0].picture.pixels, a);
  EXPECT_EQ(cycle.frames[1].picture.pixels, b);

  // Three cycles when asked for 1.8 s.
  const GifMovie three = Movie(text + QStringList{"--seconds", "1.8"});
  ASSERT_EQ(three.frames.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(three.frames[i].delayMs, i % 2 == 0 ? 400 : 200) << i;
    EXPECT_EQ(three.frames[i].picture.pixels, i % 2 == 0 ? a : b) << i;
  }
}

TEST_F(Render, AMovingTextsFramesAreTheEnginesPicturesStepByStepAndTheLoopCloses) {
  const std::string text = "$C2$MLumidot $C3moves";
  const GifMovie movie = Movie({"--columns", "96", "--lines", "10", "--rows", "1", "--color", "on",
                                "--text", QString::fromStdString(text)});
  const auto shown = PerTick(movie);
  ASSERT_GT(shown.size(), 20u);  // a pass of the section: seconds, not ticks

  const VirtualSignSetup setup{
      {"96", "10", "1", true}, {}, *ParseLocalDateTime(kClock.toStdString()), {LUMIDOT_FONT_DIR}};
  const std::vector<uint8_t> packet =
      BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  const int n = static_cast<int>(shown.size());
  const auto hand = HandDrivenTicks(setup, packet, 2 * n);
  ASSERT_EQ(static_cast<int>(hand.size()), 2 * n);
  for (int k = 0; k < 2 * n; ++k) {
    const ClientPicture engine = RenderPicture(hand[k], hand[k].flashPhase == 1);
    // Tick n + k is what the looping animation shows again as tick k.
    ASSERT_EQ(engine.pixels, shown[k % n]) << "tick " << k << " of a loop of " << n;
  }
}

TEST_F(Render, APngEqualsTheHeadlessSignsDisplayPng) {
  const QStringList sign = {"--columns", "120", "--lines", "16", "--rows", "2", "--color", "on"};
  HeadlessSign headless;
  ASSERT_TRUE(headless.Start(sign + QStringList{"--clock", kClock})) << headless.StartProblem();
  // Windows-1250 letters, a flashing word and the date of the clock.
  const QString text = "$C2Žluťoučký $C3$F1kůň$F0$CR$C1$N0";
  ASSERT_TRUE(headless.Send({text}));
  for (const char* phase : {"a", "b"}) {
    const HttpReply served = headless.Get(QString("/display.png?phase=") + phase);
    ASSERT_EQ(served.status, 200);
    const ProgramRun run = RunSignview(QStringList{"--render", Path("r.png"), "--settings",
                                                   headless.SettingsPath(), "--clock", kClock} +
                                       sign + QStringList{"--text", text, "--phase", phase});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto rendered = FileBytes(Path("r.png"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rendered.data()),
                         static_cast<qsizetype>(rendered.size())),
              served.body)
        << "phase " << phase;
  }
  EXPECT_EQ(headless.Stop(), 0);
}

TEST_F(Render, RecordingsAndHexPacketsAreWhatTheyCarry) {
  // Two texts 300 ms apart and a last line torn by a recorder's crash: the
  // picture is the last text's, as if it had come alone.
  const QString recording = Path("packets.jsonl");
  {
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "{\"ms\":500,\"time\":\"2026-03-05T07:08:09.500\",\"peer\":\"127.0.0.1:40000\","
        "\"hex\":\"02FF244332466972737403\"}\n"
        "{\"ms\":800,\"time\":\"2026-03-05T07:08:09.800\",\"peer\":\"127.0.0.1:40001\","
        "\"hex\":\"02FF244333536563306E6403\"}\n"
        "{\"ms\":900,\"time\":\"2026-03-0");
  }
  const QStringList sign = {"--color", "on"};
  const ProgramRun run = Run(Path("rec.png"), sign + QStringList{"--packets", recording});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("line 3")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("cut short")) << run.err.toStdString();
  EXPECT_EQ(run.out, "Write Data\nWrite Data\n");  // the engine's log
  EXPECT_EQ(FileBytes(Path("rec.png")),
            Bytes("text.png", sign + QStringList{"--text", "$C3Sec0nd"}));
  EXPECT_EQ(Bytes("hex.png", sign + QStringList{"--hex", "02FF244333536563306E6403"}),
            Bytes("text.png", sign + QStringList{"--text", "$C3Sec0nd"}));
}

TEST_F(Render, AWallsRecordingShowsTheSignThatSignPicks) {
  const QString wall = Path("wall.jsonl");
  WriteFile(wall, RecordedText(0, "$C3Gate A", "gate-a") + RecordedText(200, "Gate B", "gate-b") +
                      RecordedText(400, "$C2Gate A again", "gate-a"));
  const QStringList sign = {"--color", "on"};
  const auto text = [&](const char* name, const QString& shown) {
    return Bytes(QString(name) + ".png", sign + QStringList{"--text", shown});
  };
  EXPECT_EQ(Bytes("a.png", sign + QStringList{"--packets", wall, "--sign", "gate-a"}),
            text("ta", "$C2Gate A again"));
  // Names are told apart without regard to case, as the wall file's are.
  EXPECT_EQ(Bytes("b.png", sign + QStringList{"--packets", wall, "--sign", "GATE-B"}),
            text("tb", "Gate B"));
}

TEST_F(Render, ALongGapIsShownShortenedWithALineSayingSo) {
  // A gap of 31 million years would take for ever to run; it is shown as
  // an hour, and the sign's clock after it says so.
  const QString far = Path("far.jsonl"), hour = Path("hour.jsonl");
  WriteFile(far, RecordedText(0, "A") + RecordedText(999999999999999999, "$H0"));
  WriteFile(hour, RecordedText(0, "A") + RecordedText(3600 * 1000, "$H0"));
  const ProgramRun run = Run(Path("far.png"), {"--packets", far});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(
      run.err.contains("far.jsonl line 2: the 999999999999999.999 s since the packet "
                       "before are shown as 3600 s"))
      << run.err.toStdString();
  const ProgramRun exact = Run(Path("hour.png"), {"--packets", hour});
  ASSERT_EQ(exact.code, 0) << exact.err.toStdString();
  EXPECT_FALSE(exact.err.contains("shown as")) << "an hour is shown as it is";
  EXPECT_EQ(FileBytes(Path("far.png")), FileBytes(Path("hour.png")));
}

TEST_F(Render, LinesBeyondAPacketsSizeAreNamedAndSkipped) {
  // A 20 MB line, a packet of one byte more than the intake takes, and a
  // packet of exactly that many bytes (the one shown).
  const QString recording = Path("long.jsonl");
  const QByteArray largest(2048 - 3, 'x');
  WriteFile(recording, RecordedText(0, "A") + QByteArray(20 * 1024 * 1024, '{') + "\n" +
                           RecordedText(100, largest + "y") + RecordedText(200, largest));
  const ProgramRun run = Run(Path("long.png"), {"--packets", recording, "--seconds", "0.1"});
  ASSERT_EQ(run.code, 0) << run.err.left(2000).toStdString();
  EXPECT_TRUE(run.err.contains("line 2: the line is longer than 8192 characters"))
      << run.err.left(2000).toStdString();
  EXPECT_TRUE(run.err.contains("line 3: \"hex\" holds more than the 2048 bytes"))
      << run.err.left(2000).toStdString();
  EXPECT_LT(run.err.size(), 1000) << "no line is echoed";
  EXPECT_EQ(run.out, "Write Data\nWrite Data\n");
}

TEST_F(Render, TheDisplayTypeUsedIsSaidUnlessQuiet) {
  WriteSettings("[PC]\nColumns=1\nLine=1\nRows=1\nColor=1\n");
  const QByteArray file = "(the settings file " + Settings().toUtf8() + ")\n";
  struct Case {
    QStringList options;
    QByteArray says;
  };
  const Case cases[] = {
      {{}, "signview: 120 columns, 16 lines, 2 rows, colour on " + file},
      {{"--rows", "1"},
       "signview: 120 columns, 16 lines, 1 row, colour on (the options and the "
       "settings file " +
           Settings().toUtf8() + ")\n"},
      {{"--columns", "96", "--lines", "10", "--rows", "3", "--color", "off"},
       "signview: 96 columns, 10 lines, 3 rows, colour off (the options)\n"},
      {{"--quiet"}, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(Path("t.png"), c.options + QStringList{"--text", "x"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, c.says) << c.options.join(' ').toStdString();
  }
  // Without a settings file the display type is the defaults'.
  const QString none = Path("none.INI");
  const ProgramRun defaults = RunSignview(
      {"--render", Path("d.png"), "--settings", none, "--columns", "192", "--text", "x"});
  EXPECT_EQ(defaults.code, 0) << defaults.err.toStdString();
  EXPECT_EQ(defaults.err,
            "signview: 192 columns, 10 lines, 1 row, colour off (the options and "
            "the defaults; there is no settings file " +
                none.toUtf8() + ")\n");
  EXPECT_FALSE(QFile::exists(none)) << "the settings file is only read";
}

TEST_F(Render, WithoutAFontFileItEndsWithCode1NamingTheFoldersSearched) {
  // The program alone in a folder: no font file beside it.
  const QString exe = Path("signview");
  if (::link(SIGNVIEW_EXE, exe.toLocal8Bit().constData()) != 0) {
    ASSERT_TRUE(QFile::copy(SIGNVIEW_EXE, exe));
  }
  if (QFile::exists(QString(LUMIDOT_FONT_INSTALL_DIR) + "/Lumidot_10_v_1_00.bin"))
    GTEST_SKIP() << "the font files are installed, where signview finds them";
  auto run = [&](const QStringList& arguments) {
    QProcess process;
    process.start(exe, arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return ProgramRun{process.exitCode(), process.readAllStandardOutput(),
                      process.readAllStandardError()};
  };
  const QByteArray says =
      "signview: Font file Lumidot_10_v_1_00.bin could not be read (looked in " +
      dir.path().toUtf8() + ", " + dir.path().toUtf8() + "/../share/lumidot/fonts, " +
      LUMIDOT_FONT_INSTALL_DIR + ")\n";
  const ProgramRun render =
      run({"--render", Path("dark.png"), "--settings", Settings(), "--quiet", "--text", "x"});
  EXPECT_EQ(render.code, 1);
  EXPECT_EQ(render.err, says);
  EXPECT_FALSE(QFile::exists(Path("dark.png")));
  // --explain says the same and explains nothing.
  const ProgramRun explain = run({"--explain", "02FF4103"});
  EXPECT_EQ(explain.code, 1);
  EXPECT_EQ(explain.err, says);
  EXPECT_TRUE(explain.out.isEmpty());
}

TEST_F(Render, BadUsageEndsWithCode2AndAFileThatCannotBeWrittenWith1) {
  const QString out = Path("out.png");
  WriteFile(Path("empty.jsonl"), {});
  WriteFile(Path("wall.jsonl"), RecordedText(0, "A", "a") + RecordedText(1, "B", "b"));
  WriteFile(Path("one.jsonl"), RecordedText(0, "A"));
  QByteArray junk = RecordedText(0, "A");
  for (int i = 0; i < 150; ++i) junk += "junk\n";
  WriteFile(Path("junk.jsonl"), junk);
  struct Refusal {
    QStringList arguments;
    QByteArray mentions;
  };
  // clang-format off
  const Refusal refusals[] = {
      {{"--render"}, "--render needs a value"},
      {{"--render", Path("out.bmp")}, "must end in .png or .gif"},
      {{"--render", out, "--columns", "97"}, "--columns '97'"},
      {{"--render", out, "--lines", "12"}, "--lines '12'"},
      {{"--render", out, "--rows", "5"}, "--rows '5'"},
      {{"--render", out, "--color", "maybe"}, "--color 'maybe'"},
      {{"--render", out, "--clock", "2026-02-30 10:00:00"}, "--clock '2026-02-30 10:00:00'"},
      {{"--render", out, "--seconds", "0"}, "--seconds '0'"},
      {{"--render", out, "--seconds", "-1"}, "--seconds '-1'"},
      {{"--render", out, "--seconds", "soon"}, "--seconds 'soon'"},
      {{"--render", out, "--seconds", "3601"}, "--seconds '3601'"},
      {{"--render", out, "--scale", "0"}, "--scale '0'"},
      {{"--render", out, "--scale", "9"}, "--scale '9'"},
      {{"--render", out, "--phase", "c"}, "--phase 'c'"},
      {{"--render", Path("out.gif"), "--phase", "a"}, "--phase is for a PNG"},
      {{"--render", out, "--hex", "02FG"}, "--hex '02FG'"},
      {{"--render", out, "--hex", "021"}, "--hex '021'"},
      {{"--render", out, "--text", "日本"}, "the character '日' (U+65E5) (character 1) has no byte"},
      {{"--render", "--text", "hi"}, "--render needs the file to write right after it"},
      {{"--render", out, "--quiet=yes"}, "--quiet takes no value"},
      {{"--render", out, "--text"}, "--text needs a value"},
      {{"--render", out, "--packets", Path("missing.jsonl")}, "missing.jsonl"},
      {{"--render", out, "--packets", Path("empty.jsonl")}, "holds no packet"},
      {{"--render", out, "--packets", Path("empty.jsonl"), "--text", "x"}, "cannot be mixed"},
      {{"--render", out, "--packets", Path("wall.jsonl")}, "holds the packets of several signs (a, b); pick one with --sign NAME"},
      {{"--render", out, "--packets", Path("wall.jsonl"), "--sign", "c"}, "--sign c: " + Path("wall.jsonl").toUtf8() + " holds no packet of that sign (its signs: a, b)"},
      {{"--render", out, "--packets", Path("one.jsonl"), "--sign", "a"}, "is no wall's recording"},
      {{"--render", out, "--text", "x", "--sign", "a"}, "it needs --packets"},
      {{"--render", out, "--packets", Path("junk.jsonl")}, "stopped reading at line 101 after 100 lines that are no packet"},
      {{"--render", out, "--headless"}, "unknown option '--headless'"},
      {{"--render", out, "stray"}, "unexpected argument 'stray'"},
  };
  // clang-format on
  for (const Refusal& r : refusals) {
    const std::string arguments = r.arguments.join(' ').toStdString();
    const ProgramRun run = RunSignview(QStringList{"--settings", Settings()} + r.arguments);
    EXPECT_EQ(run.code, 2) << arguments;
    EXPECT_TRUE(run.err.contains(r.mentions)) << arguments << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("signview --render --help")) << arguments;
    EXPECT_LT(run.err.count('\n'), 110) << arguments;
    EXPECT_TRUE(run.out.isEmpty()) << arguments;
    EXPECT_FALSE(QFile::exists(out)) << arguments;
  }

  // A folder that does not exist, and a folder where the file should be.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.png"));
  for (const QString& unwritable : {Path("no/such/folder/out.png"), Path("taken.png")}) {
    const ProgramRun run = Run(unwritable, {"--text", "x"});
    EXPECT_EQ(run.code, 1) << unwritable.toStdString();
    EXPECT_TRUE(run.err.contains("cannot write " + unwritable.toUtf8())) << run.err.toStdString();
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
            (QStringList{"empty.jsonl", "junk.jsonl", "one.jsonl", "wall.jsonl"}))
      << "no file left half-written";
  EXPECT_FALSE(QDir(Path("no")).exists()) << "no folder made for the file";

  const ProgramRun help = RunSignview({"--render", "--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--text", "--hex", "--packets", "--sign", "--seconds", "--scale",
                             "--phase", "--clock", "--settings", "--quiet"})
    EXPECT_TRUE(help.out.contains(option)) << option;
  EXPECT_TRUE(RunSignview({"--help"}).out.contains("--render"));
}

}  // namespace

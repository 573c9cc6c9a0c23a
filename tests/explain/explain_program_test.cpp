// signview --explain as its users run it: the real program, packets as
// arguments or on standard input, the exit codes 0, 4 and 2.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

Finished Signview(const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  process.start(SIGNVIEW_EXE, arguments);
  EXPECT_TRUE(process.waitForStarted(10000));
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(ExplainProgram, APacketWithoutMistakesExitsZero) {
  const Finished r = Signview({"--explain", "02 FF 41 42 03"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("02H,FFH,41H,42H,03H,\nWrite Data\n")) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("  ! "));
  EXPECT_TRUE(r.out.contains("    [2] \"AB\": font 0, red on dark\n"));
  EXPECT_TRUE(r.err.isEmpty());
}

TEST(ExplainProgram, AnyWarningExitsFour) {
  const Finished r = Signview({"--explain", "02FF414203", "02FF24633103"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.out.contains("\n\n02H,FFH,24H,63H,31H,03H,\nWrite Data\n  ! unknown-code: \"$c\" "))
      << r.out.toStdString();
}

TEST(ExplainProgram, WithoutArgumentsEachLineOfStandardInputIsAPacket) {
  const Finished r =
      Signview({"--explain"}, "# a comment, then a blank line\n\n02FF414203\n02h,ffh,24h,47h,\n");
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.out.startsWith("02H,FFH,41H,42H,03H,\nWrite Data\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("\n\n02H,FFH,24H,47H,\nFlashing Parameters - $G\n"));
  EXPECT_TRUE(r.out.contains("  ! masked-argument: \"$G\" needs 2 argument bytes"));
}

TEST(ExplainProgram, TheDisplayTypeDecidesWhatIsCut) {
  const QString text =
      "02FF" + QByteArray("The quick brown fox jumps over the lazy dog").toHex() + "03";
  const Finished small = Signview({"--explain", text});
  EXPECT_EQ(small.exitCode, 4);
  EXPECT_TRUE(
      small.out.contains("  ! text-cut: \"fox jumps over the lazy dog\" after row 1 "
                         "did not fit on 96 × 10 × 1"))
      << small.out.toStdString();
  const Finished large = Signview(
      {"--explain", "--columns", "240", "--lines=20", "--rows", "4", "--color", "on", text});
  EXPECT_EQ(large.exitCode, 0) << large.out.toStdString();
}

TEST(ExplainProgram, BadUsageExitsTwo) {
  const QStringList bad[] = {
      {"--explain", "--columns", "95", "02FF414203"},
      {"--explain", "--rows", "5"},
      {"--explain", "--color", "blue"},
      {"--explain", "--lines"},
      {"--explain", "--bogus"},
      {"--explain", "02FG"},
      {"--explain", "02F"},
  };
  for (const QStringList& arguments : bad) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Finished r = Signview(arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("signview: ")) << r.err.toStdString();
  }
  const Finished line = Signview({"--explain"}, "02FF414203\nnot hex\n");
  EXPECT_EQ(line.exitCode, 2);
  EXPECT_TRUE(line.err.contains("line 2")) << line.err.toStdString();
}

TEST(ExplainProgram, HelpNamesTheOptionsAndTheExitCodes) {
  const Finished r = Signview({"--explain", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("--columns C --lines L --rows R --color on|off"));
  EXPECT_TRUE(r.out.contains("0 no warnings, 4 warnings, 2 bad usage"));
  const Finished main = Signview({"--help"});
  EXPECT_EQ(main.exitCode, 0);
  EXPECT_TRUE(main.out.contains("--explain"));
}

}  // namespace

// signview --explain as its users run it: the real program, packets as
// arguments or on standard input, the exit codes 0, 4 and 2.
#include <gtest/gtest.h>

#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

// Exit code and both outputs, decoded as UTF-8; -1 until a run sets it.
struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the built program, writes any input, then closes standard input so reading always ends.
// Waits up to 10 s for the start and 30 s for the end.
Finished Signview(const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  process.start(SIGNVIEW_EXE, arguments);
  EXPECT_TRUE(process.waitForStarted(10000));
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  // A crash would make the exit code meaningless.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(ExplainProgram, APacketWithoutMistakesExitsZero) {
  // Hex with spaces between the bytes is accepted.
  const Finished r = Signview({"--explain", "02 FF 41 42 03"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // Each packet begins with its bytes as "02H," items, then the status line.
  EXPECT_TRUE(r.out.startsWith("02H,FFH,41H,42H,03H,\nWrite Data\n")) << r.out.toStdString();
  // Warning lines are the ones starting with "  ! ".
  EXPECT_FALSE(r.out.contains("  ! "));
  EXPECT_TRUE(r.out.contains("    [2] \"AB\": font 0, red on dark\n"));
  EXPECT_TRUE(r.err.isEmpty());
}

TEST(ExplainProgram, AnyWarningExitsFour) {
  // The second packet has a lower-case code, and one warning in any packet makes the exit code 4.
  // Packets are separated by a blank line.
  const Finished r = Signview({"--explain", "02FF414203", "02FF24633103"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.out.contains("\n\n02H,FFH,24H,63H,31H,03H,\nWrite Data\n  ! unknown-code: \"$c\" "))
      << r.out.toStdString();
}

TEST(ExplainProgram, WithoutArgumentsEachLineOfStandardInputIsAPacket) {
  // A '#' line and a blank line are skipped, and hex written as "02h," items is accepted. The "$G"
  // packet has no arguments and no end byte.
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
  // With no size options the sign is 96 × 10 × 1, and this text does not fit.
  const Finished small = Signview({"--explain", text});
  EXPECT_EQ(small.exitCode, 4);
  EXPECT_TRUE(
      small.out.contains("  ! text-cut: \"fox jumps over the lazy dog\" after row 1 "
                         "did not fit on 96 × 10 × 1"))
      << small.out.toStdString();
  // Options work as separate words or with '='. On the larger sign the whole text fits, so the
  // exit code is 0.
  const Finished large = Signview(
      {"--explain", "--columns", "240", "--lines=20", "--rows", "4", "--color", "on", text});
  EXPECT_EQ(large.exitCode, 0) << large.out.toStdString();
}

TEST(ExplainProgram, BadUsageExitsTwo) {
  // An unsupported width, 5 rows, an unknown colour, an option with no value, an unknown option, a
  // non-hex digit, an odd count of digits, and a huge value and a huge option name.
  const QStringList bad[] = {
      {"--explain", "--columns", "95", "02FF414203"},
      {"--explain", "--rows", "5"},
      {"--explain", "--color", "blue"},
      {"--explain", "--lines"},
      {"--explain", "--bogus"},
      {"--explain", "02FG"},
      {"--explain", "02F"},
      {"--explain", "--columns", QString(100000, '9')},
      {"--explain", "--" + QString(100000, 'x')},
  };
  for (const QStringList& arguments : bad) {
    SCOPED_TRACE(arguments.join(' ').left(60).toStdString());
    const Finished r = Signview(arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("signview: ")) << r.err.toStdString();
    // Even a 100000-character argument gives a message under 300 characters.
    EXPECT_LT(r.err.size(), 300) << "what is quoted is cut short";
  }
}

TEST(ExplainProgram, ASizeTheSignDoesNotComeInIsRefusedNamingTheSizes) {
  const std::pair<QStringList, QString> cases[] = {
      {{"--columns", "100"}, "--columns '100' is not 96, 120, 128, 144, 192 or 240"},
      {{"--lines=11"}, "--lines '11' is not 10, 16 or 20"},
      {{"--rows", "0"}, "--rows '0' is not 1 to 4"},
  };
  for (const auto& [options, refusal] : cases) {
    const Finished r = Signview(QStringList{"--explain"} + options + QStringList{"02FF414203"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("signview: " + refusal + "\n")) << r.err.toStdString();
  }
}

TEST(ExplainProgram, LinesOfInputThatAreNoPacketAreNamedAndTheOthersExplained) {
  // A line of the fonts' code page, a line longer than a packet can be, a
  // packet one byte longer than the sign takes, and good packets around them.
  const QByteArray tooLong = QByteArray(3 * 1024 * 1024, '4') + "\n";
  // Start byte, address, 2045 bytes and end byte make 2048, the most the sign takes. The same line
  // with "AA" appended is one byte too many.
  const QByteArray largest = "02FF" + QByteArray(2045, 'x').toHex() + "03";
  const Finished r = Signview(
      {"--explain"}, "02FF4103\n02FF東\n" + tooLong + largest + "AA\n" + largest + "\n02FF4203\n");
  // Bad input lines make the exit code 2 even though the good lines around them are still
  // explained.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "signview: line 2: '02FF東' is not a packet in hex: the character '東' (U+6771) is no "
            "hex digit; skipped\n"
            "signview: line 3 is longer than 16384 characters, more than a packet of 2048 bytes "
            "needs; skipped\n"
            "signview: line 4: '" +
                largest.left(80) + "… (" + QString::number(largest.size() + 2) +
                " bytes in all)' holds 2049 bytes, more than the 2048 the sign takes in one "
                "receive; skipped\n");
  EXPECT_TRUE(r.out.startsWith("02H,FFH,41H,03H,\nWrite Data\n")) << r.out.left(300).toStdString();
  EXPECT_TRUE(
      r.out.endsWith("\n\n02H,FFH,42H,03H,\nWrite Data\n    [0] 02: start byte\n"
                     "    [1] FF: address 255 (the sign takes any address)\n"
                     "    [2] \"B\": font 0, red on dark\n    [3] 03: end byte, drawn as "
                     "a space\n"))
      << r.out.right(300).toStdString();
  // The first, the 2048-byte and the last packet are texts.
  EXPECT_EQ(r.out.count("Write Data\n"), 3) << "the packet of 2048 bytes is explained too";
}

TEST(ExplainProgram, ReadingStopsAfterAHundredBadLinesQuotingEachCutShort) {
  QByteArray input;
  // 150 lines of 10000 'q' each, none of them hex.
  for (int i = 0; i < 150; ++i) input += QByteArray(10000, 'q') + "\n";
  const Finished r = Signview({"--explain"}, input);
  EXPECT_EQ(r.exitCode, 2);
  const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
  // One message for each of the first 100 lines and one saying reading stopped; the last 50 lines
  // are never read.
  ASSERT_EQ(lines.size(), 101);
  EXPECT_EQ(lines[0], "signview: line 1: '" + QString(80, 'q') +
                          "… (10000 bytes in all)' is not a packet in hex: the character 'q' "
                          "(U+0071) is no hex digit; skipped");
  EXPECT_EQ(lines[100], "signview: stopped reading at line 100 after 100 lines that are no packet");
  EXPECT_TRUE(r.out.isEmpty());
}

TEST(ExplainProgram, HelpNamesTheOptionsAndTheExitCodes) {
  const Finished r = Signview({"--explain", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("--columns C --lines L --rows R --color on|off"));
  EXPECT_TRUE(r.out.contains("0 no warnings, 4 warnings, 2 bad usage"));
  EXPECT_TRUE(
      r.out.contains("1 no font file for the display type could be read (the message names\n"
                     "the folders searched"));
  const Finished main = Signview({"--help"});
  EXPECT_EQ(main.exitCode, 0);
  EXPECT_TRUE(main.out.contains("--explain"));
}

}  // namespace

namespace {

// --json: one object a line, as /packets.json lists packets, with what the
// sign shows after a text ("shown", as /shown.json lists it) and null after
// a command; the exit codes stay those of the lines.
TEST(ExplainProgram, JsonListsEachPacketWithWhatTheSignShowsAfterIt) {
  // A green text on a 120 × 16 × 2 colour sign, then "$G" with period 10 and 50 %.
  const QString gate = "02FF" + QByteArray("$C2Gate 7").toHex() + "03";
  const Finished r = Signview({"--explain", "--json", "--columns", "120", "--lines", "16", "--rows",
                               "2", "--color", "on", gate, "02FF24470A3203"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  const QJsonObject text = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(text["number"].toInt(), 1);
  EXPECT_EQ(text["kind"].toString(), "text");
  // "shown" holds an array of rows, each with its items; this is the first item of the first row.
  const QJsonObject row = text["shown"]["shown"].toArray()[0].toObject();
  EXPECT_EQ(row["row"].toInt(), 1);
  const QJsonObject run = row["items"].toArray()[0].toObject();
  EXPECT_EQ(run["text"].toString(), "Gate 7");
  EXPECT_EQ(run["ink"].toString(), "green");
  EXPECT_EQ(run["columns"].toArray()[0].toInt(), 0);
  const QJsonObject command = QJsonDocument::fromJson(lines[1].toUtf8()).object();
  EXPECT_EQ(command["kind"].toString(), "command");
  // After a command, "shown" is null.
  EXPECT_TRUE(command["shown"].isNull());

  const Finished cut = Signview({"--explain", "--json",
                                 "02FF" +
                                     QByteArray("The quick brown fox jumps "
                                                "over the lazy dog")
                                         .toHex() +
                                     "03"});
  // A cut text gives exit code 4, and "shown" names the cut part.
  EXPECT_EQ(cut.exitCode, 4);
  EXPECT_EQ(QJsonDocument::fromJson(cut.out.toUtf8())["shown"]["cut"]["text"].toString(),
            "fox jumps over the lazy dog")
      << cut.out.toStdString();
}

}  // namespace

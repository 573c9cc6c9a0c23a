// signview --headless tells the mistakes in each packet: the warning lines
// on standard output and in /log after the packet's own lines, the pieces
// when the settings file asks for them, and /packets.json. The real program
// on free ports, texts sent with signsend.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "FileText.h"
#include "HeadlessSign.h"

namespace {

// Standard output as lines, once it holds want (empty when it never did).
QStringList OutputOnceItHolds(HeadlessSign& sign, const QString& want) {
  QStringList lines;
  PollUntil([&] {
    lines = QString::fromUtf8(sign.Out()).split('\n');
    return lines.contains(want);
  });
  return lines.contains(want) ? lines : QStringList();
}

const QString kDump = "02H,FFH,48H,69H,24H,71H,03H,";  // "Hi$q"
const QString kUnknown =
    "  ! unknown-code: \"$q\" is no code: the sign consumes both bytes and draws nothing";

TEST(HeadlessWarnings, WarningsFollowThePacketsLinesOnStandardOutputAndInTheLog) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start()) << sign.StartProblem();
  ASSERT_TRUE(sign.Send({"Hi$q"}));

  const QStringList out = OutputOnceItHolds(sign, kUnknown);
  const qsizetype dump = out.indexOf(kDump);
  ASSERT_GE(dump, 0) << sign.Out().toStdString();
  EXPECT_EQ(out.mid(dump, 3), QStringList({kDump, "Write Data", kUnknown}))
      << sign.Out().toStdString();
  EXPECT_FALSE(out.join('\n').contains("    [")) << "no pieces unless asked for";
  EXPECT_TRUE(PollUntil([&] { return sign.LogLines().contains(kUnknown); }));

  const QJsonArray packets =
      QJsonDocument::fromJson(sign.Get("/packets.json").body)["packets"].toArray();
  ASSERT_EQ(packets.size(), 1);
  const QJsonObject packet = packets[0].toObject();
  EXPECT_EQ(packet["number"].toInt(), 1);
  EXPECT_EQ(packet["hex"].toString(), "02FF4869247103");
  EXPECT_TRUE(packet["peer"].toString().startsWith("127.0.0.1:"))
      << packet["peer"].toString().toStdString();
  EXPECT_EQ(packet["warnings"][0]["code"].toString(), "unknown-code");
}

TEST(HeadlessWarnings, TheSettingsFileSwitchesWarningsOffAndPiecesOn) {
  HeadlessSign sign;
  WriteFileText(sign.SettingsPath().toStdString(), "[Log]\nShowWarnings=0\nExplainPackets=1\n");
  ASSERT_TRUE(sign.Start()) << sign.StartProblem();
  ASSERT_TRUE(sign.Send({"Hi$q"}));

  const QString lastPiece = "    [6] 03: end byte, drawn as a space";
  const QStringList out = OutputOnceItHolds(sign, lastPiece);
  const qsizetype dump = out.indexOf(kDump);
  ASSERT_GE(dump, 0) << sign.Out().toStdString();
  EXPECT_EQ(out.mid(dump, 7),
            QStringList({kDump, "Write Data", "    [0] 02: start byte",
                         "    [1] FF: address 255 (the sign takes any address)",
                         "    [2] \"Hi\": font 0, red on dark",
                         "    [4] \"$q\": no code: both bytes are consumed, nothing is drawn",
                         lastPiece}))
      << sign.Out().toStdString();
  EXPECT_FALSE(out.join('\n').contains("  ! ")) << sign.Out().toStdString();

  // The switches are the file's: they stay in it as they were.
  ASSERT_EQ(sign.Stop(), 0);
  const std::string text = ReadFileText(sign.SettingsPath().toStdString());
  EXPECT_NE(text.find("[Log]\nShowWarnings=0\nExplainPackets=1\n"), std::string::npos) << text;
}

}  // namespace

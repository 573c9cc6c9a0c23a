// An explained packet as log lines and as the JSON object of /packets.json.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ExplainFormat.h"
#include "ExplainJson.h"
#include "ExplainPacket.h"
#include "ShownText.h"
#include "TestBytes.h"

namespace {

// Each piece on its own line: four spaces, the index in brackets, its bytes (quoted text or one
// hex byte) and what the sign makes of them.
TEST(ExplainFormat, PiecesAsIndentedLines) {
  const auto packet = testbytes::Frame("$C2Hi$J010\x80");
  const auto x = explain::ExplainPacket(packet, {96, 10, 1, true});
  // With an end byte and every code in range there are no warnings.
  EXPECT_TRUE(explain::WarningLines(x).empty());
  // The byte 0x80 at index 12 is shown as its letter from the code page.
  EXPECT_EQ(explain::PieceLines(x), (std::vector<std::string>{
                                        "    [0] 02: start byte",
                                        "    [1] FF: address 255 (the sign takes any address)",
                                        "    [2] \"$C2\": ink green",
                                        "    [5] \"Hi\": font 0, green on dark",
                                        "    [7] \"$J010\": a bar of 10 columns in ink green",
                                        "    [12] \"€\": font 0, green on dark",
                                        "    [13] 03: end byte, drawn as a space",
                                    }));
}

TEST(ExplainFormat, WarningLinesStartWithTwoSpacesAMarkAndTheCode) {
  // Bytes, not Frame, so there is no end byte; the lower-case "$c" adds a second warning after the
  // frame one.
  const auto x = explain::ExplainPacket(testbytes::Bytes("\x02\xFF$c\x01"), {});
  EXPECT_EQ(explain::WarningLines(x),
            (std::vector<std::string>{
                "  ! no-end-byte: no end byte 03 after the text: the sign shows it anyway",
                "  ! unknown-code: \"$c\" is no code: the sign consumes both bytes and draws "
                "nothing (codes are upper-case: \"$C\")"}));
}

TEST(ExplainFormat, BytesAreShownFromTheCodePageWithControlBytesEscaped) {
  // Code-page letters, a control byte, a backslash, a quote and the bytes 0x81 and 0x7F. The
  // expected string shows the last two escaped as \xNN, like the control byte.
  const uint8_t bytes[] = {'k', 0xF9, 0xF2, ' ', 0x80, 0x01, '\\', '"', 0x81, 0x7F};
  EXPECT_EQ(explain::ShownBytes(bytes), "kůň €\\x01\\\\\\\"\\x81\\x7F");
  // A limit of 3 bytes keeps the first three and appends an ellipsis.
  EXPECT_EQ(explain::ShownBytes(bytes, 3), "kůň…");
}

// Fails the test on invalid JSON and returns the document's object.
QJsonObject Parse(const std::string& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  return document.object();
}

TEST(ExplainFormat, JsonOfATextWithItsPiecesAndWarnings) {
  // Quotes, a backslash, a control byte, a letter of the code page, no end byte.
  const auto packet = testbytes::Bytes("\x02\xFF\"a\\b\x01\xE8$q");
  auto x = explain::ExplainPacket(packet, {});
  // The replaced warning comes from the mailbox, not the bytes, so it is added by hand; 11 is the
  // number of the packet that was dropped.
  x.warnings.push_back(explain::ReplacedWarning(11));
  const QJsonObject o =
      Parse(explain::PacketJson(x, packet, {12, "2026-03-05T07:08:09.123", "127.0.0.1:40000"}));
  EXPECT_EQ(o["number"].toInt(), 12);
  EXPECT_EQ(o["time"].toString(), "2026-03-05T07:08:09.123");
  EXPECT_EQ(o["peer"].toString(), "127.0.0.1:40000");
  // The raw packet in upper-case hex, with no separators.
  EXPECT_EQ(o["hex"].toString(), "02FF22615C6201E82471");
  EXPECT_EQ(o["kind"].toString(), "text");
  EXPECT_TRUE(o["command"].isNull());
  EXPECT_EQ(o["status"].toString(), "Write Data");

  const QJsonArray pieces = o["pieces"].toArray();
  // Four pieces: start byte, address, the 6-byte run from index 2, and "$q".
  ASSERT_EQ(pieces.size(), 4);
  const QJsonObject run = pieces[2].toObject();
  EXPECT_EQ(run["kind"].toString(), "characters");
  EXPECT_EQ(run["at"].toInt(), 2);
  EXPECT_EQ(run["length"].toInt(), 6);
  // The quote, backslash and control byte come out escaped, and 0xE8 comes out as its letter.
  EXPECT_EQ(run["written"].toString(), QString::fromUtf8("\\\"a\\\\b\\x01č"));
  EXPECT_TRUE(run["draws"].toBool());
  EXPECT_EQ(pieces[3].toObject()["kind"].toString(), "code");

  const QJsonArray warnings = o["warnings"].toArray();
  QStringList codes;
  for (const auto& w : warnings) codes << w.toObject()["code"].toString();
  EXPECT_EQ(codes, (QStringList{"no-end-byte", "unknown-code", "replaced"}));
  // The unknown code sits at index 8, its '$'. The replaced warning has no position and writes
  // null.
  EXPECT_EQ(warnings[1].toObject()["at"].toInt(), 8);
  EXPECT_TRUE(warnings[2].toObject()["at"].isNull());
  EXPECT_TRUE(warnings[2].toObject()["message"].toString().startsWith("packet 11 still waited"));
}

// The objects of /packets.json as the build of December 2026 wrote them, one
// a line: the members, their order and their escapes stay as readers know
// them.
TEST(ExplainFormat, JsonBytesAreThoseOfAnEarlierBuild) {
  // Three stored lines, one object each, compared byte for byte: any change in member order or
  // escapes fails here.
  std::ifstream in(PACKET_JSON_WRITTEN_2026_12, std::ios::binary);
  std::vector<std::string> earlier;
  for (std::string line; std::getline(in, line);) earlier.push_back(line);
  ASSERT_EQ(earlier.size(), 3u);

  const auto quoted = testbytes::Bytes("\x02\xFF\"a\\b\x01\xE8$q");
  auto withWarnings = explain::ExplainPacket(quoted, {});
  withWarnings.warnings.push_back(explain::ReplacedWarning(11));
  EXPECT_EQ(
      explain::PacketJson(withWarnings, quoted, {12, "2026-03-05T07:08:09.123", "127.0.0.1:40000"}),
      earlier[0]);
  const auto command = testbytes::Frame(std::string("$G\x0A\x32", 4));
  EXPECT_EQ(explain::PacketJson(explain::ExplainPacket(command, {}), command, {1, "t", "p"}),
            earlier[1]);
  const auto codes = testbytes::Frame("$C2Hi$J010\x80");
  EXPECT_EQ(explain::PacketJson(explain::ExplainPacket(codes, {96, 10, 1, true}), codes,
                                {UINT64_MAX, "", "[::1]:40000"}),
            earlier[2]);
}

TEST(ExplainFormat, JsonOfACommand) {
  // "$G" with a period of 10 and 50 %.
  const auto packet = testbytes::Frame(std::string("$G\x0A\x32", 4));
  const QJsonObject o =
      Parse(explain::PacketJson(explain::ExplainPacket(packet, {}), packet, {1, "t", "p"}));
  EXPECT_EQ(o["kind"].toString(), "command");
  EXPECT_EQ(o["command"].toString(), "$G");
  EXPECT_EQ(o["status"].toString(), "Flashing Parameters - $G");
  EXPECT_TRUE(o["warnings"].toArray().isEmpty());
  const QJsonArray pieces = o["pieces"].toArray();
  // Start byte, address, "$G", two argument bytes and the end byte; piece 4 is the percent byte.
  ASSERT_EQ(pieces.size(), 6);
  EXPECT_EQ(pieces[4].toObject()["meaning"].toString(),
            "percentage on 50 %: on 5 ticks, off 5 ticks, from the next start of the display");
}

}  // namespace

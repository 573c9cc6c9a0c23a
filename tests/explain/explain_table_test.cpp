// Packets and the warnings the sign's explainer gives for them: every code
// at least once, packets with none, through a real engine (96 × 10 × 1 and
// other display types) with the shipped font files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ExplainFormat.h"
#include "ExplainPacket.h"
#include "PacketMailbox.h"
#include "TestBytes.h"
#include "explain/ExplainingSign.h"

namespace {

using explain::SignGeometry;
using explain::WarningName;

// A set, so the order and repeats of warnings do not matter when it is compared exactly.
std::set<std::string> Codes(const explain::Explanation& x) {
  std::set<std::string> codes;
  for (const auto& w : x.warnings) codes.insert(WarningName(w.code));
  return codes;
}

struct Case {
  const char* name;
  std::vector<uint8_t> packet;
  std::set<std::string> codes;  // exactly these
  // Cases that give no sign use a value-initialised geometry.
  SignGeometry sign{};
};

TEST(ExplainTable, PacketsAndTheirWarnings) {
  using testbytes::Frame;
  const SignGeometry big{240, 20, 4, true};
  // clang-format off
  const Case cases[] = {
      // No warnings.
      {"plain text", Frame("Hello"), {}},
      {"coloured text on a colour sign", Frame("$C2green $C3yellow$P1$F1 x$F0"), {}, big},
      {"every code in range", Frame("$U3$CRa$J010$H1$N3$M scroll $CR$U0b"), {}, big},
      {"moving section up to the end byte", Frame("ab$Mscroll"), {}},
      {"flash 10 / 50", Frame(std::string("$G\x0A\x32", 4)), {}},
      {"variable", Frame("$Z3ABC"), {}},
      {"clear mode", Frame("$AL"), {}},
      {"reset", Frame("$R"), {}},
      {"date and time, any bytes", Frame("$S120300"), {}},
      {"display clear", Frame("$0"), {}},
      {"text fitting exactly", Frame("0123456789ABCDEF"), {}},  // 16 glyphs of 6 columns
      {"spaces past the row are no loss", Frame("0123456789ABCDEF    "), {}},
      // The frame.
      {"no start byte", testbytes::Bytes("\xFF" "AB\x03"), {"no-start-byte"}},
      {"empty packet", {}, {"no-start-byte"}},
      {"no end byte", testbytes::Bytes("\x02\xFF" "AB"), {"no-end-byte"}},
      {"bytes after the end byte", testbytes::Bytes("\x02\xFF" "AB\x03" "CD"), {"after-end-byte"}},
      {"bytes after a command's end byte", testbytes::Bytes("\x02\xFF$R\x03xx"), {"after-end-byte"}},
      {"too long", Frame(std::string(1100, 'a'), 0xFF), {"too-long", "text-cut"}},
      {"zero address", testbytes::Bytes(std::string("\x02\x00" "AB\x03", 5)), {"zero-byte"}},
      {"zero inside a text", testbytes::Bytes(std::string("\x02\xFF" "A\x00" "B\x03", 6)), {"zero-byte"}},
      // Codes.
      {"lower-case code", Frame("$c2AB"), {"unknown-code"}},
      {"dollar before the end byte", Frame("AB$"), {"unknown-code"}},
      {"unknown letter in a text", Frame("x$Q"), {"unknown-code"}},
      {"$Z with variable 12", Frame("$Z<ABC"), {"masked-argument"}},
      {"$J without three digits", Frame("$J5AB"), {"masked-argument"}},
      {"$G above 100 %", Frame(std::string("$G\x64\x78", 4)), {"masked-argument"}},
      {"$G without arguments", Frame("$G"), {"masked-argument"}},
      {"$B masks", Frame(std::string("$B\x31\x85", 4)), {"masked-argument"}},
      {"$R with a stray byte", Frame("$Rx"), {"masked-argument"}},
      {"$Z value over 15 bytes", Frame("$Z1ABCDEFGHIJKLMNOPQ"), {"masked-argument"}},
      {"ink letter on a colour sign", Frame("$CgX"), {"masked-argument"}, big},
      {"clock part 7", Frame("$H7"), {"masked-argument"}},
      {"variable 10", Frame("$I:"), {"masked-argument"}},
      {"font letter", Frame("$UA"), {"masked-argument"}},
      {"code taking the end byte", Frame("AB$C"), {"masked-argument"}},
      {"codes in a moving section", Frame("$Ma$F1b$C2c$CR"), {"literal-in-moving"}},
      // The layout.
      {"text past the last row", Frame("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), {"text-cut"}},
      {"text past a line break on the last row", Frame("AB$CRCD"), {"text-cut"}},
      {"time cut at the end of the row", Frame("ABCDEFGHIJKLMN$H0"), {"text-cut"}},
      {"no euro in the 5-line font", Frame("$U3\x80"), {"missing-glyph"}},
      {"control character", Frame("A\x01" "B"), {"missing-glyph"}},
      {"variable the text blanked", Frame("T=$I0"), {"empty-variable"}},
  };
  // clang-format on
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh sign, so no packet sees state left by the one before.
    explain::ExplainingSign sign(c.sign, {LUMIDOT_FONT_DIR});
    ASSERT_EQ(sign.Start(), std::nullopt);
    const auto result = sign.Explain(c.packet);
    EXPECT_EQ(Codes(result.explanation), c.codes);
    for (const auto& w : result.explanation.warnings) {
      const std::string line = explain::WarningLine(w);
      // rfind from index 0 returns 0 only when the line begins with "  ! ", the warning's name and
      // a colon.
      EXPECT_EQ(line.rfind(std::string("  ! ") + WarningName(w.code) + ": ", 0), 0u) << line;
      EXPECT_FALSE(w.message.empty());
      // Each message has to fit on one log line.
      EXPECT_EQ(w.message.find('\n'), std::string::npos) << line;
    }
    // Collects the codes of all cases, so the count below shows how many names the table covers.
    seen.insert(c.codes.begin(), c.codes.end());
  }
  // Replaced comes from the mailbox, not from the bytes (tested below).
  EXPECT_EQ(seen.size(), 11u);
}

TEST(ExplainTable, ReplacedComesFromTheMailboxPublishThatDroppedAWaitingPacket) {
  PacketMailbox mailbox;
  const auto first = testbytes::Frame("first");
  const auto second = testbytes::Frame("second");
  // Nothing waits yet, so the first publish replaces nothing.
  EXPECT_FALSE(mailbox.Publish(first, 1).replaced);
  // No tick has taken packet 1, so publishing packet 2 replaces it and reports tag 1.
  const auto published = mailbox.Publish(second, 2);
  ASSERT_TRUE(published.replaced);
  auto x = explain::ExplainPacket(second, {});
  // The replaced tag becomes the "packet 1" in the message.
  x.warnings.push_back(explain::ReplacedWarning(published.replacedTag));
  EXPECT_EQ(explain::WarningLines(x),
            std::vector<std::string>{"  ! replaced: packet 1 still waited for the sign's next tick "
                                     "and this one replaced it: it is never shown"});
}

}  // namespace

// "text-cut" names exactly what the picture lacks: on two display types,
// the sign shows the same whether or not the text goes on past the place
// the warning names, and something less without the character before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExplainFormat.h"
#include "ExplainPacket.h"
#include "TestBytes.h"
#include "Tsiml.h"
#include "explain/ExplainingSign.h"

namespace {

// Windows-1250 bytes of "kůň €".
const std::string kKun = "k\xF9\xF2 \x80";

// The LEDs of both flash phases after the packet's tick on a fresh sign.
std::vector<uint8_t> Picture(const explain::SignGeometry& g, const std::vector<uint8_t>& packet) {
  explain::ExplainingSign sign(g, {LUMIDOT_FONT_DIR});
  EXPECT_EQ(sign.Start(), std::nullopt);
  sign.Explain(packet);
  const EngineSnapshot& s = sign.Engine().Snapshot;
  std::vector<uint8_t> leds = s.ledsA;
  leds.insert(leds.end(), s.ledsB.begin(), s.ledsB.end());
  return leds;
}

const explain::Warning* Find(const explain::Explanation& x, explain::WarningCode code) {
  for (const auto& w : x.warnings)
    if (w.code == code) return &w;
  return nullptr;
}

struct CutCase {
  explain::SignGeometry sign;
  std::string payload;
  std::string line;  // the warning's log line
};

TEST(ExplainCut, TheCutPartIsWhatThePictureLacks) {
  const CutCase cases[] = {
      // 16 glyphs of 6 columns on the one tall line of a 96 × 10 × 1 sign.
      {{96, 10, 1, false},
       "0123456789ABCDEF" + kKun,
       "  ! text-cut: \"kůň €\" after row 1 did not fit on 96 × 10 × 1"},
      // Two rows of two half-height lines: 24 glyphs of 5 columns each; a
      // line break and a colour code on the way.
      {{120, 16, 2, true},
       "$U3abcdefghijklmnopqrstuvwx$CRline two$CRABCDEFGHIJKLMNOPQRSTUVWX$C2012345678901234567"
       "890123" +
           kKun + "$C1 end",
       "  ! text-cut: \"kůň €$C1 end\" after row 2 did not fit on 120 × 16 × 2"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<uint8_t> packet = testbytes::Frame(c.payload);
    explain::ExplainingSign sign(c.sign, {LUMIDOT_FONT_DIR});
    ASSERT_EQ(sign.Start(), std::nullopt);
    const explain::Explanation x = sign.Explain(packet).explanation;
    const explain::Warning* cut = Find(x, explain::WarningCode::TextCut);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(explain::WarningLine(*cut), c.line);
    ASSERT_TRUE(cut->at);
    const std::size_t at = *cut->at;

    // Without the cut part the sign shows exactly the same.
    std::vector<uint8_t> shorter(packet.begin(), packet.begin() + at);
    shorter.push_back(0x03);
    EXPECT_EQ(Picture(c.sign, packet), Picture(c.sign, shorter));
    EXPECT_FALSE(explain::ExplainPacket(shorter, c.sign).HasWarnings());

    // Without the character before it the sign shows less: the cut begins
    // right after what is shown.
    std::vector<uint8_t> less(packet.begin(), packet.begin() + at - 1);
    less.push_back(0x03);
    EXPECT_NE(Picture(c.sign, packet), Picture(c.sign, less));
  }
}

TEST(ExplainCut, NoCutWhenTheTextFitsOnTheLargerSign) {
  const std::vector<uint8_t> packet = testbytes::Frame("0123456789ABCDEF" + kKun);
  explain::ExplainingSign sign({240, 10, 1, false}, {LUMIDOT_FONT_DIR});
  ASSERT_EQ(sign.Start(), std::nullopt);
  EXPECT_FALSE(sign.Explain(packet).explanation.HasWarnings());
}

}  // namespace

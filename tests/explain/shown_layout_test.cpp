// What the sign shows as text, held against its picture: for a table of
// texts (colours, paper, flash, fonts, bars, time, variables, a moving
// section, text cut at the edge, a missing glyph) each listed run is where
// LEDs of its colours are lit, every lit LED lies in a listed item, a
// flashing run is dark in phase B and a still one is the same in both,
// and the runs hold the texts the sign draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ShownLayout.h"
#include "TestBytes.h"
#include "Tsiml.h"
#include "explain/ExplainingSign.h"

namespace {

using explain::ShownItem;
using explain::SignGeometry;

struct Expected {
  ShownItem::Kind kind;
  std::string text;
};

struct Case {
  const char* name;
  SignGeometry sign;
  std::vector<std::string> payloads;  // sent in order, one a tick; the last is shown
  std::vector<Expected> items;        // in order
  std::string cut;                    // "" for none
};

bool HalfHolds(const ShownItem& item, int line, int lines) {
  if (item.half == 0) return true;
  return item.half == 1 ? line < lines / 2 : line >= lines / 2;
}

std::string Clock(const LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

TEST(ShownLayout, RunsAgreeWithThePictureForATableOfTexts) {
  using K = ShownItem::Kind;
  const SignGeometry small{96, 10, 1, false};
  const SignGeometry colour{120, 16, 2, true};
  // clang-format off
  const std::vector<Case> cases{
      {"colours", colour, {"$C2Gate $C37"}, {{K::Text, "Gate"}, {K::Text, "7"}}, ""},
      {"paper", colour, {"$C3$P1 x $P0y"}, {{K::Text, " x "}, {K::Text, "y"}}, ""},
      {"flash", small, {"$F1AB$F0CD"}, {{K::Text, "AB"}, {K::Text, "CD"}}, ""},
      {"fonts", colour, {"$U3ab$U0CD"}, {{K::Text, "ab"}, {K::Text, "CD"}}, ""},
      {"bar", small, {"A$J010B"}, {{K::Text, "A"}, {K::Bar, ""}, {K::Text, "B"}}, ""},
      {"time", small, {"T $H0"}, {{K::Text, "T"}, {K::Time, "(clock)"}}, ""},
      // A new text blanks the variables: $Z after it fills them.
      {"variable", small, {"x$I0$I0$I0y", "$Z0ABC"},
       {{K::Text, "x"}, {K::Variable, "ABC"}, {K::Text, "y"}}, ""},
      {"moving", small, {"ab$Mscroll"}, {{K::Text, "ab"}, {K::Moving, "scroll"}}, ""},
      {"cut at the edge", small, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
       {{K::Text, "ABCDEFGHIJKLMNOP"}}, "QRSTUVWXYZ"},
      {"two rows and a line break", colour, {"$U3top$CRnext$CRrow two"},
       {{K::Text, "top"}, {K::Text, "next"}, {K::Text, "row two"}}, ""},
      {"missing glyph", small, {"A\x01" "B"}, {{K::Text, "A\x01" "B"}}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    explain::ExplainingSign sign(c.sign, {LUMIDOT_FONT_DIR});
    ASSERT_EQ(sign.Start(), std::nullopt);
    for (const std::string& payload : c.payloads) sign.Explain(testbytes::Frame(payload));
    const EngineSnapshot s = sign.Engine().Snapshot;
    const auto shown =
        explain::ShownLayoutOf(c.sign, {LUMIDOT_FONT_DIR}, std::span(s.text, sizeof s.text),
                               std::span(&s.variables[0][0], sizeof s.variables), s.clock);
    ASSERT_TRUE(shown);

    ASSERT_EQ(shown->items.size(), c.items.size()) << explain::ShownJson(*shown, c.sign);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(shown->items[i].kind, c.items[i].kind) << i;
      const std::string text = c.items[i].text == "(clock)" ? Clock(s.clock) : c.items[i].text;
      EXPECT_EQ(shown->items[i].text, text) << i;
    }
    EXPECT_EQ(shown->cut.value_or(""), c.cut);

    // Every lit LED lies in an item of its row and half, in its ink or paper.
    for (int row = 0; row < s.rows; ++row)
      for (int line = 0; line < s.lines; ++line)
        for (int column = 0; column < s.columns; ++column) {
          const uint8_t led = s.Led(true, row, line, column);
          if (led == 0) continue;
          bool listed = false;
          for (const ShownItem& item : shown->items)
            listed = listed || (item.row == row + 1 && HalfHolds(item, line, s.lines) &&
                                column >= static_cast<int>(item.firstColumn) &&
                                column <= static_cast<int>(item.lastColumn) &&
                                (led == item.ink || led == item.paper));
          ASSERT_TRUE(listed) << "LED row " << row << " line " << line << " column " << column
                              << " colour " << int{led}
                              << " is in no item: " << explain::ShownJson(*shown, c.sign);
        }
    // Every item but the moving section (which its own thread draws) has
    // LEDs of its ink in its columns, dark in phase B when it flashes and
    // the same in both phases when it does not.
    for (const ShownItem& item : shown->items) {
      if (item.kind == K::Moving || item.text == item.missing) continue;
      int inked = 0, differing = 0, litInB = 0;
      for (int line = 0; line < s.lines; ++line) {
        if (!HalfHolds(item, line, s.lines)) continue;
        for (uint32_t column = item.firstColumn; column <= item.lastColumn; ++column) {
          const int col = static_cast<int>(column);
          const uint8_t a = s.Led(true, item.row - 1, line, col);
          const uint8_t b = s.Led(false, item.row - 1, line, col);
          inked += a == item.ink;
          differing += a != b;
          litInB += b != 0;
        }
      }
      SCOPED_TRACE(item.text);
      EXPECT_GT(inked, 0);
      if (item.flash)
        EXPECT_EQ(litInB, 0);
      else
        EXPECT_EQ(differing, 0);
    }
  }
}

TEST(ShownLayout, TheJsonNamesColoursColumnsAndWhatWasDropped) {
  const SignGeometry colour{120, 16, 2, true};
  explain::ExplainingSign sign(colour, {LUMIDOT_FONT_DIR});
  ASSERT_EQ(sign.Start(), std::nullopt);
  sign.Explain(testbytes::Frame("$C2$F1Go$F0$C1$J200"));
  const EngineSnapshot s = sign.Engine().Snapshot;
  const auto shown =
      explain::ShownLayoutOf(colour, {LUMIDOT_FONT_DIR}, std::span(s.text, sizeof s.text),
                             std::span(&s.variables[0][0], sizeof s.variables), s.clock);
  ASSERT_TRUE(shown);
  const std::string json = explain::ShownJson(*shown, colour);
  ASSERT_EQ(shown->items.size(), 2u) << json;
  const ShownItem& go = shown->items[0];
  const ShownItem& bar = shown->items[1];
  EXPECT_EQ(
      json.rfind("{\"columns\":120,\"lines\":16,\"rows\":2,\"color\":true,\"shown\":[{\"row\":1,"
                 "\"items\":[{\"kind\":\"text\",",
                 0),
      0u)
      << json;
  EXPECT_NE(json.find("\"text\":\"Go\",\"ink\":\"green\",\"paper\":\"dark\",\"flash\":true"),
            std::string::npos)
      << json;
  // The bar asked for 200 columns and got the rest of the row.
  EXPECT_EQ(bar.asked, 200u);
  EXPECT_EQ(bar.firstColumn, go.lastColumn + 1);
  EXPECT_EQ(bar.lastColumn, 119u);
  EXPECT_NE(json.find("\"kind\":\"bar\",\"half\":\"whole\",\"ink\":\"red\",\"flash\":false,"
                      "\"columns\":[" +
                      std::to_string(bar.firstColumn) + ",119],\"width\":200}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"cut\":null}"), std::string::npos) << json;
}

}  // namespace

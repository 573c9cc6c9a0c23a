// signview --render's command line: what each option becomes. (Refusals
// and their exit codes are tested on the real program.)
#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "Packet.h"
#include "RenderOptions.h"

namespace {

// Runs ParseRenderOptions; a RenderExit is recorded as a test failure carrying its text, and
// default options are returned so the test goes on.
RenderOptions Parse(const std::vector<std::string>& args) {
  const auto parsed = ParseRenderOptions(args);
  if (const auto* exit = std::get_if<RenderExit>(&parsed)) {
    ADD_FAILURE() << exit->text;
    return {};
  }
  return std::get<RenderOptions>(parsed);
}

// Each --text or --hex becomes one packet, in command-line order, framed by 0x02 0xFF and 0x03;
// hex may hold spaces and lower case, and --text=value works like --text value.
TEST(RenderOptions, TextsAndHexPacketsKeepTheirOrder) {
  const RenderOptions o =
      Parse({"--render", "a.gif", "--text", "Ab", "--hex", "02 ff 41 03", "--text=Ž€"});
  ASSERT_EQ(o.packets.size(), 3u);
  EXPECT_EQ(o.packets[0], (std::vector<uint8_t>{0x02, 0xFF, 'A', 'b', 0x03}));
  EXPECT_EQ(o.packets[1], (std::vector<uint8_t>{0x02, 0xFF, 0x41, 0x03}));
  // Windows-1250: Ž is 0x8E, € is 0x80.
  EXPECT_EQ(o.packets[2], (std::vector<uint8_t>{0x02, 0xFF, 0x8E, 0x80, 0x03}));
  EXPECT_EQ(o.format, RenderFormat::Gif);
}

// Seconds count whole 100 ms ticks: 2.5 s gives 25, and 0.16 s (1.6 ticks) gives 2, while 0.04 s
// and 0.05 s still give 1, never 0.
TEST(RenderOptions, SecondsBecomeWholeTicks) {
  struct Case {
    const char* seconds;
    int64_t ticks;
  };
  for (const Case& c : {Case{"0.1", 1}, Case{"0.04", 1}, Case{"0.05", 1}, Case{"0.16", 2},
                        Case{"2.5", 25}, Case{"10", 100}, Case{"3600", 36000}}) {
    const RenderOptions o = Parse({"--render", "a.png", "--seconds", c.seconds});
    ASSERT_TRUE(o.ticks) << c.seconds;
    EXPECT_EQ(*o.ticks, c.ticks) << c.seconds;
  }
  // Without --seconds, ticks stays unset.
  EXPECT_FALSE(Parse({"--render", "a.png"}).ticks);
}

// The file's extension is matched without regard to case, so Out.PNG gives Png, and phase B sets
// phaseA to false; the --name=value forms are accepted here too.
TEST(RenderOptions, TheSignAndThePicture) {
  const RenderOptions o = Parse({"--render=Out.PNG", "--columns", "240", "--lines=20", "--rows",
                                 "4", "--color", "on", "--clock", "2026-03-05 07:08:09", "--scale",
                                 "3", "--phase", "B", "--settings", "s.INI"});
  EXPECT_EQ(o.out, "Out.PNG");
  EXPECT_EQ(o.format, RenderFormat::Png);
  EXPECT_EQ(o.columns, 240);
  EXPECT_EQ(o.lines, 20);
  EXPECT_EQ(o.rows, 4);
  EXPECT_EQ(o.color, true);
  ASSERT_TRUE(o.clock);
  EXPECT_EQ(o.clock->second, 9);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.phaseA, false);
  EXPECT_EQ(o.settings, "s.INI");
}

// Each refusal ends with code 2, and its text names the sizes that are allowed.
TEST(RenderOptions, ASizeTheSignDoesNotComeInIsRefusedNamingTheSizes) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--columns", "100"}, "is not 96, 120, 128, 144, 192 or 240"},
      {{"--lines=11"}, "is not 10, 16 or 20"},
      {{"--rows", "5"}, "is not 1 to 4"},
      {{"--scale", "9"}, "is not 1 to 8"},
  };
  for (const auto& [options, refusal] : cases) {
    std::vector<std::string> args{"--render", "a.png"};
    args.insert(args.end(), options.begin(), options.end());
    const auto parsed = ParseRenderOptions(args);
    const auto* exit = std::get_if<RenderExit>(&parsed);
    ASSERT_TRUE(exit) << options[0];
    EXPECT_EQ(exit->code, 2);
    EXPECT_NE(exit->text.find(refusal), std::string::npos) << exit->text;
  }
}

// --render or --render=FILE anywhere among the arguments asks for a render; a longer option name,
// or render.png as another option's value, does not.
TEST(RenderOptions, ARenderIsAskedForByTheRenderOption) {
  EXPECT_TRUE(IsRenderCommand({"--text", "x", "--render", "a.png"}));
  EXPECT_TRUE(IsRenderCommand({"--render=a.gif"}));
  EXPECT_FALSE(IsRenderCommand({"--headless", "--snapshot", "render.png"}));
  EXPECT_FALSE(IsRenderCommand({"--rendering"}));
}

}  // namespace

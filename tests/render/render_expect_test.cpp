// signview --render … --expect GOLDEN on the real program: equal pictures
// end with 0 and write no diff; one LED changed in the golden file ends
// with 1, names the LED's row and line and marks exactly that LED in
// OUT.diff.png; golden files of another size are named, not compared;
// GIFs are held frame by frame and the first differing frame is named.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "HeadlessSign.h"
#include "PictureDiff.h"
#include "PictureRender.h"
#include "PngImage.h"

namespace {

// --quiet: standard error holds only what the check says.
const QStringList kSign{
    "--quiet", "--columns",          "96", "--lines", "10", "--rows", "2", "--color", "on",
    "--clock", "2026-03-05 07:08:09"};

class Expect : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
  ProgramRun Render(const QString& out, const QStringList& options) {
    return RunSignview(QStringList{"--render", out, "--settings", Path("none.INI")} + kSign +
                       options);
  }
  // Renders name with options; fails the test unless it was written.
  void Golden(const QString& name, const QStringList& options) {
    const ProgramRun run = Render(Path(name), options);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
  }
};

TEST_F(Expect, EqualPicturesEndWith0AndWriteNoDiff) {
  Golden("golden.png", {"--text", "$C2Gate 7"});
  const ProgramRun run =
      Render(Path("out.png"), {"--text", "$C2Gate 7", "--expect", Path("golden.png")});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(Path("out.diff.png")));
}

// The golden picture with one LED of row 2 changed: the run names that one
// LED and marks it, and only it, in out.diff.png.
TEST_F(Expect, OneLedOffIsNamedByRowAndLineAndMarked) {
  Golden("golden.png", {"--text", "$C1AB", "--scale", "2"});
  QImage golden(Path("golden.png"));
  ASSERT_FALSE(golden.isNull());
  golden = golden.convertToFormat(QImage::Format_RGB32);
  // LED (row 2, line 4, column 3), counted from 1: its lit 2 × 2 square,
  // scaled twice.
  const PixelPosition block = LedBlock(10, 1, 3, 2);
  const QRgb was = golden.pixel(2 * block.x + 4, 2 * block.y + 4);
  const QRgb other = was == 0xFF00FF00 ? 0xFFFF0000 : 0xFF00FF00;
  for (int dy = 4; dy < 8; ++dy)
    for (int dx = 4; dx < 8; ++dx) golden.setPixel(2 * block.x + dx, 2 * block.y + dy, other);
  ASSERT_TRUE(golden.save(Path("golden.png")));

  const ProgramRun run =
      Render(Path("out.png"), {"--text", "$C1AB", "--scale", "2", "--expect", Path("golden.png")});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains(": 1 LED differs, in row 2 (LED line 4); marked in " +
                               Path("out.diff.png").toUtf8()))
      << run.err.toStdString();
  QFile diff(Path("out.diff.png"));
  ASSERT_TRUE(diff.open(QIODevice::ReadOnly));
  const auto marked = DecodePng(diff.readAll(), 1 << 24);
  ASSERT_TRUE(marked);
  const QImage out = QImage(Path("out.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(marked->width, out.width());
  ASSERT_EQ(marked->height, out.height());
  // Every pixel is OUT's but the frame of the one LED's block.
  int markedPixels = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const bool inBlock =
          x >= 2 * block.x && x < 2 * block.x + 8 && y >= 2 * block.y && y < 2 * block.y + 8;
      const bool lit = inBlock && x >= 2 * block.x + 4 && y >= 2 * block.y + 4;
      const uint32_t expected = inBlock && !lit ? kMarkColour : (out.pixel(x, y) | 0xFF000000u);
      if (marked->At(x, y) == kMarkColour) ++markedPixels;
      ASSERT_EQ(marked->At(x, y), expected) << x << ',' << y;
    }
  EXPECT_EQ(markedPixels, 48);
}

TEST_F(Expect, AGoldenPictureOfAnotherSizeIsNamedNotCompared) {
  Golden("golden.png", {"--text", "x", "--scale", "2"});
  // The diff of an earlier run that found a difference does not stay.
  ASSERT_EQ(
      Render(Path("out.png"), {"--text", "y", "--scale", "2", "--expect", Path("golden.png")}).code,
      1);
  ASSERT_TRUE(QFile::exists(Path("out.diff.png")));
  const ProgramRun run = Render(Path("out.png"), {"--text", "x", "--expect", Path("golden.png")});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("its size is 390 x 93, the golden one's 780 x 186; not compared"))
      << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(Path("out.diff.png")));
}

TEST_F(Expect, GifsAreHeldFrameByFrameAndTheFirstDifferingFrameIsNamed) {
  const QStringList golden{"--text", "one", "--text", "two", "--text", "three"};
  Golden("golden.gif", golden);
  const ProgramRun same =
      Render(Path("out.gif"), golden + QStringList{"--expect", Path("golden.gif")});
  EXPECT_EQ(same.code, 0) << same.err.toStdString();

  const ProgramRun other = Render(Path("out.gif"), {"--text", "one", "--text", "TWO", "--text",
                                                    "three", "--expect", Path("golden.gif")});
  EXPECT_EQ(other.code, 1);
  EXPECT_TRUE(other.err.contains("differs from " + Path("golden.gif").toUtf8() + " in frame 2: "))
      << other.err.toStdString();
  EXPECT_TRUE(other.err.contains("in row 1 (")) << other.err.toStdString();
  EXPECT_TRUE(QFile::exists(Path("out.diff.png")));

  const ProgramRun shorter =
      Render(Path("short.gif"), {"--text", "one", "--text", "two", "--expect", Path("golden.gif")});
  EXPECT_EQ(shorter.code, 1);
  EXPECT_TRUE(shorter.err.contains("in frame ")) << shorter.err.toStdString();
}

TEST_F(Expect, BadGoldenFilesAreNamed) {
  QFile text(Path("text.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no picture");
  text.close();
  const std::vector<std::tuple<QString, QString, int, std::string>> cases{
      {"out.png", Path("missing.png"), 1, "missing.png cannot be read"},
      {"out.png", Path("text.png"), 1, "text.png is no PNG picture"},
      {"out.png", Path("golden.gif"), 2, "must be a PNG file like OUT"},
      {"out.gif", Path("golden.png"), 2, "must be a GIF file like OUT"},
  };
  for (const auto& [out, golden, code, reason] : cases) {
    SCOPED_TRACE(golden.toStdString());
    const ProgramRun run = Render(Path(out), {"--text", "x", "--expect", golden});
    EXPECT_EQ(run.code, code);
    EXPECT_TRUE(run.err.contains(QByteArray::fromStdString(reason))) << run.err.toStdString();
  }
}

}  // namespace

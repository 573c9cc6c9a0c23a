// The sign studio in headless Chromium: for a table of texts and display
// types its canvas holds, pixel for pixel, the picture signview --render
// writes of the same text at the same time in both flash phases; the
// mistakes it lists are --explain --json's; its packet is the sender's;
// its link brings the same sign back; and signview's HTTP views (one sign
// and a wall) serve the page.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <memory>

#include "HeadlessChromium.h"
#include "HeadlessSign.h"
#include "SignviewChild.h"

using namespace std::chrono_literals;

namespace {

// One picture to compare: the display's size and colour, the flash on and off counts, which go
// both into the page's fragment and into --render's settings file, the text, and the moment at
// which both are drawn.
struct Case {
  const char* name;
  int columns, lines, rows;
  bool color;
  int flashOn, flashOff;
  const char* text;  // UTF-8
  int atMs;          // a whole number of ticks
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each case is loaded once per flash phase; the third is one-coloured with accented letters and is
// reused by the packet test, and the last is drawn 61 s after the clock's start.
const Case kCases[] = {
    {"flash_and_moving", 120, 16, 2, true, 10, 5,
     "$C2Lumidot $C3$F1LED$F0 $C1signs$CR$C3$MThe moving text: forty columns a second", 2000},
    {"large_moving_fonts", 240, 20, 4, true, 10, 5, "$MLeft$CRStill$CR$C2$U1Bold$CR$U3half $H0",
     3700},
    {"one_colour_code_page", 96, 10, 1, false, 3, 2, "$F1Žluťoučký$F0 kůň $J010", 1300},
    {"clock_past_a_minute", 192, 16, 3, true, 10, 5, "$P1$C0paper$CR$N0 $H0$CR$C2$F1x$J", 61000},
};

// The start clock in --render's form; Fragment writes the same instant in the T-separated form the
// page reads.
const QString kClock = "2026-03-05 07:08:09";

// Writes the fields in the order the page's own link begins with, which
// ItsLinkBringsTheSameSignBack checks; the text is percent-encoded from UTF-8, so '$', '&' and '#'
// in it cannot split or end the fragment.
QString Fragment(const Case& c, char phase) {
  // Concatenated, not QString::arg: the encoded text holds "%24" and such.
  const QString text = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(c.text)));
  return "#columns=" + QString::number(c.columns) + "&lines=" + QString::number(c.lines) +
         "&rows=" + QString::number(c.rows) + "&color=" + (c.color ? "1" : "0") +
         "&flashon=" + QString::number(c.flashOn) + "&flashoff=" + QString::number(c.flashOff) +
         "&clock=2026-03-05T07:08:09&text=" + text + "&at=" + QString::number(c.atMs) +
         "&phase=" + QChar(phase);
}

// A file URL to the built page, so Chromium loads it straight from the build folder with no
// server.
QString PageUrl() { return QUrl::fromLocalFile(QString(STUDIO_DIR) + "/index.html").toString(); }

// What the page showed once it was ready: its attributes and parts.
struct Page {
  // The canvas, decoded from the data-picture PNG and converted to ARGB32 so its pixels compare
  // with --render's image.
  QImage picture;
  // The data-warnings codes split on spaces; empty when the attribute is empty or absent.
  QStringList warnings;
  // The text of the element with id hex, the packet that is handed to --explain.
  QString hex;
  // The link's href with &amp; turned back into &, so it can be loaded again.
  QString link;
};

// Searches the whole dump for the first match, not one element; the leading space stops a name
// such as href from matching inside data-href. No match and an empty value both give an empty
// string.
QString Attribute(const QByteArray& dom, const QString& name) {
  const QRegularExpression re(" " + name + "=\"([^\"]*)\"");
  const auto m = re.match(QString::fromUtf8(dom));
  return m.hasMatch() ? m.captured(1) : QString();
}

// Takes only the text up to the next '<' after the tag with that id, so an element that starts
// with a child tag reads as empty, and entities are left as they are.
QString Element(const QByteArray& dom, const QString& id) {
  const QRegularExpression re("id=\"" + id + "\"[^>]*>([^<]*)<");
  const auto m = re.match(QString::fromUtf8(dom));
  return m.hasMatch() ? m.captured(1) : QString();
}

// Loads url in Chromium and reads the page once it said it is ready.
::testing::AssertionResult LoadPage(const QString& url, Page& page) {
  QByteArray dom;
  if (!RunChromiumTwice({"--dump-dom"}, url, dom))
    return ::testing::AssertionFailure() << "Chromium failed: " << dom.toStdString();
  // The page marks itself ready with data-ready="1"; without it none of the other attributes are
  // read.
  if (Attribute(dom, "data-ready") != "1")
    return ::testing::AssertionFailure() << "the page never got ready: " << dom.toStdString();
  const QString picture = Attribute(dom, "data-picture");
  const QString prefix = "data:image/png;base64,";
  // A picture that is not a base64 PNG data URL fails here instead of being decoded into a null
  // image.
  if (!picture.startsWith(prefix)) return ::testing::AssertionFailure() << "no picture in the page";
  page.picture =
      QImage::fromData(QByteArray::fromBase64(picture.mid(prefix.size()).toLatin1()), "PNG")
          .convertToFormat(QImage::Format_ARGB32);
  const QString warnings = Attribute(dom, "data-warnings");
  page.warnings = warnings.split(' ', Qt::SkipEmptyParts);
  page.hex = Element(dom, "hex");
  // The anchor's opening tag is cut out first, so the href read is that anchor's and not an
  // earlier one in the page; with no such anchor the link is empty.
  QString link = Attribute(QRegularExpression("<a [^>]*id=\"link\"[^>]*>")
                               .match(QString::fromUtf8(dom))
                               .captured(0)
                               .toUtf8(),
                           "href");
  // Attribute leaves HTML escaping as it is, and the fragment's '&' separators appear in the
  // dumped href as &amp;.
  page.link = link.replace("&amp;", "&");
  return ::testing::AssertionSuccess();
}

// signview --render of the case at its time in one phase, at scale 1.
QImage Render(const Case& c, char phase, const QString& folder) {
  // The flash counts reach --render through a settings file of their own, given with --settings,
  // not as options on its command line.
  const QString settings = folder + "/flash.INI";
  QFile file(settings);
  // An unwritable folder yields a null image, which the caller's check or comparison then reports.
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(
      QString("[EEPROM]\nFLASHON=%1\nFLASHOFF=%2\n").arg(c.flashOn).arg(c.flashOff).toUtf8());
  file.close();
  // Each phase writes its own PNG, so the two renders of a case do not overwrite each other in the
  // shared folder.
  const QString out = folder + QString("/render-%1.png").arg(phase);
  // --seconds takes seconds, so atMs is divided by 1000.0: 2000 ms becomes 2 and 1300 ms becomes
  // 1.3.
  const ProgramRun run = RunSignview({"--render",
                                      out,
                                      "--quiet",
                                      "--settings",
                                      settings,
                                      "--columns",
                                      QString::number(c.columns),
                                      "--lines",
                                      QString::number(c.lines),
                                      "--rows",
                                      QString::number(c.rows),
                                      "--color",
                                      c.color ? "on" : "off",
                                      "--clock",
                                      kClock,
                                      "--seconds",
                                      QString::number(c.atMs / 1000.0),
                                      "--scale",
                                      "1",
                                      "--phase",
                                      QString(QChar(phase)),
                                      "--text",
                                      QString::fromUtf8(c.text)});
  // The image is read even after a failed run; the comparison then reports the difference in size.
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// --explain --json's warning codes of packet (hex).
QStringList ExplainCodes(const Case& c, const QString& hex) {
  // The display's size and colour are passed, so the packet is explained for the same sign the
  // page drew.
  const ProgramRun run =
      RunSignview({"--explain", "--json", "--columns", QString::number(c.columns), "--lines",
                   QString::number(c.lines), "--rows", QString::number(c.rows), "--color",
                   c.color ? "on" : "off", hex});
  // Both exit code 0 and exit code 4 count as a run whose report is then read.
  EXPECT_TRUE(run.code == 0 || run.code == 4) << run.err.toStdString();
  QStringList codes;
  // Only the first output line is parsed as the packet's JSON object; the codes keep their order,
  // which the page's list must match exactly.
  const QJsonObject packet = QJsonDocument::fromJson(run.out.split('\n').value(0)).object();
  for (const auto& w : packet.value("warnings").toArray())
    codes << w.toObject().value("code").toString();
  return codes;
}

// The pixels that differ, as a message.
::testing::AssertionResult SamePicture(const QImage& got, const QImage& want) {
  // Sizes are compared before any pixel is read, so pixel() is never asked for a point outside
  // either image.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                         << ", --render's " << want.width() << "x" << want.height();
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0) {
        firstX = x;
        firstY = y;
      }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differ << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

bool StudioBuilt() { return QFile::exists(QString(STUDIO_DIR) + "/studio-engine.js"); }

// Skips only when the studio was not configured to be built; a configured build without
// studio-engine.js, or no chromium on PATH, fails the test.
#define SKIP_WITHOUT_STUDIO()                                                        \
  if (!LUMIDOT_STUDIO_BUILT)                                                         \
    GTEST_SKIP() << "emscripten is not installed, so the sign studio was not built " \
                    "(scripts/install-deps.sh installs it)";                         \
  ASSERT_TRUE(StudioBuilt()) << "the build made no " STUDIO_DIR "/studio-engine.js"; \
  ASSERT_FALSE(Chromium().isEmpty()) << "no chromium on PATH (scripts/install-deps.sh)"

class StudioBrowserTest : public testing::TestWithParam<Case> {};

// For each phase the page and --render draw the same case, and the page's warnings are checked
// against --explain run on the page's own packet hex.
TEST_P(StudioBrowserTest, CanvasEqualsRenderInBothPhasesAndWarningsEqualExplain) {
  SKIP_WITHOUT_STUDIO();
  const Case& c = GetParam();
  QTemporaryDir folder;
  // Both phases share one folder: each render rewrites flash.INI with the same counts and writes
  // its own PNG.
  for (const char phase : {'a', 'b'}) {
    SCOPED_TRACE(std::string("phase ") + phase);
    Page page;
    ASSERT_TRUE(LoadPage(PageUrl() + Fragment(c, phase), page));
    const QImage want = Render(c, phase, folder.path());
    ASSERT_FALSE(want.isNull());
    EXPECT_TRUE(SamePicture(page.picture, want));
    EXPECT_EQ(page.warnings, ExplainCodes(c, page.hex)) << page.hex.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StudioBrowserTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StudioPage, PacketIsTheSendersInWindows1250) {
  SKIP_WITHOUT_STUDIO();
  Page page;
  ASSERT_TRUE(LoadPage(PageUrl() + Fragment(kCases[2], 'a'), page));
  // "$F1Žluťoučký$F0 kůň $J010" in Windows-1250, framed.
  EXPECT_EQ(page.hex.toStdString(),
            "02 FF 24 46 31 8E 6C 75 9D 6F 75 E8 6B FD 24 46 30 20 6B F9 F2 20 24 4A 30 31 30 03");
}

TEST(StudioPage, ItsLinkBringsTheSameSignBack) {
  SKIP_WITHOUT_STUDIO();
  // Fields in another order, a text with characters escaped that need not
  // be: the page's own link must still show the same sign.
  const Case& c = kCases[0];
  const QString url = PageUrl() + "#phase=b&at=2000&text=" +
                      QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(c.text))) +
                      "&rows=2&lines=16&columns=120&color=1&flashoff=5&flashon=10"
                      "&clock=2026-03-05T07:08:09";
  Page first, second;
  ASSERT_TRUE(LoadPage(url, first));
  ASSERT_FALSE(first.link.isEmpty());
  // Only the first six fields are checked for order, so the link may write the text, time and
  // phase in any form as long as it shows the same sign.
  ASSERT_TRUE(first.link.contains("#columns=120&lines=16&rows=2&color=1&flashon=10&flashoff=5"))
      << first.link.toStdString();
  // The second load goes through the link the page wrote, and its picture must match both the
  // first load and --render in phase b.
  ASSERT_TRUE(LoadPage(first.link, second));
  EXPECT_TRUE(SamePicture(second.picture, first.picture));
  QTemporaryDir folder;
  EXPECT_TRUE(SamePicture(second.picture, Render(c, 'b', folder.path())));
}

TEST(StudioPage, ServedByAHeadlessSign) {
  SKIP_WITHOUT_STUDIO();
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start()) << sign.StartProblem();
  // /studio sends the browser on to /studio/, where the page's own files
  // are found beside it; nothing else of the folder is served.
  const HttpReply page0 = sign.Get("/studio");
  EXPECT_EQ(page0.status, 200);
  EXPECT_TRUE(page0.body.contains("<canvas id=\"sign\"")) << page0.body.toStdString();
  EXPECT_EQ(sign.Get("/studio/studio-engine.js").status, 200);
  // A build file in the same folder and a path that climbs out of it both give 404.
  EXPECT_EQ(sign.Get("/studio/CMakeCache.txt").status, 404);
  EXPECT_EQ(sign.Get("/studio/../signview.INI").status, 404);
  const Case& c = kCases[1];
  Page page;
  // Loaded over HTTP from the sign instead of from a file, the page must still draw the same as
  // --render.
  ASSERT_TRUE(LoadPage(sign.Url("/studio/") + Fragment(c, 'a'), page));
  QTemporaryDir folder;
  EXPECT_TRUE(SamePicture(page.picture, Render(c, 'a', folder.path())));
}

TEST(StudioPage, ServedByAWall) {
  SKIP_WITHOUT_STUDIO();
  QTemporaryDir folder;
  // The wall's HTTP view is given port 0, so its real address is taken from its error output once
  // it announces it.
  const QString wallPath = folder.filePath("wall.INI");
  QFile wall(wallPath);
  ASSERT_TRUE(wall.open(QIODevice::WriteOnly));
  wall.write("[sign north]\nPort=0\n[sign south]\nPort=0\n");
  wall.close();
  SignviewChild child(SIGNVIEW_EXE,
                      {"--headless", "--wall", wallPath.toStdString(), "--http", "0"});
  // Waits up to 30 s for the line that announces the wall's address on standard error.
  ASSERT_TRUE(child.WaitForErr(
      [](const std::string& err) { return err.find("the wall on http://") != std::string::npos; },
      30s))
      << child.Err();
  // Captures the scheme, host and port up to the first slash, so studio/ can be appended to the
  // wall's root address.
  const auto m = QRegularExpression(R"(the wall on (http://[^/\s]+/))")
                     .match(QString::fromStdString(child.Err()));
  ASSERT_TRUE(m.hasMatch()) << child.Err();
  const Case& c = kCases[0];
  Page page;
  ASSERT_TRUE(LoadPage(m.captured(1) + "studio/" + Fragment(c, 'b'), page));
  EXPECT_TRUE(SamePicture(page.picture, Render(c, 'b', folder.path())));
  EXPECT_EQ(child.Stop(SIGTERM), 0) << child.Err();
}

}  // namespace

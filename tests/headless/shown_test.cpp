// /shown.json on the real program, and signview --render --shown: what
// each row shows, held against the sign's own picture over HTTP, on a
// single sign and on a wall.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "HeadlessSign.h"
#include "LedGrid.h"

namespace {

// Returns the items of the entry in "shown" whose "row" equals row, or an empty array when no
// entry has that row; these rows count from 1, while the LED rows checked below count from 0.
QJsonArray Items(const QJsonObject& shown, int row) {
  for (const QJsonValue& r : shown["shown"].toArray())
    if (r["row"].toInt() == row) return r["items"].toArray();
  return {};
}

TEST(HeadlessShown, ListsWhatEachRowShowsWhereThePictureShowsIt) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start({"--columns", "120", "--lines", "16", "--rows", "2", "--color", "on"}))
      << sign.StartProblem();
  // /shown.json must already answer before any packet has been sent.
  ASSERT_EQ(sign.Get("/shown.json").status, 200);
  // The wait below asks for this packet count, so it returns only after the tick that showed the
  // packet sent next.
  const int next = sign.State()["packets"].toInt() + 1;
  // The expectations below read this text as three runs: green "Gate" and yellow "7" on row 1, and
  // "late" flashing on row 2.
  ASSERT_TRUE(sign.Send({"$C2Gate $C37$CR$C1$F1late"}));
  ASSERT_EQ(sign.Get(QString("/wait?packets=%1").arg(next)).status, 200);

  const HttpReply reply = sign.Get("/shown.json");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.type, "application/json");
  const QJsonObject shown = QJsonDocument::fromJson(reply.body).object();
  const QJsonArray first = Items(shown, 1);
  const QJsonArray second = Items(shown, 2);
  ASSERT_EQ(first.size(), 2) << reply.body.toStdString();
  ASSERT_EQ(second.size(), 1) << reply.body.toStdString();
  EXPECT_EQ(first[0]["text"].toString(), "Gate");
  EXPECT_EQ(first[0]["ink"].toString(), "green");
  EXPECT_EQ(first[1]["text"].toString(), "7");
  EXPECT_EQ(first[1]["ink"].toString(), "yellow");
  EXPECT_EQ(second[0]["text"].toString(), "late");
  EXPECT_TRUE(second[0]["flash"].toBool());

  // Each run's colour is lit in its columns of its row, and nowhere else.
  const LedGrid leds = ReadLeds(sign.Display("a"), 120, 16, 2);
  // An empty grid means the picture could not be read as a 120×16, two-row display.
  ASSERT_FALSE(leds.codes.empty());
  for (const auto& [item, row, colour] :
       {std::tuple{first[0], 0, kGreen}, std::tuple{first[1], 0, kYellow},
        std::tuple{second[0], 1, kRed}}) {
    SCOPED_TRACE(item["text"].toString().toStdString());
    // Find bounds every LED of this colour across the whole picture, so one extent inside the
    // item's row and column range shows the colour is lit nowhere else.
    const LedExtent e = leds.Find(colour);
    EXPECT_GT(e.count, 0);
    EXPECT_EQ(e.firstRow, row);
    EXPECT_EQ(e.lastRow, row);
    // The item's columns are taken as an inclusive [first, last] pair.
    EXPECT_GE(e.firstColumn, item["columns"][0].toInt());
    EXPECT_LE(e.lastColumn, item["columns"][1].toInt());
  }
  EXPECT_TRUE(shown["cut"].isNull());
}

TEST(RenderShown, WritesWhatTheLastTickShows) {
  QTemporaryDir dir;
  const QString json = dir.filePath("shown.json");
  // The fixed clock makes the $H0 item draw a known time, 07:08:09.
  const ProgramRun run =
      RunSignview({"--render", dir.filePath("out.png"), "--settings", dir.filePath("none.INI"),
                   "--columns", "96", "--lines", "10", "--rows", "1", "--clock",
                   "2026-03-05 07:08:09", "--text", "At $H0", "--shown", json});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  QFile file(json);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject shown = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonArray items = Items(shown, 1);
  // On failure, prints how many rows the file lists.
  ASSERT_EQ(items.size(), 2) << shown["shown"].toArray().size();
  EXPECT_EQ(items[0]["text"].toString(), "At");
  EXPECT_EQ(items[1]["kind"].toString(), "time");
  EXPECT_EQ(items[1]["text"].toString(), "07:08:09") << "the time as the tick drew it";
  EXPECT_EQ(shown["columns"].toInt(), 96);
}

}  // namespace

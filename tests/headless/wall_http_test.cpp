// A wall over real TCP, HTTP and WebSockets, on the real program: two and
// then twenty signs on free ports, each text, $G and $Z only on its own
// sign as /signs.json and /sign/NAME/… show it, the wall file written back
// with the user's keys kept, the wall page, and LED frames pushed over a
// WebSocket when a text arrives and never while a sign is static.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>

#include "FileText.h"
#include "HeadlessSign.h"
#include "HeadlessWall.h"
#include "LoopbackClient.h"
#include "RawWebSocket.h"
#include "SettingsFile.h"

namespace {

using namespace std::chrono_literals;

using Wall = HeadlessWall;

QString Text(const QJsonObject& state) { return state["text"].toObject()["text"].toString(); }

TEST(WallOverHttp, TwoSignsEachKeepTheirOwnTextParametersAndVariables) {
  Wall wall(
      "; the two signs of the test\n"
      "[sign north]\nPort=0\nColumns=1\nLine=1\nRows=1\nColor=1\nUser=kept\n"
      "[sign south]\nPort=0\n"
      "[notes]\nWho=me\n");
  ASSERT_TRUE(wall.Start()) << wall.Child().Err();
  ASSERT_EQ(wall.SignCount(), 2u);

  ASSERT_TRUE(wall.Send("north", "North $I2"));
  ASSERT_TRUE(PollUntil([&] { return wall.Signs()["north"]["text"] == "North $I2\x03"; }));
  auto signs = wall.Signs();
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_NE(signs["south"]["text"], signs["north"]["text"]);
  EXPECT_EQ(signs["north"]["packets"].toInt(), 1);
  EXPECT_EQ(signs["south"]["packets"].toInt(), 0);
  EXPECT_EQ(signs["north"]["columns"].toInt(), 120);
  EXPECT_EQ(signs["north"]["lines"].toInt(), 16);
  EXPECT_EQ(signs["north"]["rows"].toInt(), 2);
  EXPECT_TRUE(signs["north"]["color"].toBool());
  EXPECT_EQ(signs["south"]["columns"].toInt(), 96);
  EXPECT_EQ(signs["north"]["port"].toInt(), wall.Port("north"));
  EXPECT_EQ(signs["south"]["port"].toInt(), wall.Port("south"));
  // The end byte is named beside the text, as the sign's page shows it.
  const QJsonObject end = signs["north"]["textEnd"].toObject();
  EXPECT_EQ(end["at"].toInt(-1), 9);
  EXPECT_EQ(end["hex"].toString(), "03");
  EXPECT_EQ(end["after"].toString(), "");
  EXPECT_TRUE(signs["south"]["textEnd"].isNull());
  // A wall sign's state names it, for its page's title.
  EXPECT_EQ(wall.Json("/sign/north/state.json")["name"].toString(), "north");
  EXPECT_EQ(wall.Json("/sign/north/state.json")["packetPort"].toInt(), wall.Port("north"));

  // $Z and $G reach only the sign they were sent to.
  ASSERT_TRUE(wall.Send("north", "$Z2xy"));
  ASSERT_TRUE(wall.Send("south", "$GP#"));
  ASSERT_TRUE(PollUntil([&] {
    return wall.Json("/sign/south/state.json")["parameters"].toObject()["FLASHON"].toInt() == 28 &&
           wall.Json("/sign/north/state.json")["variables"].toArray()[2].toObject()["text"] == "xy";
  }));
  const QJsonObject north = wall.Json("/sign/north/state.json");
  const QJsonObject south = wall.Json("/sign/south/state.json");
  EXPECT_EQ(north["parameters"].toObject()["FLASHON"].toInt(), 10);
  EXPECT_EQ(south["parameters"].toObject()["FLASHOFF"].toInt(), 52);
  EXPECT_EQ(south["variables"].toArray()[2].toObject()["text"].toString(), QString(20, ' '))
      << "the variable is north's alone";
  EXPECT_EQ(Text(north), "North $I2\x03");
  EXPECT_EQ(north["packets"].toInt(), 2);
  EXPECT_EQ(north["packetPort"].toInt(), wall.Port("north"));
  EXPECT_EQ(north["columns"].toInt(), 120);

  // A sign's paths answer as a single sign's do.
  const QImage picture = QImage::fromData(Fetch(wall.Url("/sign/north/display.png")).body, "PNG");
  EXPECT_EQ(picture.width(), 4 * 120 + 6);
  EXPECT_TRUE(PollUntil([&] {
    return Fetch(wall.Url("/sign/south/log")).body.contains("Flashing Parameters - $G");
  }));
  EXPECT_FALSE(Fetch(wall.Url("/sign/north/log")).body.contains("Flashing Parameters"));
  EXPECT_EQ(Fetch(wall.Url("/sign/north/animation.gif")).type, "image/gif");
  EXPECT_TRUE(Fetch(wall.Url("/sign/north/")).body.contains("<canvas"));
  EXPECT_EQ(Fetch(wall.Url("/sign/west/state.json")).status, 404);
  EXPECT_EQ(Fetch(wall.Url("/sign/north/nothing")).status, 404);
  const HttpReply page = Fetch(wall.Url("/"));
  EXPECT_TRUE(page.body.contains("signs.json")) << "the wall page";

  ASSERT_EQ(wall.Stop(), 0) << wall.Child().Err();
  // One log, each line naming its sign.
  for (const std::string& line : wall.Child().OutLines())
    EXPECT_TRUE(line.rfind("[north] ", 0) == 0 || line.rfind("[south] ", 0) == 0) << line;
  SettingsFile back = SettingsFile::AtPath(wall.Path());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetInteger("sign south", "FLASHON", 0), 28);
  EXPECT_EQ(back.GetString("sign north", "FLASHON", "absent"), "absent")
      << "a key that was not there and did not change is not added";
  EXPECT_EQ(back.GetString("sign north", "User", ""), "kept");
  // The key no sign uses was named once, at start.
  const std::string err = wall.Child().Err();
  const std::string warning = "signview: warning: --wall " + wall.Path() + ": [sign north] User: ";
  EXPECT_NE(err.find(warning), std::string::npos) << err;
  EXPECT_EQ(err.find(warning), err.rfind(warning)) << err;
  EXPECT_LT(err.find(warning), err.find("the wall on")) << err;
  EXPECT_EQ(back.GetString("notes", "Who", ""), "me");
  EXPECT_NE(ReadFileText(wall.Path()).find("; the two signs of the test"), std::string::npos);
}

TEST(WallOverHttp, TwentySignsEachShowOnlyTheirOwnText) {
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += "[sign s" + std::to_string(i) + "]\nPort=0\nColumns=" + std::to_string(i % 6) + "\n";
  Wall wall(text);
  ASSERT_TRUE(wall.Start()) << wall.Child().Err();
  ASSERT_EQ(wall.SignCount(), 20u);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(wall.Send("s" + std::to_string(i), "text of " + std::to_string(i)));
  ASSERT_TRUE(PollUntil([&] {
    auto signs = wall.Signs();
    for (int i = 0; i < 20; ++i)
      if (signs["s" + std::to_string(i)]["text"] != QString("text of %1\x03").arg(i)) return false;
    return true;
  }));
  for (auto& [name, sign] : wall.Signs()) EXPECT_EQ(sign["packets"].toInt(), 1) << name;
}

// A WebSocket client of the test: the binary frames it has received.
class LedClient {
public:
  explicit LedClient(const QString& url) {
    QObject::connect(&socket_, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& frame) { frames_.push_back(frame); });
    socket_.open(QUrl(url));
  }
  bool WaitOpen() {
    return PollUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
  }
  const std::vector<QByteArray>& Frames() const { return frames_; }

private:
  QWebSocket socket_;
  std::vector<QByteArray> frames_;
};

TEST(WallOverHttp, LedFramesArePushedWhenATextArrivesAndNeverWhileASignIsStatic) {
  Wall wall("[sign a]\nPort=0\nColumns=0\n[sign b]\nPort=0\nColumns=5\nLine=2\nRows=3\nColor=1\n");
  ASSERT_TRUE(wall.Start()) << wall.Child().Err();
  // Both signs static: a still text on each.
  ASSERT_TRUE(wall.Send("a", "still"));
  ASSERT_TRUE(wall.Send("b", "$C2still"));
  ASSERT_TRUE(PollUntil([&] {
    auto signs = wall.Signs();
    return signs["a"]["text"] == "still\x03" && signs["b"]["text"] == "$C2still\x03";
  }));
  QString ws = wall.Url("/sign/a/leds");
  ws.replace("http:", "ws:");
  LedClient one(ws);
  LedClient all(QString(ws).replace("/sign/a/leds", "/leds"));
  // A stream of no sign is no page: 404 before any WebSocket begins.
  RawClient nope(wall.HttpPort());
  const std::string refused = nope.Open(GoodHandshake("/sign/nope/leds"));
  EXPECT_EQ(refused.rfind("HTTP/1.1 404 ", 0), 0u) << refused;
  ASSERT_TRUE(one.WaitOpen());
  ASSERT_TRUE(all.WaitOpen());
  // What the signs show now comes at once: a's frame, and one of each sign.
  ASSERT_TRUE(PollUntil([&] { return one.Frames().size() == 1 && all.Frames().size() == 2; }));
  const QByteArray first = one.Frames()[0];
  ASSERT_EQ(first.size(), 8 + 96 * 10 / 4);
  EXPECT_EQ(first[0], 'L');
  EXPECT_EQ(static_cast<uint8_t>(first[3]) | static_cast<uint8_t>(first[4]) << 8, 96);
  EXPECT_EQ(all.Frames()[1].size(), 8 + 240 * 20 * 4 / 4);

  // Static signs send nothing: more than a second of ticks and flash phases.
  EXPECT_FALSE(PollUntil([&] { return one.Frames().size() > 1 || all.Frames().size() > 2; }, 1500))
      << one.Frames().size() << " frames of a, " << all.Frames().size() << " of the wall";

  // A text on b reaches the wall's stream as sign 1, and not a's.
  ASSERT_TRUE(wall.Send("b", "$C1new"));
  ASSERT_TRUE(PollUntil([&] { return all.Frames().size() > 2; }));
  EXPECT_EQ(all.Frames().back()[1], 1) << "sign number 1: b";
  ASSERT_TRUE(wall.Send("a", "changed"));
  ASSERT_TRUE(PollUntil([&] { return one.Frames().size() > 1; }));
  EXPECT_NE(one.Frames().back(), first);
  EXPECT_EQ(one.Frames().back().size(), first.size());
}

}  // namespace

// Each sign of a wall has its own /wait: a packet to one sign answers its
// waiter and leaves the other sign's waiting; unknown signs are 404.
TEST(WallOverHttp, EachSignsWaitAnswersOnItsOwnPackets) {
  Wall wall("[sign north]\nPort=0\n[sign south]\nPort=0\n");
  ASSERT_TRUE(wall.Start()) << wall.Child().Err();
  ASSERT_TRUE(wall.Send("north", "one"));
  const HttpReply north = Fetch(wall.Url("/sign/north/wait?packets=1&timeout=30"));
  ASSERT_EQ(north.status, 200) << north.body.toStdString();
  EXPECT_EQ(Text(QJsonDocument::fromJson(north.body).object()), "one\x03");
  const HttpReply south = Fetch(wall.Url("/sign/south/wait?packets=1&timeout=0.2"));
  EXPECT_EQ(south.status, 408) << south.body.toStdString();
  EXPECT_EQ(Fetch(wall.Url("/sign/south/wait?packets=x")).status, 400);
  EXPECT_EQ(Fetch(wall.Url("/sign/west/wait?packets=1")).status, 404);
  EXPECT_EQ(Fetch(wall.Url("/sign/north/state.json")).status, 200) << "other paths as before";
}

// A sign of a wall lists what it shows, and only its own text.
TEST(WallOverHttp, EachSignsShownJsonListsItsOwnText) {
  Wall wall("[sign north]\nPort=0\n[sign south]\nPort=0\n");
  ASSERT_TRUE(wall.Start()) << wall.Child().Err();
  ASSERT_TRUE(wall.Send("north", "Gate 7"));
  ASSERT_EQ(Fetch(wall.Url("/sign/north/wait?packets=1&timeout=30")).status, 200);
  const QJsonObject north = wall.Json("/sign/north/shown.json");
  const QJsonArray items = north["shown"].toArray()[0].toObject()["items"].toArray();
  ASSERT_EQ(items.size(), 1) << QJsonDocument(north).toJson().toStdString();
  EXPECT_EQ(items[0]["text"].toString(), "Gate 7");
  const QJsonObject south = wall.Json("/sign/south/shown.json");
  for (const QJsonValue& row : south["shown"].toArray())
    for (const QJsonValue& item : row["items"].toArray())
      EXPECT_NE(item["text"].toString(), "Gate 7");
}

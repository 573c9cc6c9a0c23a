// /packets.json over real HTTP, from a real sign runtime fed over real
// loopback TCP: the last hundred packets oldest first with every field,
// the warnings the bytes show, the ones the engine's layout pass found, and
// "replaced" on packets that were never shown.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FileSettingsSign.h"
#include "HttpFetch.h"
#include "HttpView.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "SignRuntime.h"
#include "WaitUntil.h"

namespace {

std::vector<uint8_t> Frame(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes))
      .toHex()
      .toUpper()
      .toStdString();
}

using Texts = std::vector<std::string>;

Texts Codes(const QJsonObject& packet) {
  Texts codes;
  for (const auto& w : packet["warnings"].toArray())
    codes.push_back(w.toObject()["code"].toString().toStdString());
  return codes;
}

// A string member of a JSON value, for readable failures.
std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

class PacketsJsonTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    sign = SignOnSettingsFile(dir.filePath("sign.INI").toStdString());
    ASSERT_EQ(sign->LoadSettings(), std::nullopt);
    sign->SetClockStart(QDateTime(QDate(2031, 7, 9), QTime(13, 45, 0)));
    ASSERT_EQ(sign->Listen(0), std::nullopt);
    view = std::make_unique<HttpView>(sign->State(), nullptr);
    httpPort = view->Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(httpPort, 0);
  }

  // Sends packet on a connection of its own and waits until the intake has
  // taken it. Returns the client's port, which the sign sees as the peer's.
  quint16 Send(const std::vector<uint8_t>& packet) {
    const int count = sign->Intake().NextConnectionNumber();
    LoopbackClient client(sign->Intake().Port());
    const quint16 clientPort = client.LocalPort();
    EXPECT_TRUE(client.Send(packet));
    client.Close();
    EXPECT_TRUE(WaitUntil([&] {
      return sign->State().Packets().Recent().size() > 0 &&
             sign->State().Packets().Recent().back().number == static_cast<uint64_t>(count);
    }));
    return clientPort;
  }

  QJsonArray Packets() {
    const HttpReply reply = Fetch(QString("http://127.0.0.1:%1/packets.json").arg(httpPort));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.type, "application/json");
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(reply.body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << reply.body.toStdString();
    return json["packets"].toArray();
  }

  QTemporaryDir dir;
  std::unique_ptr<SignRuntime> sign;
  std::unique_ptr<HttpView> view;
  quint16 httpPort = 0;
};

TEST_F(PacketsJsonTest, TheLastHundredPacketsOldestFirstEachNeverShownOneMarkedReplaced) {
  EXPECT_TRUE(Packets().isEmpty());
  // No engine runs: each packet replaces the one before it in the mailbox.
  std::vector<quint16> peers;
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 1; i <= 105; ++i) {
    sent.push_back(Frame("text " + std::to_string(i)));
    peers.push_back(Send(sent.back()));
  }

  const QJsonArray packets = Packets();
  ASSERT_EQ(packets.size(), 100);
  const QRegularExpression time(R"(^2031-07-09T13:4[5-9]:\d\d\.\d\d\d$)");
  for (int i = 0; i < 100; ++i) {
    const QJsonObject p = packets[i].toObject();
    const int n = i + 6;  // the first five fell out
    SCOPED_TRACE(n);
    EXPECT_EQ(p["number"].toInt(), n);
    EXPECT_TRUE(time.match(p["time"].toString()).hasMatch()) << Text(p["time"]);
    EXPECT_EQ(Text(p["peer"]), "127.0.0.1:" + std::to_string(peers[n - 1]));
    EXPECT_EQ(Text(p["hex"]), HexOf(sent[n - 1]));
    EXPECT_EQ(Text(p["kind"]), "text");
    EXPECT_TRUE(p["command"].isNull());
    EXPECT_EQ(Text(p["status"]), "Write Data");
    EXPECT_EQ(p["pieces"].toArray().size(), 4);  // start, address, characters, end byte
    if (n < 105) {
      ASSERT_EQ(Codes(p), Texts{"replaced"});
      EXPECT_EQ(Text(p["warnings"][0]["message"]),
                "packet " + std::to_string(n) + " is never shown: packet " + std::to_string(n + 1) +
                    " replaced it before the sign's next tick took it");
    } else {
      EXPECT_EQ(Codes(p), Texts{}) << "the last one waits for the sign";
    }
  }
}

TEST_F(PacketsJsonTest, APacketTheEngineLaidOutCarriesWhatItsLayoutPassFound) {
  const auto cut = Frame("Lumidot signs show this line, and this text runs past the last row");
  Send(cut);
  // Waiting for the sign: the bytes alone show no mistake.
  EXPECT_EQ(Codes(Packets()[0].toObject()), Texts{});

  ASSERT_TRUE(sign->StartEngine());
  ASSERT_TRUE(WaitUntil([&] { return Codes(Packets()[0].toObject()) == Texts{"text-cut"}; }));
  EXPECT_EQ(Text(Packets()[0].toObject()["warnings"][0]["message"]),
            "\"ow this line, and this text runs past th…\" after row 1 did not fit on 96 × 10 × 1");

  Send(Frame("$G\x14\x7F"));
  QJsonObject command;
  ASSERT_TRUE(WaitUntil([&] {
    command = Packets()[1].toObject();
    return Text(command["command"]) == "$G";
  }));
  EXPECT_EQ(command["number"].toInt(), 2);
  EXPECT_EQ(Text(command["kind"]), "command");
  EXPECT_EQ(Text(command["status"]), "Flashing Parameters - $G");
  EXPECT_EQ(Text(command["pieces"][2]["kind"]), "command");
  EXPECT_EQ(Codes(command), Texts{"masked-argument"});
}

}  // namespace

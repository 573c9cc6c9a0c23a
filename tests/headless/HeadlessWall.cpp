/*
 * Runs signview on a wall file for tests. The constructor writes the given text to wall.INI in the
 * temporary folder. Start launches the program headless on that file with --http 0, waits for its
 * "the wall on" line, then reads each sign's packet port and the HTTP port from standard error.
 * Send wraps a payload as a packet for the named sign's port, and Signs and Json read the HTTP
 * view; all of these need Start to have run first.
 */
#include "HeadlessWall.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "FileText.h"
#include "HttpFetch.h"
#include "LoopbackClient.h"

// Example: payload "AB" gives the bytes 02 FF 41 42 03; the payload goes in unchanged.
std::vector<uint8_t> WallPacket(const std::string& payload) {
  std::vector<uint8_t> bytes{0x02, 0xFF};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.push_back(0x03);
  return bytes;
}

HeadlessWall::HeadlessWall(const std::string& text) {
  path_ = dir_.filePath("wall.INI").toStdString();
  WriteFileText(path_, text);
}

HeadlessWall::~HeadlessWall() {
  if (child_ && child_->Running()) {
    const int code = child_->Stop(SIGTERM);
    if (code != 0) ADD_FAILURE() << "signview ended with " << code << ": " << child_->Err();
  }
}

bool HeadlessWall::Start(std::optional<rlimit> fileLimit, std::chrono::milliseconds timeout) {
  child_ = std::make_unique<SignviewChild>(
      SIGNVIEW_EXE, std::vector<std::string>{"--headless", "--wall", path_, "--http", "0"},
      fileLimit);
  // Until the wall's HTTP line appears, the ports are not yet printed; on timeout Start returns
  // false with no ports read.
  if (!child_->WaitForErr(
          [](const std::string& err) { return err.find("the wall on") != std::string::npos; },
          timeout))
    return false;
  static const QRegularExpression signLine(R"(signview: \[([^\]]+)\] .* packets on port (\d+))");
  static const QRegularExpression wallLine(R"(the wall on http://127\.0\.0\.1:(\d+)/)");
  const QString err = QString::fromStdString(child_->Err());
  // Each "signview: [name] … packets on port N" line maps that sign to N; a name printed twice
  // keeps the later port.
  for (auto it = signLine.globalMatch(err); it.hasNext();) {
    const auto m = it.next();
    ports_[m.captured(1).toStdString()] = static_cast<uint16_t>(m.captured(2).toUInt());
  }
  // With no wall line matched the capture is empty, toUInt gives 0, and Start reports failure.
  httpPort_ = static_cast<uint16_t>(wallLine.match(err).captured(1).toUInt());
  return httpPort_ != 0;
}

int HeadlessWall::Stop() { return child_->Stop(SIGTERM); }

QString HeadlessWall::Url(const QString& path) const {
  return QString("http://127.0.0.1:%1%2").arg(httpPort_).arg(path);
}

QJsonObject HeadlessWall::Json(const QString& path) const {
  const HttpReply reply = Fetch(Url(path));
  return QJsonDocument::fromJson(reply.body).object();
}

std::map<std::string, QJsonObject> HeadlessWall::Signs() const {
  std::map<std::string, QJsonObject> signs;
  // An unreachable or unparsable reply yields no array and so an empty map; two signs with one
  // name keep the later entry.
  for (const QJsonValue& sign : Json("/signs.json")["signs"].toArray())
    signs[sign["name"].toString().toStdString()] = sign.toObject();
  return signs;
}

bool HeadlessWall::Send(const std::string& sign, const std::string& payload) {
  // An unknown sign name makes at() throw std::out_of_range.
  return SendPacket(ports_.at(sign), WallPacket(payload));
}

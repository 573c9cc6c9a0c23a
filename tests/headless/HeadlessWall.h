#pragma once
// The real signview program running a wall, for end-to-end tests:
// signview --headless --wall <file> --http 0 on a wall file written into a
// temporary folder; the signs' ports and the HTTP port read from its start
// lines.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include "SignviewChild.h"

// STX, broadcast address, the payload, ETX.
std::vector<uint8_t> WallPacket(const std::string& payload);

class HeadlessWall {
public:
  // Writes the wall file; nothing runs yet.
  explicit HeadlessWall(const std::string& text);
  // A program still running is stopped with SIGTERM; a test fails when it
  // does not end with code 0.
  ~HeadlessWall();
  HeadlessWall(const HeadlessWall&) = delete;
  HeadlessWall& operator=(const HeadlessWall&) = delete;

  // Starts the wall, with RLIMIT_NOFILE set to fileLimit when given, and
  // waits (at most timeout) for its start line. Whether it runs; Child()'s
  // standard error says why not.
  bool Start(std::optional<rlimit> fileLimit = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(30));
  int Stop();

  uint16_t HttpPort() const { return httpPort_; }
  QString Url(const QString& path) const;
  QJsonObject Json(const QString& path) const;
  // The signs of /signs.json by name.
  std::map<std::string, QJsonObject> Signs() const;
  // Sends one packet with payload to the sign's port.
  bool Send(const std::string& sign, const std::string& payload);

  const std::string& Path() const { return path_; }
  uint16_t Port(const std::string& sign) const { return ports_.at(sign); }
  std::size_t SignCount() const { return ports_.size(); }
  SignviewChild& Child() { return *child_; }

private:
  QTemporaryDir dir_;
  std::string path_;
  std::unique_ptr<SignviewChild> child_;
  std::map<std::string, uint16_t> ports_;
  uint16_t httpPort_ = 0;
};

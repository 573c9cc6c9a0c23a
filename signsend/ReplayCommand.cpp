#include "ReplayCommand.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <fstream>

#include "Excerpt.h"

#include "PacketRecording.h"
#include "PacketSender.h"
#include "SendCommandLine.h"

namespace {

// Runs the event loop until `ms` milliseconds after the start of timer.
void WaitUntil(const QElapsedTimer& timer, double ms) {
  // Far beyond any wait a replay can mean (a recording's ms may be 18
  // digits long), but within what the integer holds.
  const double due = std::min(std::ceil(ms), 1e15);
  const qint64 wait = static_cast<qint64>(due) - timer.elapsed();
  if (wait <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(std::min<qint64>(wait, INT32_MAX)), Qt::PreciseTimer, &loop,
                     &QEventLoop::quit);
  loop.exec();
}

bool SendPacket(const QString& host, quint16 port, const QByteArray& packet, QTextStream& out,
                QTextStream& err) {
  PacketSender sender;
  QEventLoop loop;
  bool sent = false;
  QObject::connect(&sender, &PacketSender::Connected, [&] { out << "Connect OK" << Qt::endl; });
  QObject::connect(&sender, &PacketSender::Sent,
                   [&] { out << "Send : " << packet.toHex().toUpper() << Qt::endl; });
  QObject::connect(&sender, &PacketSender::Disconnected,
                   [&] { out << "Disconnect OK" << Qt::endl; });
  QObject::connect(&sender, &PacketSender::ConnectFailed, [&] {
    err << "signsend: Error connection to " << host << " port " << port << Qt::endl;
  });
  QObject::connect(&sender, &PacketSender::Finished, [&](bool ok) {
    sent = ok;
    loop.quit();
  });
  sender.Send(host, port, packet);
  if (sender.Busy()) loop.exec();
  return sent;
}

}  // namespace

std::optional<double> ParseReplaySpeed(const QString& text) {
  bool ok = false;
  const double speed = text.toDouble(&ok);
  if (!ok || !std::isfinite(speed) || (speed != 0 && speed < kSlowestReplaySpeed))
    return std::nullopt;
  return speed;
}

int RunReplay(const QString& host, quint16 port, const QString& file, double speed,
              QTextStream& out, QTextStream& err) {
  std::ifstream in;
  std::string error;
  if (!OpenRecordingFile(file.toStdString(), in, &error)) {
    err << "signsend: cannot read the recording " << QString::fromStdString(error) << Qt::endl;
    return kExitUsage;
  }
  // Packets are sent as they are read, so a recording of any size takes
  // the memory of one line.
  RecordingReader reader(in);
  const auto skipped = [&](const RecordingProblem& p) {
    err << "signsend: " << file << " line " << p.line << ": " << QString::fromStdString(p.what)
        << "; skipped" << Qt::endl;
  };

  // Each packet is due at its recorded distance from the first, divided by
  // the speed, counted from the start: a slow send does not push the later
  // packets back, it only shortens the next wait.
  QElapsedTimer timer;
  timer.start();
  std::optional<int64_t> first;
  int64_t at = 0;
  while (const std::optional<RecordedPacket> p = reader.Next(skipped)) {
    if (!first) first = p->ms;
    at = std::max(at, p->ms - *first);  // a recorded clock that went back waits no time
    if (speed > 0) WaitUntil(timer, static_cast<double>(at) / speed);
    const QByteArray packet(reinterpret_cast<const char*>(p->bytes.data()),
                            static_cast<qsizetype>(p->bytes.size()));
    if (!SendPacket(host, port, packet, out, err)) return kExitNoConnection;
  }
  if (reader.Stopped()) {
    err << "signsend: " << file << ": stopped reading at line " << reader.Line() << " after "
        << reader.BadLines() << " lines that are no packet" << Qt::endl;
    return kExitUsage;
  }
  if (!first) {
    err << "signsend: " << file << " holds no packet" << Qt::endl;
    return kExitUsage;
  }
  return kExitSent;
}

int RunReplayCommand(const QCommandLineParser& parser, const QCommandLineOption& replay,
                     const QCommandLineOption& speed, const QCommandLineOption& address,
                     const QString& host, quint16 port, QTextStream& out, QTextStream& err) {
  const std::optional<double> factor = ParseReplaySpeed(parser.value(speed));
  QString refusal;
  if (!parser.isSet(replay)) {
    refusal = QStringLiteral("--speed needs --replay");
  } else if (!factor) {
    refusal = QStringLiteral("--speed '%1' is not 0 or a number of at least %2")
                  .arg(QString::fromStdString(Excerpt(parser.value(speed).toStdString())))
                  .arg(kSlowestReplaySpeed);
  } else if (!parser.positionalArguments().isEmpty() || parser.isSet(address)) {
    refusal = QStringLiteral(
        "--replay sends a recording's packets as they are; it takes no TEXT and no --address");
  }
  if (!refusal.isEmpty()) {
    err << "signsend: " << refusal << Qt::endl;
    return kExitUsage;
  }
  return RunReplay(host, port, parser.value(replay), *factor, out, err);
}

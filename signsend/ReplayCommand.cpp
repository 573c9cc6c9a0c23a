#include "ReplayCommand.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

#include "PacketRecording.h"
#include "PacketSender.h"
#include "SendCommandLine.h"

namespace {

// Runs the event loop until `ms` milliseconds after the start of timer.
void WaitUntil(const QElapsedTimer& timer, double ms) {
  const qint64 wait = static_cast<qint64>(std::ceil(ms)) - timer.elapsed();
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
  if (!ok || !std::isfinite(speed) || speed < 0) return std::nullopt;
  return speed;
}

int RunReplay(const QString& host, quint16 port, const QString& file, double speed,
              QTextStream& out, QTextStream& err) {
  std::string error;
  const std::optional<Recording> recording = ReadRecording(file.toStdString(), &error);
  if (!recording) {
    err << "signsend: cannot read the recording " << QString::fromStdString(error) << Qt::endl;
    return kExitUsage;
  }
  for (const RecordingProblem& p : recording->problems)
    err << "signsend: " << file << " line " << p.line << ": " << QString::fromStdString(p.what)
        << "; skipped" << Qt::endl;
  if (recording->packets.empty()) {
    err << "signsend: " << file << " holds no packet" << Qt::endl;
    return kExitUsage;
  }

  // Each packet is due at its recorded distance from the first, divided by
  // the speed, counted from the start: a slow send does not push the later
  // packets back, it only shortens the next wait.
  QElapsedTimer timer;
  timer.start();
  const int64_t first = recording->packets.front().ms;
  int64_t at = 0;
  for (const RecordedPacket& p : recording->packets) {
    at = std::max(at, p.ms - first);  // a recorded clock that went back waits no time
    if (speed > 0) WaitUntil(timer, static_cast<double>(at) / speed);
    const QByteArray packet(reinterpret_cast<const char*>(p.bytes.data()),
                            static_cast<qsizetype>(p.bytes.size()));
    if (!SendPacket(host, port, packet, out, err)) return kExitNoConnection;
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
    refusal = QStringLiteral("--speed '%1' is not a number of at least 0").arg(parser.value(speed));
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

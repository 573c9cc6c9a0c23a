#pragma once
// signsend --replay FILE [--speed X]: sends the packets of a recording (the
// JSON lines signview records) to the sign, one connection per packet, with
// the recorded gaps between them divided by X (1: as recorded; 0: one after
// the other without waiting).
#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <optional>

// The slowest replay: gaps at most a thousand times as long as recorded.
inline constexpr double kSlowestReplaySpeed = 0.001;

// The value of --speed: 0 or a number of at least kSlowestReplaySpeed, or
// nothing.
std::optional<double> ParseReplaySpeed(const QString& text);

// Sends every packet of the recording at file to host:port, printing each
// step as the text sends do ("Send : " with the packet in hexadecimal).
// Needs a QCoreApplication; runs its event loop while it waits and sends.
// Packets are sent as their lines are read. Returns the exit code: 0 every
// packet sent, 1 a connection could not be made (the replay ends there),
// 2 the file cannot be read, holds no packet, or has
// kMostBadRecordingLines lines that are no packet (the replay stops there).
// Lines that are no packet are named on err and skipped.
int RunReplay(const QString& host, quint16 port, const QString& file, double speed,
              QTextStream& out, QTextStream& err);

// The command line's replay: --replay FILE and --speed X as parsed, refused
// (exit code 2) without --replay, with a speed that is no number of at
// least kSlowestReplaySpeed, or with a TEXT or --address (a recording holds whole packets,
// address byte and all); else RunReplay.
int RunReplayCommand(const QCommandLineParser& parser, const QCommandLineOption& replay,
                     const QCommandLineOption& speed, const QCommandLineOption& address,
                     const QString& host, quint16 port, QTextStream& out, QTextStream& err);

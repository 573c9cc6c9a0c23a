#pragma once
// The TCP intake: one packet per connection. For every accepted connection
// it counts the connection, takes one receive of what has arrived (at most
// 2048 bytes), logs a time-stamp line and a hexadecimal dump line, leaves
// the packet in the mailbox for the engine and closes the connection. A
// connection that sends nothing until the idle time-out gets a third line
// that says so, and leaves the mailbox alone.
// Everything runs on the event loop of the thread that owns the intake; no
// connection holds a thread, and an idle one is closed after a time-out.
// The ports of every intake of a thread are watched through one descriptor
// (ListenerPoll.h), so a wall's thousands cost no poll each.
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class LogSink;
class PacketHistory;
class PacketMailbox;
class QTcpSocket;

class PacketIntake : public QObject {
  Q_OBJECT
public:
  // Bytes taken from a connection: its one receive.
  static constexpr int kReceiveSize = 2048;
  // A connection that sends nothing for this long is closed.
  static constexpr int kIdleTimeoutMs = 10000;
  // Connections that may wait to be accepted at once.
  static constexpr int kBacklog = 1024;
  // After a failed accept (out of file descriptors) the intake tries again
  // this much later; the connections wait in the backlog meanwhile.
  static constexpr int kAcceptRetryMs = 100;
  // Connections accepted at one look at the port; more wait for the next.
  static constexpr int kAcceptBatch = 64;

  // mailbox and log must outlive the intake.
  PacketIntake(PacketMailbox& mailbox, LogSink& log, QObject* parent = nullptr);
  ~PacketIntake() override;

  // Listens on port on all local addresses (0: any free port). On success
  // the server listening before is closed (connections being served carry
  // on) and the result is empty; on failure the server listening before
  // stays and the result is the system's reason.
  std::optional<QString> Listen(quint16 port);
  // Stops listening; connections being served carry on.
  void Close();
  bool Listening() const;
  // The port listened on, 0 when not listening.
  quint16 Port() const;

  // The local time of the time-stamp lines (tests fix it).
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  void SetIdleTimeout(int milliseconds) { idleTimeoutMs_ = milliseconds; }
  // Keeps every published packet, with its number, time and peer, in
  // history from now on (nullptr: nowhere). history must outlive the
  // intake.
  void KeepPacketsIn(PacketHistory* history) { history_ = history; }

  // The number the next connection gets (and its packet in the history);
  // 1 at start, it only grows.
  int NextConnectionNumber() const { return nextConnection_; }
  // Connections accepted so far: the "packets" count the views show.
  int ConnectionsCounted() const { return nextConnection_ - 1; }
  // Connections accepted and not yet finished.
  int OpenConnections() const { return openConnections_; }

  // "DD.MM.YYYY  HH:mm:ss -> Read String [Hex]:" for the time t.
  static QString TimeStampLine(const QDateTime& t);
  // The line after the two of a connection closed by the idle time-out:
  // "Connection closed after 10 s without data; no packet was taken".
  static QString IdleLine(int timeoutMs);

signals:
  // A connection was accepted and got the number n.
  void connectionCounted(int n);
  // A packet was left in the mailbox: its bytes (empty when the peer closed
  // without sending), the sender ("address:port", an IPv6 address in
  // brackets) and the time it was taken, on the intake's clock. Emitted
  // before the next packet is taken; a recorder writes it here.
  void packetTaken(const QByteArray& bytes, const QString& peer, const QDateTime& at);

private:
  struct Connection;

  // Accepts what waits on the port, at most kAcceptBatch.
  void AcceptWaiting();
  // Stops looking at the port for kAcceptRetryMs.
  void PauseAccepting();
  // Counts and serves an accepted connection.
  void Serve(QTcpSocket* socket);
  // The one receive: what has arrived (nothing when the peer closed or the
  // time-out came), then the log lines; published, tagged with the
  // connection's number, and kept in the history unless timedOut. Every
  // signal of the connection leads here; only the first one counts.
  void Finish(Connection& connection, bool timedOut);

  PacketMailbox& mailbox_;
  LogSink& log_;
  PacketHistory* history_ = nullptr;
  // Listens only: the intake accepts from its descriptor, listener_.
  QPointer<QTcpServer> server_;
  int listener_ = -1;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
  int idleTimeoutMs_ = kIdleTimeoutMs;
  int nextConnection_ = 1;
  int openConnections_ = 0;
};

#include "PacketIntake.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <memory>
#include <span>

#include <QTcpSocket>
#include <QTimer>

#include "ListenerPoll.h"
#include "LogSink.h"
#include "Packet.h"
#include "PacketHistory.h"
#include "PacketMailbox.h"

// One accepted connection while it is served; shared by the handlers of
// its signals, which end with it.
struct PacketIntake::Connection {
  QTcpSocket* socket = nullptr;
  QDateTime accepted;
  int number = 0;  // its count
  // The peer, taken at once: a socket forgets it when the peer closes.
  QString peer;  // as text, "127.0.0.1:40000"
  QHostAddress peerAddress;
  quint16 peerPort = 0;
  bool finished = false;
};

namespace {
// "127.0.0.1:40000", "[::1]:40000"; an IPv4 peer of the dual-stack server
// is named by its IPv4 address.
QString PeerText(const QTcpSocket& socket) {
  QHostAddress address = socket.peerAddress();
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  if (isIpv4) address = QHostAddress(ipv4);
  const QString text = address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                           : address.toString();
  return text + QLatin1Char(':') + QString::number(socket.peerPort());
}
}  // namespace

PacketIntake::PacketIntake(PacketMailbox& mailbox, LogSink& log, QObject* parent)
    : QObject(parent), mailbox_(mailbox), log_(log) {}

PacketIntake::~PacketIntake() {
  if (listener_ >= 0) ListenerPoll::ThisThread().Unwatch(listener_);
}

std::optional<QString> PacketIntake::Listen(quint16 port) {
  auto* server = new QTcpServer(this);
  server->setListenBacklogSize(kBacklog);
  if (!server->listen(QHostAddress::Any, port)) {
    QString reason = server->errorString();
    delete server;
    return reason;
  }
  // The intake accepts itself, through the thread's one poll of listeners
  // (ListenerPoll.h): the server only listens.
  server->pauseAccepting();
  const int fd = static_cast<int>(server->socketDescriptor());
  if (!ListenerPoll::ThisThread().Watch(fd, [this] { AcceptWaiting(); })) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    delete server;
    return reason;
  }
  Close();
  server_ = server;
  listener_ = fd;
  return std::nullopt;
}

void PacketIntake::Close() {
  if (!server_) return;
  ListenerPoll::ThisThread().Unwatch(listener_);
  listener_ = -1;
  server_->close();
  server_->deleteLater();
  server_ = nullptr;
}

bool PacketIntake::Listening() const { return server_ && server_->isListening(); }

quint16 PacketIntake::Port() const { return Listening() ? server_->serverPort() : 0; }

QString PacketIntake::TimeStampLine(const QDateTime& t) {
  return t.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")) +
         QStringLiteral(" -> Read String [Hex]:");
}

QString PacketIntake::IdleLine(int timeoutMs) {
  return QStringLiteral("Connection closed after %1 s without data; no packet was taken")
      .arg(QString::number(timeoutMs / 1000.0, 'g', 3));
}

void PacketIntake::AcceptWaiting() {
  // A batch at a time, so every port of a wall gets its turn; the poll
  // reports a port with connections left again.
  for (int taken = 0; taken < kAcceptBatch; ++taken) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors or memory: the connections wait in the
        // backlog until some of those being served may have ended.
        PauseAccepting();
        return;
      }
      continue;  // a connection that ended before it was accepted
    }
    // The intake, not the server, owns the connection: a server closed by a
    // change of port must not cut connections being served.
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
      ::close(fd);
      delete socket;
      continue;
    }
    Serve(socket);
  }
}

void PacketIntake::PauseAccepting() {
  ListenerPoll::ThisThread().Unwatch(listener_);
  QTimer::singleShot(kAcceptRetryMs, server_, [this, fd = listener_] {
    if (listener_ == fd) ListenerPoll::ThisThread().Watch(fd, [this] { AcceptWaiting(); });
  });
}

void PacketIntake::Serve(QTcpSocket* socket) {
  ++openConnections_;
  const int n = nextConnection_++;
  auto connection = std::make_shared<Connection>(Connection{
      socket, clock_(), n, PeerText(*socket), socket->peerAddress(), socket->peerPort()});
  emit connectionCounted(n);

  // Qt reads no more than the one receive may take.
  socket->setReadBufferSize(kReceiveSize);
  auto* idle = new QTimer(socket);
  idle->setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the time-out is a promise.
  idle->setTimerType(Qt::PreciseTimer);
  connect(idle, &QTimer::timeout, this, [this, connection] {
    // Bytes already received are the packet, whether or not the event
    // loop has looked at the socket yet: when the system holds some, Qt
    // reads them now (its readyRead then finishes the connection).
    QTcpSocket* socket = connection->socket;
    int held = 0;
    if (socket->bytesAvailable() == 0 &&
        ::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &held) == 0 && held > 0)
      socket->waitForReadyRead(0);
    Finish(*connection, socket->bytesAvailable() == 0);
  });
  auto received = [this, connection] { Finish(*connection, false); };
  connect(socket, &QTcpSocket::readyRead, this, received);
  connect(socket, &QTcpSocket::disconnected, this, received);
  connect(socket, &QTcpSocket::errorOccurred, this, received);
  idle->start(idleTimeoutMs_);
  if (socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::ConnectedState)
    received();
}

void PacketIntake::Finish(Connection& connection, bool timedOut) {
  if (connection.finished) return;
  connection.finished = true;
  --openConnections_;
  QTcpSocket* socket = connection.socket;

  const QByteArray data = timedOut ? QByteArray() : socket->read(kReceiveSize);
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.constData()),
                               static_cast<std::size_t>(data.size()));
  // The connection's lines stay together: the engine thread logs a packet's
  // warnings when it takes it, which may be while this runs.
  const QString stamp = TimeStampLine(connection.accepted);
  const QString dump = QString::fromStdString(HexDump(bytes));
  if (timedOut)
    log_.AppendTogether({{stamp, LogKind::kTimeStamp},
                         {dump, LogKind::kDump},
                         {IdleLine(idleTimeoutMs_), LogKind::kStatus}});
  else
    log_.AppendTogether({{stamp, LogKind::kTimeStamp}, {dump, LogKind::kDump}});
  // A connection that timed out sent nothing and leaves a waiting packet
  // alone; one whose peer closed without sending publishes the empty packet.
  if (!timedOut) {
    const auto number = static_cast<uint64_t>(connection.number);
    const PacketMailbox::Published published = mailbox_.Publish(bytes, number);
    if (history_) {
      HistoryPacket kept;
      kept.number = number;
      // A copy of its own size: the receive's buffer has room for 2048 bytes.
      kept.bytes = QByteArray(data.constData(), data.size());
      kept.time = connection.accepted;
      kept.peer = connection.peerAddress;
      kept.peerPort = connection.peerPort;
      history_->Add(std::move(kept), published);
    }
    emit packetTaken(data, connection.peer, clock_());
  }

  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

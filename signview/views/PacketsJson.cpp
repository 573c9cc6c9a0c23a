/*
 * Builds the /packets.json body by walking the intake's recent packets in the order Recent() gives
 * them and joining each packet's JSON object with commas. The geometry used to explain packets
 * that carry no stored explanation is read once, from the latest snapshot, before the loop.
 */
#include "PacketsJson.h"

#include <span>
#include <string>

#include "ExplainJson.h"
#include "ExplainPacket.h"
#include "SignState.h"

namespace {

// "127.0.0.1:40000", "[::1]:40000"; an IPv4 peer of the dual-stack server
// as IPv4.
std::string PeerText(const QHostAddress& address, quint16 port) {
  // A peer with no address gives an empty string rather than ":40000".
  if (address.isNull()) return {};
  bool v4 = false;
  const quint32 ipv4 = address.toIPv4Address(&v4);
  const QString host = v4 ? QHostAddress(ipv4).toString() : "[" + address.toString() + "]";
  return (host + ":" + QString::number(port)).toStdString();
}

}  // namespace

QByteArray PacketsJson(const SignState& state) {
  explain::SignGeometry sign;  // before the first tick: the default display
  // A snapshot with 0 columns leaves the default geometry in place, the same as having no
  // snapshot.
  if (const auto snapshot = state.Latest(); snapshot && snapshot->columns > 0)
    sign = {snapshot->columns, snapshot->lines, snapshot->rows, snapshot->color};

  std::string json = "{\"packets\":[";
  bool first = true;
  for (const HistoryPacket& packet : state.Packets().Recent()) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(packet.bytes.constData()),
                                 static_cast<std::size_t>(packet.bytes.size()));
    // x is a copy, so the warning pushed below never changes the explanation stored in the
    // history.
    explain::Explanation x =
        packet.explanation ? *packet.explanation : explain::ExplainPacket(bytes, sign);
    if (packet.replacedBy != 0)
      x.warnings.push_back(explain::ReplacedByWarning(packet.number, packet.replacedBy));
    const explain::PacketRecord record{
        packet.number,
        packet.time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString(),
        PeerText(packet.peer, packet.peerPort)};
    // The comma goes before every object except the first, so the array has no trailing comma.
    if (!first) json += ',';
    first = false;
    json += explain::PacketJson(x, bytes, record);
  }
  json += "]}";
  return QByteArray::fromStdString(json);
}

/*
 * Parks /wait requests until the sign has shown the packet asked for or their time is up. Each
 * waiter sits in byPacket_, lowest packet first, and has an entry in byDeadline_ pointing back to
 * it, while the waiter holds that entry's position, so either side can remove both. Shown answers
 * from the lowest packet up and TimeOut from the earliest deadline up; each change ends in
 * ArmTimer, which sets the single timer to the earliest deadline left.
 */
#include "PacketWaits.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// A whole number of at most 18 digits, the packet number to wait for.
std::optional<uint64_t> PacketNumber(const QString& text) {
  // At most 18 digits fits in uint64_t, since 999999999999999999 is below 2^64; "007" reads as 7.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  for (const QChar c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return text.toULongLong();
}

// Seconds from 0 to the maximum, a decimal fraction allowed.
std::optional<double> TimeoutSeconds(const QString& text) {
  if (text.isEmpty() || text.size() > 16) return std::nullopt;
  for (const QChar c : text)
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds > PacketWaits::kMaxTimeoutSeconds)
    return std::nullopt;
  return seconds;
}

HttpResponse NoCache(HttpResponse response) {
  // no-store keeps a client from reusing an older state for a later wait.
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}
}  // namespace

PacketWaits::PacketWaits(const SignState& state, std::function<HttpResponse()> answer,
                         QObject* parent)
    : QObject(parent), state_(state), answer_(std::move(answer)) {
  // Single shot: ArmTimer sets it again after every change.
  timer_.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the time-out is a promise.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &PacketWaits::TimeOut);
}

PacketWaits::~PacketWaits() {
  // A reply may serve the connection's next request, which must not find
  // these maps half taken apart.
  ByPacket waiting = std::move(byPacket_);
  byPacket_.clear();
  byDeadline_.clear();
  for (auto& [packet, waiter] : waiting)
    waiter.reply(HttpResponse::Text(503, "the sign is shutting down"));
}

namespace {
QByteArray NotShown(uint64_t packet, double seconds) {
  return "packet " + QByteArray::number(static_cast<qulonglong>(packet)) +
         " was not shown within " + QByteArray::number(seconds) + " s";
}
}  // namespace

bool PacketWaits::HasShown(uint64_t packet) const {
  // Packet 0 waits only for a first picture; otherwise ShownPacket 5 satisfies waits for 1 to 5,
  // not for 6.
  if (packet == 0) return state_.Latest().has_value();
  return state_.ShownPacket() >= packet;
}

void PacketWaits::Take(const HttpRequest& request, HttpServer::Reply reply) {
  const QString packetText = request.query.queryItemValue("packets");
  const auto packet = PacketNumber(packetText);
  if (!packet)
    return reply(
        HttpResponse::Text(400,
                           "packets=N is needed: N the number of the packet to wait for (0 to "
                           "999999999999999999), as /state.json counts them; got '" +
                               packetText.toUtf8().left(40) + "'"));
  double seconds = kDefaultTimeoutSeconds;
  if (request.query.hasQueryItem("timeout")) {
    const QString timeoutText = request.query.queryItemValue("timeout");
    const auto given = TimeoutSeconds(timeoutText);
    if (!given)
      return reply(HttpResponse::Text(400, "timeout=S must be seconds from 0 to 60; got '" +
                                               timeoutText.toUtf8().left(40) + "'"));
    seconds = *given;
  }
  // A packet already shown is answered at once, whatever the timeout, even 0.
  if (HasShown(*packet)) return reply(NoCache(answer_()));
  if (seconds == 0) return reply(HttpResponse::Text(408, NotShown(*packet, seconds)));
  if (byPacket_.size() >= kMaxWaiting)
    return reply(HttpResponse::Text(
        503, "too many requests wait for packets (at most " +
                 QByteArray::number(static_cast<qulonglong>(kMaxWaiting)) + ")"));

  // Seconds may be fractional: timeout=1.5 puts the deadline 1500 ms ahead.
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  // Stored before its deadline entry so that entry can point at it; the waiter's deadline field is
  // filled next.
  const auto waiter = byPacket_.emplace(*packet, Waiter{std::move(reply), *packet, seconds, {}});
  waiter->second.deadline = byDeadline_.emplace(due, waiter);
  ArmTimer();
}

void PacketWaits::Shown() {
  // When the lowest packet waited for is not yet shown, no later one is either, so nothing is due.
  if (byPacket_.empty() || !HasShown(byPacket_.begin()->first)) return;
  // Every request answered now gets the same state.
  const HttpResponse response = NoCache(answer_());
  while (!byPacket_.empty() && HasShown(byPacket_.begin()->first)) {
    const auto first = byPacket_.begin();
    // The reply is taken out and both entries are erased before it runs, so the maps are whole if
    // answering leads back into this object.
    HttpServer::Reply reply = std::move(first->second.reply);
    byDeadline_.erase(first->second.deadline);
    byPacket_.erase(first);
    reply(response);
  }
  ArmTimer();
}

void PacketWaits::TimeOut() {
  const auto now = Clock::now();
  while (!byDeadline_.empty() && byDeadline_.begin()->first <= now) {
    const auto late = byDeadline_.begin();
    const auto waiter = late->second;
    HttpServer::Reply reply = std::move(waiter->second.reply);
    // The message is built before the erase, while the waiter's fields still exist.
    const QByteArray line = NotShown(waiter->second.packet, waiter->second.seconds);
    byDeadline_.erase(late);
    byPacket_.erase(waiter);
    reply(HttpResponse::Text(408, line));
  }
  ArmTimer();
}

void PacketWaits::ArmTimer() {
  if (byDeadline_.empty()) {
    timer_.stop();
    return;
  }
  const auto left = byDeadline_.begin()->first - Clock::now();
  // Rounded up, so the timer never fires before the deadline it is set for.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  timer_.start(static_cast<int>(std::max<long long>(ms, 0)));
}

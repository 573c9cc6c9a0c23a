#pragma once
// The requests of one sign's wait page ("wait?packets=N&timeout=S"), held
// until the sign has shown its N-th packet: the tick that took packet N
// (or a later packet that replaced it) has finished, so the state answered
// is that tick's or a newer one's. A request whose packet is not shown
// within S seconds (default 10, at most 60) is answered 408.
//
// Waiting costs nothing: the requests sit in two ordered maps, one by
// packet and one by deadline; the sign's notice of a packet shown answers
// those now due, and one timer, set to the earliest deadline, answers the
// late ones. At most kMaxWaiting requests wait at once; one more is
// answered 503. Main thread, like the server whose replies it holds.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include <QObject>
#include <QTimer>

#include "HttpServer.h"
#include "SignState.h"

class PacketWaits : public QObject {
  Q_OBJECT
public:
  static constexpr std::size_t kMaxWaiting = 1024;
  static constexpr double kDefaultTimeoutSeconds = 10;
  static constexpr double kMaxTimeoutSeconds = 60;

  // answer makes the body of a sign that has shown the packet (state.json
  // of the latest tick); state must outlive the waits.
  PacketWaits(const SignState& state, std::function<HttpResponse()> answer,
              QObject* parent = nullptr);
  // Requests still waiting are answered 503: the sign goes away.
  ~PacketWaits() override;

  // Answers request at once (a bad query, a packet shown already) or keeps
  // reply until the packet is shown or its time is up.
  void Take(const HttpRequest& request, HttpServer::Reply reply);

  // The sign has shown a tick or taken a packet: answers the requests now
  // due. Cheap when none is.
  void Shown();

  std::size_t Waiting() const { return byPacket_.size(); }

private:
  using Clock = std::chrono::steady_clock;
  struct Waiter;
  using ByPacket = std::multimap<uint64_t, Waiter>;
  using ByDeadline = std::multimap<Clock::time_point, ByPacket::iterator>;
  struct Waiter {
    HttpServer::Reply reply;
    uint64_t packet = 0;
    double seconds = 0;  // as asked, for the answer 408
    ByDeadline::iterator deadline;
  };

  // Whether the sign has shown packet (for 0: any tick at all).
  bool HasShown(uint64_t packet) const;
  void TimeOut();
  void ArmTimer();

  const SignState& state_;
  std::function<HttpResponse()> answer_;
  ByPacket byPacket_;
  ByDeadline byDeadline_;
  QTimer timer_;
};

/*
 * Turns the --http-bind text into an address, opens the server there and builds the page URL from
 * the port actually bound, so port 0 yields the free port chosen.
 */
#include "HttpListen.h"

#include <QHostAddress>
#include <QUrl>

std::optional<SignRuntime::StartError> ListenAsAsked(HttpServer& server, const QString& bind,
                                                     int port, QString* page) {
  using Step = SignRuntime::StartError::Step;
  const QHostAddress address(bind);
  if (address.isNull())
    return SignRuntime::StartError{Step::kViews, 2, "--http-bind '" + bind + "' is no IP address"};
  QString error;
  const quint16 listening = server.Listen(address, static_cast<quint16>(port), &error);
  if (listening == 0)
    return SignRuntime::StartError{
        Step::kViews, 1,
        QString("cannot serve HTTP on %1 port %2: %3").arg(bind).arg(port).arg(error)};
  QUrl url;  // brackets an IPv6 address
  url.setScheme("http");
  url.setHost(bind);
  url.setPort(listening);
  url.setPath("/");
  *page = url.toString();
  return std::nullopt;
}

/*
 * Sends one HTTP request through a local QNetworkAccessManager with proxies turned off and runs a
 * private event loop until the reply finishes or 10 s pass; a reply still unfinished by then comes
 * back as an HttpReply with status 0 and no body.
 */
#include "HttpFetch.h"

#include <memory>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

HttpReply Fetch(const QString& url, const QByteArray& method) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request{QUrl(url)};
  // HEAD as a custom verb would wait for a body of the announced length.
  std::unique_ptr<QNetworkReply> reply(
      method == "HEAD" ? manager.head(request) : manager.sendCustomRequest(request, method));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // The loop runs only if the reply has not already finished, since a finished signal emitted
  // before exec would never quit it.
  if (!reply->isFinished()) loop.exec();
  HttpReply r;
  if (!reply->isFinished()) return r;
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = reply->readAll();
  r.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  return r;
}

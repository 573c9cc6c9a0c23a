#pragma once
// A small HTTP client for tests: one request, waited for on the event loop
// (so the server may run on the test's own thread), without any proxy.
#include <QByteArray>
#include <QString>

// An HTTP answer; status 0 when none came.
struct HttpReply {
  int status = 0;
  QByteArray body;
  QByteArray type;
};

// method on url; waits at most 10 s.
HttpReply Fetch(const QString& url, const QByteArray& method = "GET");

#pragma once
// Waiting on the event loop of the test's thread, never on fixed sleeps.
#include <functional>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until done() holds or timeoutMs passed; the result
// is done() at the end. done() is looked at every everyMs milliseconds
// (more when done() itself asks a server over HTTP).
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000, int everyMs = 1) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(everyMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

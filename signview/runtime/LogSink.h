#pragma once
// The program's log: lines from the intake and the engine, handed on in
// batches to whoever shows them (the main window's log box), so a flood of
// packets costs one update of the box per batch instead of one per line.
// Each line keeps the kind its writer gave it, for views that show only
// one kind.
#include <deque>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "LogKind.h"
#include "MainThreadQueue.h"

class LogSink : public QObject {
  Q_OBJECT
public:
  // The log box keeps this many lines; older ones are dropped. Lines that
  // wait for a batch are capped the same way, so a flood never grows memory.
  static constexpr int kMaxLines = 10000;

  // Made on the main thread; batches leave there flushIntervalMs after the
  // first line of the batch came in.
  explicit LogSink(int flushIntervalMs = 50, QObject* parent = nullptr);

  // Any thread: queues one line of the given kind.
  void Append(const QString& line, LogKind kind = LogKind::kNote);
  // Any thread: queues lines that belong together (a connection's time stamp
  // and dump) at once, so no other thread's line comes between them.
  void AppendTogether(std::initializer_list<std::pair<QString, LogKind>> lines);
  // Main thread: hands every queued line on now.
  void Flush();

signals:
  // Main thread: the next lines of the log, oldest first, and the kind of
  // each (kinds[i] is that of lines[i]). A receiver that wants only the
  // text may take lines alone.
  void linesReady(const QStringList& lines, const QList<LogKind>& kinds);

private:
  std::mutex mutex_;
  std::deque<std::pair<QString, LogKind>> pending_;
  bool flushScheduled_ = false;
  QTimer timer_;
  const std::thread::id mainThread_ = std::this_thread::get_id();
  MainThreadQueue wake_;  // starts the timer for lines from other threads
};

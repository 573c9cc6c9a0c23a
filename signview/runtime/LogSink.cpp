/*
 * Gathers log lines from any thread under a mutex and hands them to the main thread in one
 * linesReady signal per batch, timed by a single-shot timer.
 */
#include "LogSink.h"

LogSink::LogSink(int flushIntervalMs, QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(flushIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &LogSink::Flush);
}

void LogSink::Append(const QString& line, LogKind kind) { AppendTogether({{line, kind}}); }

void LogSink::AppendTogether(std::initializer_list<std::pair<QString, LogKind>> lines) {
  bool startTimer = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines) {
      pending_.push_back(line);
      if (pending_.size() > kMaxLines) pending_.pop_front();  // the box would drop it anyway
    }
    // Only the first line after a flush starts the timer, so a batch leaves flushIntervalMs after
    // its first line, not its last.
    if (!flushScheduled_) flushScheduled_ = startTimer = true;
  }
  if (!startTimer) return;
  if (std::this_thread::get_id() == mainThread_)
    timer_.start();
  else
    wake_.Post([this] { timer_.start(); });
}

void LogSink::Flush() {
  QStringList lines;
  QList<LogKind> kinds;
  {
    std::lock_guard lock(mutex_);
    // Reset under the lock, so a line that comes in after this starts the next batch's timer.
    flushScheduled_ = false;
    lines.reserve(static_cast<qsizetype>(pending_.size()));
    kinds.reserve(static_cast<qsizetype>(pending_.size()));
    for (auto& [line, kind] : pending_) {
      lines.push_back(std::move(line));
      kinds.push_back(kind);
    }
    pending_.clear();
  }
  timer_.stop();
  if (!lines.isEmpty()) emit linesReady(lines, kinds);
}

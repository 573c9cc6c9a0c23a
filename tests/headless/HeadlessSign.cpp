/*
 * Drives the signview program for tests. RunSignview runs it to its end and collects the exit code
 * and both output streams. HeadlessSign starts it headless, reads its HTTP view for state, display
 * image and log, feeds it packets through signsend, and stops it. State and Display return empty
 * values on any non-200 reply, which the polling in Start and WaitTicks treats as not yet ready.
 * The destructor stops a still-running child with SIGTERM and records a test failure on a non-zero
 * exit.
 */
#include "HeadlessSign.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {
// This is the shared limit for a child to exit, used by both RunSignview and Stop.
constexpr std::chrono::seconds kEndTimeout{20};

std::vector<std::string> StdStrings(const QStringList& list) {
  std::vector<std::string> strings;
  for (const QString& s : list) strings.push_back(s.toStdString());
  return strings;
}
}  // namespace

ProgramRun RunSignview(const QStringList& arguments) {
  SignviewChild child(SIGNVIEW_EXE, StdStrings(arguments));
  ProgramRun run;
  run.code = child.WaitForExit(kEndTimeout);
  run.out = QByteArray::fromStdString(child.Out());
  run.err = QByteArray::fromStdString(child.Err());
  return run;
}

HeadlessSign::~HeadlessSign() {
  if (!child_ || !child_->Running()) return;
  // Every run ends as a user ends it, and must end cleanly (under the
  // sanitizers a leak or error report makes the exit code non-zero).
  const int code = Stop(SIGTERM);
  // Only the last 4000 characters of standard error go into the failure message, which keeps it
  // bounded.
  if (code != 0)
    ADD_FAILURE() << "signview ended with " << code << ": " << Err().right(4000).toStdString();
}

bool HeadlessSign::Start(const QStringList& options, bool withHttp, bool onTerminal) {
  // The problem from any earlier attempt is cleared, so a reused object reports only this
  // attempt's failure.
  startProblem_.clear();
  child_ = StartHeadless(SIGNVIEW_EXE, SettingsPath().toStdString(), StdStrings(options), withHttp,
                         std::nullopt, onTerminal);
  if (!child_->Started()) {
    startProblem_ = child_->Err();
    // When the child wrote nothing to standard error, a fixed reason is stored so a failed start
    // always carries a message.
    if (startProblem_.empty()) startProblem_ = "no start line within 30 s";
    return false;
  }
  // With the HTTP view, the run counts as started once a tick was shown.
  if (withHttp && !PollUntil([&] { return !State().isEmpty(); }, 20000)) {
    startProblem_ = "no tick shown within 20 s";
    return false;
  }
  return true;
}

QString HeadlessSign::Url(const QString& pathAndQuery) const {
  return QString("http://127.0.0.1:%1%2").arg(HttpPort()).arg(pathAndQuery);
}

QJsonObject HeadlessSign::State() const {
  const HttpReply reply = Get("/state.json");
  if (reply.status != 200) return {};
  return QJsonDocument::fromJson(reply.body).object();
}

QImage HeadlessSign::Display(const QString& phase) const {
  const HttpReply reply = Get(phase.isEmpty() ? "/display.png" : "/display.png?phase=" + phase);
  if (reply.status != 200) return {};
  return QImage::fromData(reply.body, "PNG");
}

QStringList HeadlessSign::LogLines() const {
  QStringList lines;
  const HttpReply reply = Get("/log");
  for (const auto& entry : QJsonDocument::fromJson(reply.body)["lines"].toArray())
    lines << entry.toObject()["line"].toString();
  return lines;
}

bool HeadlessSign::WaitTicks(int n) {
  // An unreadable state gives -1, and WaitTicks then fails at once instead of waiting without a
  // baseline. For example, a start of 7 with n of 1 polls until the tick reaches 8.
  const auto tick = [this] { return State()["tick"].toInteger(-1); };
  const qint64 start = tick();
  return start >= 0 && PollUntil([&] { return tick() >= start + n; });
}

bool HeadlessSign::Send(const QStringList& texts) {
  for (const QString& text : texts) {
    // Every packet brings three log lines: the intake's two and, once the
    // engine has taken it, its status line.
    const qsizetype before = LogLines().size();
    QProcess signsend;
    signsend.start(SIGNSEND_EXE,
                   {"--host", "127.0.0.1", "--port", QString::number(PacketPort()), text});
    if (!signsend.waitForFinished(20000) || signsend.exitStatus() != QProcess::NormalExit ||
        signsend.exitCode() != 0)
      return false;
    // Waiting for three new log lines and then one more tick ensures the engine has taken this
    // packet before the next one is sent.
    if (!PollUntil([&] { return LogLines().size() >= before + 3; })) return false;
    if (!WaitTicks(1)) return false;
  }
  return true;
}

QByteArray HeadlessSign::Out() const {
  return child_ ? QByteArray::fromStdString(child_->Out()) : QByteArray();
}

QByteArray HeadlessSign::Err() const {
  return child_ ? QByteArray::fromStdString(child_->Err()) : QByteArray();
}

int HeadlessSign::Stop(int signal) {
  // A return of -1 means there was no running child to signal.
  if (!child_ || !child_->Running()) return -1;
  return child_->Stop(signal, kEndTimeout);
}

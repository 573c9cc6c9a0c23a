#include "SignviewProcess.h"

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include "ShellTestSupport.h"

namespace {
constexpr int kStartTimeoutMs = 20000;
// A port taken by someone else between our probe and the program's listen
// is tried again with another one.
constexpr int kStartAttempts = 3;
}  // namespace

HttpReply Fetch(const QString& url, const QByteArray& method) {
  QNetworkAccessManager manager;
  // Requests to the local program go direct, whatever proxy the environment names.
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request{QUrl(url)};
  std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // The loop runs only when the reply is not already done, since a finished signal sent earlier
  // would never quit it; the 10 s timer ends the wait otherwise.
  if (!reply->isFinished()) loop.exec();
  HttpReply r;
  // On timeout the reply is returned as default-constructed, without status or body.
  if (!reply->isFinished()) return r;
  // A connection that got no HTTP answer has no status attribute, which reads as 0.
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = reply->readAll();
  r.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  return r;
}

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // The condition is checked before any wait, so one already true returns at once; each round runs
  // the event loop 20 ms so replies and timers make progress.
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

ProgramRun RunSignview(const QStringList& arguments) {
  QProcess process;
  process.start(SIGNVIEW_EXE, arguments);
  ProgramRun run;
  // A run that hangs past 20 s is killed and reported with code -1 and no output; a crash also
  // keeps -1.
  if (!process.waitForFinished(kStartTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  if (process.exitStatus() == QProcess::NormalExit) run.code = process.exitCode();
  return run;
}

bool SignviewProcess::Start(const QStringList& options, bool withHttp) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (StartOnce(options, withHttp)) return true;
    // Only a lost port race is retried; any other start problem is final.
    if (!startProblem_.contains("cannot listen for packets")) return false;
  }
  return false;
}

SignviewProcess::~SignviewProcess() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  // Every run ends as a user ends it, and must end cleanly (under the
  // sanitizers a leak or error report makes the exit code non-zero).
  const int code = Stop(SIGTERM);
  if (code != 0)
    ADD_FAILURE() << "signview ended with " << code << ": " << err_.right(4000).toStdString();
  // Stop gives up after 20 s, so a program still running is killed here.
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

bool SignviewProcess::StartOnce(const QStringList& options, bool withHttp) {
  packetPort_ = FreePort();
  // Cleared so that a retry never reads the previous attempt's output or ports.
  httpPort_ = 0;
  out_.clear();
  err_.clear();
  startProblem_.clear();
  QStringList arguments{"--headless", "--settings", SettingsPath(), "--port",
                        QString::number(packetPort_)};
  if (withHttp)
    arguments << "--http"
              << "0";
  arguments << options;
  process_ = std::make_unique<QProcess>();
  // A test run that dies leaves no program behind holding its ports.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process_->start(SIGNVIEW_EXE, arguments);
  // The start line, on standard error: "…; packets on port P[; the sign
  // on http://ADDRESS:PORT/]".
  const QRegularExpression startLine(
      R"(packets on port (\d+)(?:; the sign on http://[^ ]+:(\d+)/)?\n)");
  QRegularExpressionMatch match;
  // The wait ends early when the program exits; its result is not used, the match below decides.
  WaitUntil(
      [&] {
        ReadOutput();
        match = startLine.match(QString::fromUtf8(err_));
        return match.hasMatch() || process_->state() == QProcess::NotRunning;
      },
      kStartTimeoutMs);
  if (!match.hasMatch()) {
    // A program that died is given up to 2 s to finish so its last error lines are read into
    // startProblem_.
    process_->waitForFinished(2000);
    ReadOutput();
    startProblem_ = QString::fromUtf8(err_);
    if (startProblem_.isEmpty()) startProblem_ = "no start line within 20 s";
    return false;
  }
  httpPort_ = static_cast<quint16>(match.captured(2).toUInt());
  // With the HTTP view, the run counts as started once a tick was shown.
  if (withHttp && !PollUntil([&] { return !State().isEmpty(); }, kStartTimeoutMs)) {
    startProblem_ = "no tick shown within 20 s";
    return false;
  }
  return true;
}

void SignviewProcess::ReadOutput() {
  if (!process_) return;
  out_ += process_->readAllStandardOutput();
  err_ += process_->readAllStandardError();
}

QString SignviewProcess::Url(const QString& pathAndQuery) const {
  return QString("http://127.0.0.1:%1%2").arg(httpPort_).arg(pathAndQuery);
}

QJsonObject SignviewProcess::State() const {
  const HttpReply reply = Get("/state.json");
  if (reply.status != 200) return {};
  return QJsonDocument::fromJson(reply.body).object();
}

QImage SignviewProcess::Display(const QString& phase) const {
  const HttpReply reply = Get(phase.isEmpty() ? "/display.png" : "/display.png?phase=" + phase);
  if (reply.status != 200) return {};
  return QImage::fromData(reply.body, "PNG");
}

QStringList SignviewProcess::LogLines() const {
  QStringList lines;
  const HttpReply reply = Get("/log");
  for (const auto& entry : QJsonDocument::fromJson(reply.body)["lines"].toArray())
    lines << entry.toObject()["line"].toString();
  return lines;
}

bool SignviewProcess::WaitTicks(int n) {
  // -1 when the state could not be had or holds no tick.
  const auto tick = [this] { return State()["tick"].toInteger(-1); };
  const qint64 start = tick();
  // Example: a start tick of 40 with n 3 waits for tick 43 or later; no readable tick fails at
  // once.
  return start >= 0 && PollUntil([&] { return tick() >= start + n; });
}

bool SignviewProcess::Send(const QStringList& texts) {
  for (const QString& text : texts) {
    // Every packet brings three log lines: the intake's two and, once the
    // engine has taken it, its status line.
    const qsizetype before = LogLines().size();
    QProcess signsend;
    signsend.start(SIGNSEND_EXE,
                   {"--host", "127.0.0.1", "--port", QString::number(packetPort_), text});
    if (!signsend.waitForFinished(20000) || signsend.exitStatus() != QProcess::NormalExit ||
        signsend.exitCode() != 0)
      return false;
    if (!PollUntil([&] { return LogLines().size() >= before + 3; })) return false;
    // One more tick after the status line makes Display and State show the packet's result.
    if (!WaitTicks(1)) return false;
  }
  return true;
}

QByteArray SignviewProcess::Out() {
  ReadOutput();
  return out_;
}

QByteArray SignviewProcess::Err() {
  ReadOutput();
  return err_;
}

int SignviewProcess::Stop(int signal) {
  if (!process_ || process_->state() == QProcess::NotRunning) return -1;
  ::kill(static_cast<pid_t>(process_->processId()), signal);
  WaitUntil(
      [&] {
        // Output is read on every round, so the pipes are drained while the program shuts down.
        ReadOutput();
        return process_->state() == QProcess::NotRunning;
      },
      20000);
  if (process_->state() != QProcess::NotRunning) return -1;
  // Picks up what the program wrote just before it ended.
  ReadOutput();
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

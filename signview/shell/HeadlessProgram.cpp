#include "HeadlessProgram.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include "HttpView.h"
#include "LedPush.h"
#include "PictureRender.h"
#include "PngImage.h"
#include "PortNumber.h"
#include "RuntimeState.h"
#include "TerminalView.h"

namespace {
constexpr std::size_t kTerminalLogLines = 8;
constexpr int kResizeCheckMs = 250;

QString Text(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

HeadlessProgram::HeadlessProgram(std::unique_ptr<SettingsStore> store, SignviewOptions options,
                                 std::FILE* out, std::FILE* err)
    : options_(std::move(options)),
      out_(out),
      err_(err),
      runtime_(std::move(store)),
      onTerminal_(options_.terminal && ::isatty(::fileno(out)) == 1) {
  connect(&runtime_.Log(), &LogSink::linesReady, this, &HeadlessProgram::ShowLines);
  connect(&runtime_, &SignRuntime::tickShown, this, &HeadlessProgram::ShowTick);
}

HeadlessProgram::~HeadlessProgram() { Stop(); }

std::optional<QString> HeadlessProgram::Start() {
  if (auto unreadable = runtime_.LoadSettings())
    std::fprintf(err_, "signview: %s cannot be read; using the defaults\n", unreadable->c_str());
  SimulatorSettings& settings = runtime_.Settings();
  ApplyOptions(options_, settings);
  if (auto list = UnchosenList(settings))
    return QString("the settings file chooses no display type (%1=%2 is outside its list)")
        .arg(Text(list->key))
        .arg(settings.*list->index);

  if (options_.clock) runtime_.SetClockStart(*options_.clock);
  if (!IsPortNumber(settings.remote))
    return QString("the packet port %1 is not %2").arg(settings.remote).arg(Text(kPortRangeText));
  if (auto error = runtime_.Listen(static_cast<quint16>(settings.remote)))
    return QString("cannot listen for packets on port %1: %2").arg(settings.remote).arg(*error);

  if (options_.httpPort) {
    http_ = std::make_unique<HttpView>(
        runtime_.State(), [this](QJsonObject& state) { AddRuntimeState(runtime_, state); });
    // The live pages hear of every new picture and log line.
    connect(&runtime_, &SignRuntime::tickShown, http_.get(), &HttpView::Publish);
    // /wait answers from the tick that shows the packet.
    connect(&runtime_, &SignRuntime::packetShown, http_.get(), &HttpView::PacketShown);
    connect(&runtime_, &SignRuntime::tickShown, http_.get(), &HttpView::PacketShown);
    connect(&runtime_.Log(), &LogSink::linesReady, http_.get(),
            [this](const QStringList& lines, const QList<LogKind>& kinds) {
              if (auto status = LastStatusLine(lines, kinds)) http_->PublishStatus(*status);
            });
    // The HTTP view serves the last minute as an animation.
    runtime_.SetKeepHistory(true);
    http_->SetHistory(&runtime_.History());
    const QHostAddress bind(options_.httpBind);
    if (bind.isNull()) return "--http-bind '" + options_.httpBind + "' is no IP address";
    QString error;
    httpPort_ = http_->Listen(bind, static_cast<quint16>(*options_.httpPort), &error);
    if (httpPort_ == 0)
      return QString("cannot serve HTTP on %1 port %2: %3")
          .arg(options_.httpBind)
          .arg(*options_.httpPort)
          .arg(error);
  }

  if (onTerminal_) {
    std::fputs("\x1b[2J\x1b[?25l", out_);
    // The picture follows a resize of the terminal also while it stays.
    auto* resize = new QTimer(this);
    connect(resize, &QTimer::timeout, this, [this] {
      if (TerminalWidth() == terminalWidth_) return;
      if (auto snapshot = runtime_.State().Latest()) DrawTerminal(*snapshot);
    });
    resize->start(kResizeCheckMs);
  }
  runtime_.StartEngine();
  started_ = true;
  startLine_ = StartLine();
  std::fprintf(err_, "%s\n", qPrintable(startLine_));
  std::fflush(err_);
  return std::nullopt;
}

QString HeadlessProgram::StartLine() {
  const SimulatorSettings& settings = runtime_.Settings();
  const DisplayChoices choices = ChoicesOf(settings);
  QString line =
      QString("signview: %1 columns, %2 lines, %3 %4%5; packets on port %6")
          .arg(QString::fromStdString(choices.columns), QString::fromStdString(choices.lines),
               QString::fromStdString(choices.rows), choices.rows == "1" ? "row" : "rows",
               settings.color ? ", colour" : "")
          .arg(runtime_.Intake().Port());
  if (http_) {
    QUrl page;  // brackets an IPv6 address
    page.setScheme("http");
    page.setHost(options_.httpBind);
    page.setPort(httpPort_);
    page.setPath("/");
    line += "; the sign on " + page.toString();
  }
  return line;
}

void HeadlessProgram::ShowLines(const QStringList& lines) {
  for (const QString& line : lines) {
    if (onTerminal_) {
      recentLines_.push_back(line);
      if (recentLines_.size() > kTerminalLogLines) recentLines_.pop_front();
    } else {
      std::fprintf(out_, "%s\n", line.toUtf8().constData());
    }
  }
  // The lines under the sign change also while its picture stays.
  if (onTerminal_ && started_) {
    if (auto snapshot = runtime_.State().Latest()) DrawTerminal(*snapshot);
  }
  std::fflush(out_);
}

void HeadlessProgram::ShowTick(const EngineSnapshot& snapshot) {
  // The file and the terminal show the same tick, one that changed the
  // picture; the picture drawn from it is the window's.
  if (!options_.snapshot.isEmpty()) {
    QString error;
    const ClientPicture picture = RenderPicture(snapshot, snapshot.flashPhase == 1);
    // Rewritten on every change of the picture: whole after a kill, but not
    // flushed to the disk each time.
    if (picture.width > 0 && !WritePngAtomically(picture, options_.snapshot, &error, Flush::None)) {
      // Said once, not every tick, until a write succeeds again.
      if (error != snapshotError_)
        std::fprintf(err_, "signview: cannot write %s: %s\n", qPrintable(options_.snapshot),
                     qPrintable(error));
      snapshotError_ = error;
    } else {
      snapshotError_.clear();
    }
  }
  if (options_.terminal && !onTerminal_) {
    std::string frame = RenderPlainFrame(snapshot);
    if (frame != lastPlainFrame_) {
      std::fputs(frame.c_str(), out_);
      std::fflush(out_);
      lastPlainFrame_ = std::move(frame);
    }
  }
  if (onTerminal_) DrawTerminal(snapshot);
}

int HeadlessProgram::TerminalWidth() const {
  winsize size{};
  return ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void HeadlessProgram::DrawTerminal(const EngineSnapshot& snapshot) {
  // After a resize, what the old lines left is cleared first.
  const int width = TerminalWidth();
  std::string frame = width != terminalWidth_ ? "\x1b[2J" : "";
  terminalWidth_ = width;
  frame += RenderTerminal(snapshot, width);
  // The start line stays under the sign: the terminal is cleared at start.
  // The lines under the sign are cut as the sign is, so none wraps.
  frame += FitTerminalLine(startLine_.toStdString(), width) + "\x1b[K\n";
  for (const QString& line : recentLines_)
    frame += FitTerminalLine(line.toStdString(), width) + "\x1b[K\n";
  frame += "\x1b[J";
  std::fputs(frame.c_str(), out_);
  std::fflush(out_);
}

int HeadlessProgram::Stop() {
  if (stopped_) return 0;
  stopped_ = true;
  const auto unsaved =
      runtime_.Stop(started_ ? SignRuntime::FinalWrite::kWrite : SignRuntime::FinalWrite::kSkip);
  if (onTerminal_) std::fputs("\x1b[0m\x1b[?25h\n", out_);
  std::fflush(out_);
  if (unsaved) {
    std::fprintf(err_, "signview: %s\n", unsaved->c_str());
    return 1;
  }
  return 0;
}

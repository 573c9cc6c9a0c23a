#include "TerminalView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QTimer>

#include "SignRuntime.h"
#include "TerminalFrames.h"

namespace {
constexpr std::size_t kTerminalLogLines = 8;
constexpr int kResizeCheckMs = 250;
}  // namespace

TerminalView::TerminalView(SignRuntime& runtime, std::FILE* out, QObject* parent)
    : QObject(parent), runtime_(runtime), out_(out), onTerminal_(::isatty(::fileno(out)) == 1) {
  connect(&runtime_, &SignRuntime::tickShown, this, &TerminalView::ShowTick);
  if (onTerminal_) connect(&runtime_.Log(), &LogSink::linesReady, this, &TerminalView::ShowLines);
}

TerminalView::~TerminalView() { Close(); }

void TerminalView::Close() {
  if (closed_) return;
  closed_ = true;
  drawing_ = false;
  if (!onTerminal_) return;
  std::fputs("\x1b[0m\x1b[?25h\n", out_);
  std::fflush(out_);
}

void TerminalView::Open() {
  if (!onTerminal_) return;
  std::fputs("\x1b[2J\x1b[?25l", out_);
  // The picture follows a resize of the terminal also while it stays.
  auto* resize = new QTimer(this);
  connect(resize, &QTimer::timeout, this, [this] {
    if (!drawing_ || Width() == width_) return;
    if (auto snapshot = runtime_.State().Latest()) Draw(*snapshot);
  });
  resize->start(kResizeCheckMs);
}

void TerminalView::SetStartLine(const QString& line) {
  startLine_ = line;
  drawing_ = true;
}

void TerminalView::ShowTick(const EngineSnapshot& snapshot) {
  if (onTerminal_) {
    Draw(snapshot);
    return;
  }
  std::string frame = RenderPlainFrame(snapshot);
  if (frame == lastPlainFrame_) return;
  std::fputs(frame.c_str(), out_);
  std::fflush(out_);
  lastPlainFrame_ = std::move(frame);
}

void TerminalView::ShowLines(const QStringList& lines) {
  for (const QString& line : lines) {
    recentLines_.push_back(line);
    if (recentLines_.size() > kTerminalLogLines) recentLines_.pop_front();
  }
  // The lines under the sign change also while its picture stays.
  if (drawing_)
    if (auto snapshot = runtime_.State().Latest()) Draw(*snapshot);
  std::fflush(out_);
}

int TerminalView::Width() const {
  winsize size{};
  return ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void TerminalView::Draw(const EngineSnapshot& snapshot) {
  // After a resize, what the old lines left is cleared first.
  const int width = Width();
  std::string frame = width != width_ ? "\x1b[2J" : "";
  width_ = width;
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

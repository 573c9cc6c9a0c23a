#include "HeadlessProgram.h"

#include <QJsonObject>

#include "HttpListen.h"
#include "HttpView.h"
#include "RuntimeState.h"
#include "SnapshotFileView.h"
#include "TerminalView.h"

HeadlessProgram::HeadlessProgram(std::unique_ptr<SettingsStore> store, SignviewOptions options,
                                 std::FILE* out, std::FILE* err)
    : options_(std::move(options)), out_(out), err_(err), runtime_(std::move(store)) {
  connect(&runtime_.Log(), &LogSink::linesReady, this, &HeadlessProgram::ShowLines);
  // The file and the terminal show the same tick, one that changed the
  // picture; the picture drawn from it is the window's.
  if (!options_.snapshot.isEmpty()) {
    snapshot_ = std::make_unique<SnapshotFileView>(options_.snapshot, err_);
    connect(&runtime_, &SignRuntime::tickShown, snapshot_.get(), &SnapshotFileView::Show);
  }
  if (options_.terminal) terminal_ = std::make_unique<TerminalView>(runtime_, out_);
}

HeadlessProgram::~HeadlessProgram() { Stop(); }

std::optional<SignRuntime::StartError> HeadlessProgram::Start() {
  SignRuntime::StartPlan plan;
  plan.applyOptions = [this](SimulatorSettings& settings) { ApplyOptions(options_, settings); };
  plan.clock = options_.clock;
  plan.useDefaults = [this](const std::string& path) {
    std::fprintf(err_, "signview: %s cannot be read; using the defaults\n", path.c_str());
  };
  plan.openViews = [this] { return OpenViews(); };
  if (auto error = runtime_.Start(plan)) return error;
  started_ = true;
  const QString startLine = StartLine();
  if (terminal_) terminal_->SetStartLine(startLine);
  std::fprintf(err_, "%s\n", qPrintable(startLine));
  std::fflush(err_);
  return std::nullopt;
}

std::optional<SignRuntime::StartError> HeadlessProgram::OpenViews() {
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
    if (auto error = ListenAsAsked(http_->Server(), options_.httpBind, *options_.httpPort, &page_))
      return error;
  }
  if (terminal_) terminal_->Open();
  return std::nullopt;
}

QString HeadlessProgram::StartLine() const {
  QString line = "signview: " + runtime_.Description();
  if (http_) line += "; the sign on " + page_;
  return line;
}

void HeadlessProgram::ShowLines(const QStringList& lines) {
  // On a terminal the log lines are the terminal view's, under the sign.
  if (terminal_ && terminal_->OnTerminal()) return;
  for (const QString& line : lines) std::fprintf(out_, "%s\n", line.toUtf8().constData());
  std::fflush(out_);
}

int HeadlessProgram::Stop() {
  if (stopped_) return 0;
  stopped_ = true;
  const auto unsaved =
      runtime_.Stop(started_ ? SignRuntime::FinalWrite::kWrite : SignRuntime::FinalWrite::kSkip);
  if (terminal_) terminal_->Close();
  std::fflush(out_);
  if (unsaved) {
    std::fprintf(err_, "signview: %s\n", unsaved->c_str());
    return 1;
  }
  return 0;
}

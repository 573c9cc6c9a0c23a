#include "WallProgram.h"

#include <QUrl>

#include "WallFile.h"
#include "WallHttpView.h"

WallProgram::WallProgram(SignviewOptions options, std::FILE* out, std::FILE* err)
    : options_(std::move(options)), out_(out), err_(err) {}

WallProgram::~WallProgram() { Stop(); }

std::optional<WallProgram::StartFailure> WallProgram::MakeSigns() {
  const QString path = options_.wall;
  file_ = std::make_unique<WallFileStore>(path.toStdString());
  if (auto unreadable = file_->Load())
    return StartFailure{2, "--wall: " + QString::fromStdString(*unreadable)};
  const WallReading reading = ReadWall(file_->File());
  if (reading.refusal)
    return StartFailure{
        2, "--wall " + path + ": " + QString::fromStdString(reading.refusal->Message())};
  for (const std::string& warning : reading.warnings)
    std::fprintf(err_, "signview: warning: --wall %s: %s\n", qPrintable(path), warning.c_str());
  signs_.reserve(reading.signs.size());
  for (const WallSign& sign : reading.signs) {
    auto store = std::make_unique<WallSignStore>(*file_, sign.section);
    WallSignStore* storePointer = store.get();
    auto runtime = std::make_unique<SignRuntime>(std::move(store));
    const QByteArray prefix = QByteArray("[") + sign.name.c_str() + "] ";
    connect(&runtime->Log(), &LogSink::linesReady, this,
            [this, prefix](const QStringList& lines) { ShowLines(prefix, lines); });
    signs_.push_back(Sign{sign.name, std::move(runtime), storePointer});
  }
  return std::nullopt;
}

std::optional<WallProgram::StartFailure> WallProgram::Start(
    std::shared_ptr<RecordingWriter> recorder) {
  if (auto failure = MakeSigns()) return failure;
  for (Sign& sign : signs_) {
    SignRuntime& runtime = *sign.runtime;
    const QString name = QString::fromStdString(sign.name);
    if (recorder) runtime.RecordShared(recorder, sign.name);
    SignRuntime::StartPlan plan;
    plan.clock = options_.clock;
    plan.anyFreePort = true;  // Port=0 in the wall file
    // The engines start together once every sign listens.
    plan.startEngine = false;
    if (auto error = runtime.Start(plan)) {
      using Step = SignRuntime::StartError::Step;
      // The settings are the wall file's, which ReadWall has checked.
      if (error->step == Step::kSettings) return StartFailure{2, "--wall: " + error->message};
      if (error->step == Step::kDisplayType)
        return StartFailure{2, QString("--wall: [sign %1] chooses no display type").arg(name)};
      return StartFailure{error->exitCode, "[sign " + name + "]: " + error->message};
    }
  }
  if (options_.httpPort) {
    std::vector<WallHttpView::Sign> shown;
    for (Sign& sign : signs_) shown.push_back({sign.name, sign.runtime.get()});
    http_ = std::make_unique<WallHttpView>(std::move(shown));
    const QHostAddress bind(options_.httpBind);
    if (bind.isNull())
      return StartFailure{2, "--http-bind '" + options_.httpBind + "' is no IP address"};
    QString error;
    httpPort_ = http_->Listen(bind, static_cast<quint16>(*options_.httpPort), &error);
    if (httpPort_ == 0)
      return StartFailure{1, QString("cannot serve HTTP on %1 port %2: %3")
                                 .arg(options_.httpBind)
                                 .arg(*options_.httpPort)
                                 .arg(error)};
  }
  for (Sign& sign : signs_) {
    sign.runtime->StartEngine();
    const SimulatorSettings& settings = sign.runtime->Settings();
    const DisplayChoices choices = ChoicesOf(settings);
    std::fprintf(err_, "signview: [%s] %s columns, %s lines, %s %s%s; packets on port %u\n",
                 sign.name.c_str(), choices.columns.c_str(), choices.lines.c_str(),
                 choices.rows.c_str(), choices.rows == "1" ? "row" : "rows",
                 settings.color ? ", colour" : "",
                 static_cast<unsigned>(sign.runtime->Intake().Port()));
  }
  started_ = true;
  QString line = QString("signview: a wall of %1 %2 from %3")
                     .arg(signs_.size())
                     .arg(signs_.size() == 1 ? "sign" : "signs", options_.wall);
  if (http_) {
    QUrl page;  // brackets an IPv6 address
    page.setScheme("http");
    page.setHost(options_.httpBind);
    page.setPort(httpPort_);
    page.setPath("/");
    line += "; the wall on " + page.toString();
  }
  std::fprintf(err_, "%s\n", qPrintable(line));
  std::fflush(err_);
  return std::nullopt;
}

void WallProgram::ShowLines(const QByteArray& prefix, const QStringList& lines) {
  for (const QString& line : lines) {
    const QByteArray text = prefix + line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out_);
  }
  std::fflush(out_);
}

int WallProgram::Stop() {
  if (stopped_) return 0;
  stopped_ = true;
  // Every engine asked first, so they all end in the same tick instead of
  // one after the other.
  for (Sign& sign : signs_) sign.runtime->StopEngine();
  for (Sign& sign : signs_) sign.runtime->Stop(SignRuntime::FinalWrite::kSkip);
  std::fflush(out_);
  if (!started_) return 0;
  for (Sign& sign : signs_) sign.store->Put(sign.runtime->Settings());
  if (auto unsaved = file_->Save()) {
    std::fprintf(err_, "signview: %s\n", unsaved->c_str());
    return 1;
  }
  if (const auto& note = file_->SaveNote()) std::fprintf(err_, "signview: %s\n", note->c_str());
  std::fflush(err_);
  return 0;
}

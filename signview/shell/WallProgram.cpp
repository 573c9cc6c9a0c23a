#include "WallProgram.h"

#include <sys/resource.h>

#include <QUrl>

#include "OpenDescriptors.h"
#include "WallFile.h"
#include "WallHttpView.h"

namespace {

// Why the process may not open what a wall of `signs` needs: a port for
// each sign and room for one connection each (to take a packet), the HTTP
// view's port, besides what is open now. Nothing when it fits, or when the
// limit or the open descriptors cannot be read.
std::optional<QString> DescriptorShortage(const QString& path, std::size_t signs, bool http) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  const long open = OpenDescriptorCount() - 1;  // less the one that counted them
  if (open < 0) return std::nullopt;
  const auto needed = static_cast<rlim_t>(open) + 2 * static_cast<rlim_t>(signs) + (http ? 1 : 0);
  if (needed <= limit.rlim_cur) return std::nullopt;
  return QString(
             "--wall %1: %2 signs need %3 file descriptors (a port and a connection each, "
             "besides the %4 open), more than the limit of %5 (ulimit -n)")
      .arg(path)
      .arg(signs)
      .arg(static_cast<qulonglong>(needed))
      .arg(open)
      .arg(static_cast<qulonglong>(limit.rlim_cur));
}

}  // namespace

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
  if (auto shortage =
          DescriptorShortage(options_.wall, signs_.size(), options_.httpPort.has_value()))
    return StartFailure{1, *shortage};
  for (Sign& sign : signs_) {
    SignRuntime& runtime = *sign.runtime;
    if (auto unreadable = runtime.LoadSettings())
      return StartFailure{2, "--wall: " + QString::fromStdString(*unreadable) + " cannot be read"};
    if (auto list = UnchosenList(runtime.Settings()))  // ReadWall allows none
      return StartFailure{2, QString("--wall: [sign %1] chooses no display type")
                                 .arg(QString::fromStdString(sign.name))};
    if (options_.clock) runtime.SetClockStart(*options_.clock);
    if (recorder) runtime.RecordShared(recorder, sign.name);
    const int port = runtime.Settings().remote;
    if (auto error = runtime.Listen(static_cast<quint16>(port)))
      return StartFailure{1, QString("[sign %1]: cannot listen for packets on port %2: %3")
                                 .arg(QString::fromStdString(sign.name))
                                 .arg(port)
                                 .arg(*error)};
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

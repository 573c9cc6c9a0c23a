#include "WallProgram.h"

#include <sys/resource.h>

#include <QUrl>

#include "HttpListen.h"
#include "OpenDescriptors.h"
#include "WallFile.h"
#include "WallHttpView.h"

namespace {
using Step = SignRuntime::StartError::Step;

// Why the process may not open what a wall of `signs` needs: a port for
// each sign and the descriptors kept free for their connections
// (PacketDescriptorReserve), with the HTTP view its port and room for one
// connection of its own beyond that reserve (the rule the HTTP view keeps,
// OpenDescriptors.h), besides what is open now. Nothing when it fits, or
// when the limit or the open descriptors cannot be read.
std::optional<QString> DescriptorShortage(const QString& path, std::size_t signs, bool http) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  const long open = OpenDescriptorCount() - 1;  // less the one that counted them
  if (open < 0) return std::nullopt;
  const rlim_t reserve = PacketDescriptorReserve(signs);
  const rlim_t needed =
      static_cast<rlim_t>(open) + static_cast<rlim_t>(signs) + reserve + (http ? 2 : 0);
  if (needed <= limit.rlim_cur) return std::nullopt;
  return QString(
             "--wall %1: %2 signs need %3 file descriptors (a port each, %4 kept free for "
             "their packets' connections%5, besides the %6 open), more than the limit of %7 "
             "(ulimit -n)")
      .arg(path)
      .arg(signs)
      .arg(static_cast<qulonglong>(needed))
      .arg(static_cast<qulonglong>(reserve))
      .arg(http ? ", the HTTP view's port and one connection" : "")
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
    return StartFailure{Step::kSettings, 2, "--wall: " + QString::fromStdString(*unreadable)};
  const WallReading reading = ReadWall(file_->File());
  if (reading.refusal)
    return StartFailure{
        Step::kSettings, 2,
        "--wall " + path + ": " + QString::fromStdString(reading.refusal->Message())};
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
    return StartFailure{Step::kListen, 1, *shortage};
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
      // The settings are the wall file's, which ReadWall has checked.
      if (error->step == Step::kSettings)
        return StartFailure{error->step, 2, "--wall: " + error->message};
      if (error->step == Step::kDisplayType)
        return StartFailure{error->step, 2,
                            QString("--wall: [sign %1] chooses no display type").arg(name)};
      error->message = "[sign " + name + "]: " + error->message;
      return error;
    }
  }
  if (options_.httpPort) {
    std::vector<WallHttpView::Sign> shown;
    for (Sign& sign : signs_) shown.push_back({sign.name, sign.runtime.get()});
    http_ = std::make_unique<WallHttpView>(std::move(shown));
    if (auto error = ListenAsAsked(http_->Server(), options_.httpBind, *options_.httpPort, &page_))
      return error;
  }
  for (Sign& sign : signs_) {
    sign.runtime->StartEngine();
    std::fprintf(err_, "signview: [%s] %s\n", sign.name.c_str(),
                 qPrintable(sign.runtime->Description()));
  }
  started_ = true;
  QString line = QString("signview: a wall of %1 %2 from %3")
                     .arg(signs_.size())
                     .arg(signs_.size() == 1 ? "sign" : "signs", options_.wall);
  if (http_) line += "; the wall on " + page_;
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

#include "SignRuntime.h"

#include "Tsiml.h"

SignRuntime::SignRuntime(std::unique_ptr<SettingsStore> store, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      intake_(mailbox_, log_),
      platform_(settings_, mailbox_, log_, threads_, state_) {
  connect(&log_, &LogSink::linesReady, this, [this](const QStringList& lines) {
    for (const QString& line : lines) state_.AppendLog(line.toStdString());
  });
  connect(&platform_, &QtPlatform::tickFinished, this, &SignRuntime::ShowTick);
  // The log's time stamps come from the sign's clock, which the engine's
  // time and date codes read too.
  intake_.SetClock([this] { return platform_.LocalNow(); });
}

SignRuntime::~SignRuntime() { Stop(FinalWrite::kSkip); }

std::optional<std::string> SignRuntime::LoadSettings() {
  loaded_ = true;
  auto unreadable = store_->Load(settings_);
  for (const std::string& note : store_->Notes()) log_.Append(QString::fromStdString(note));
  return unreadable;
}

std::optional<std::string> SignRuntime::SaveSettings() { return store_->Save(settings_); }

void SignRuntime::SetClockStart(const QDateTime& start) { platform_.SetClockStart(start); }

std::optional<QString> SignRuntime::Listen(quint16 port) { return intake_.Listen(port); }

bool SignRuntime::StartEngine() {
  if (stopped_ || Engine()) return false;
  // A new engine does not show its predecessor's picture.
  platform_.ForgetPicture();
  auto engine = std::make_shared<Tsiml>(platform_);
  engine_ = engine;
  threads_.Start(std::move(engine));
  return true;
}

void SignRuntime::StopEngine() {
  if (auto engine = engine_.lock()) {
    engine->Terminate();
    engine->TerminateMovingText();
  }
  engine_.reset();
}

std::optional<std::string> SignRuntime::Stop(FinalWrite write) {
  if (stopped_) return std::nullopt;
  stopped_ = true;
  StopEngine();
  platform_.Shutdown();
  threads_.StopAndJoinAll();
  intake_.Close();
  log_.Flush();
  if (write == FinalWrite::kSkip || !loaded_) return std::nullopt;
  return SaveSettings();
}

void SignRuntime::ShowTick() {
  if (auto snapshot = state_.Latest()) emit tickShown(*snapshot);
}

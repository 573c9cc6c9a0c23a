/*
 * Runs one sign. It builds the intake, log, state and platform around shared members and wires
 * their signals, reads the settings from its store, checks them, opens the packet port and starts
 * a Tsiml engine. Ticks arrive from the platform through ShowTick, which feeds the history and the
 * views. Stop tears all of this down in a fixed order and writes the settings last. Each packet
 * the intake takes also passes through RecordPacket into an optional recorder, which other signs
 * may share.
 */
#include "SignRuntime.h"

#include "PortNumber.h"
#include "SameFile.h"
#include "Tsiml.h"

// The initialisers rely on mailbox_, log_, threads_, state_, explainer_ and settings_ being
// declared, and so built, before intake_ and platform_.
SignRuntime::SignRuntime(std::unique_ptr<SettingsStore> store, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      intake_(mailbox_, log_),
      platform_(settings_, mailbox_, log_, threads_, state_, explainer_) {
  intake_.KeepPacketsIn(&state_.Packets());
  // The threads are joined in Stop(), while the log still exists.
  threads_.SetFailureReport([this](const std::string& line) {
    log_.Append(QString::fromStdString(line) + QStringLiteral("; the display stays as it was"),
                LogKind::kWarning);
  });
  // Each batch of log lines is copied into the state, where views outside the window read the
  // recent log.
  connect(&log_, &LogSink::linesReady, this, [this](const QStringList& lines) {
    for (const QString& line : lines) state_.AppendLog(line.toStdString());
  });
  connect(&platform_, &QtPlatform::tickFinished, this, &SignRuntime::ShowTick);
  connect(&platform_, &QtPlatform::packetShown, this, &SignRuntime::packetShown);
  // The log's time stamps come from the sign's clock, which the engine's
  // time and date codes read too.
  intake_.SetClock([this] { return platform_.LocalNow(); });
  connect(&intake_, &PacketIntake::packetTaken, this, &SignRuntime::RecordPacket);
}

// kSkip: destruction never writes the settings, and after an earlier Stop it does nothing.
SignRuntime::~SignRuntime() { Stop(FinalWrite::kSkip); }

std::optional<std::string> SignRuntime::LoadSettings() {
  // Set before the read, even one that fails, so a later Stop(kWrite) saves the settings (then the
  // defaults) to the store.
  loaded_ = true;
  auto unreadable = store_->Load(settings_);
  for (const std::string& note : store_->Notes()) log_.Append(QString::fromStdString(note));
  explainer_.SetShowWarnings(settings_.showWarnings);
  explainer_.SetExplainPackets(settings_.explainPackets);
  return unreadable;
}

// Prepare must come first: the display check and the port read the settings it loads and the
// options it applies.
std::optional<SignRuntime::StartError> SignRuntime::Start(const StartPlan& plan) {
  if (auto error = Prepare(plan)) return error;
  if (auto error = CheckDisplayType()) return error;
  if (auto error = OpenPort(plan.anyFreePort)) return error;
  if (plan.openViews)
    if (auto error = plan.openViews()) return error;
  if (plan.startEngine) StartEngine();
  return std::nullopt;
}

std::optional<SignRuntime::StartError> SignRuntime::Prepare(const StartPlan& plan) {
  if (auto unreadable = LoadSettings()) {
    // Without useDefaults an unreadable store ends the start with exit code 2; with it, the
    // settings already hold their defaults and the plan is only told where.
    if (!plan.useDefaults)
      return StartError{StartError::Step::kSettings, 2,
                        QString::fromStdString(*unreadable) + " cannot be read"};
    plan.useDefaults(*unreadable);
  }
  if (plan.applyOptions) plan.applyOptions(settings_);
  if (plan.clock) SetClockStart(*plan.clock);
  return std::nullopt;
}

std::optional<SignRuntime::StartError> SignRuntime::CheckDisplayType() const {
  // The message names the list's key and the value stored, read through the member pointer the
  // list gives.
  const auto list = UnchosenList(settings_);
  if (!list) return std::nullopt;
  return StartError{
      StartError::Step::kDisplayType, 1,
      QStringLiteral("the settings file chooses no display type (%1=%2 is outside its list)")
          .arg(QLatin1String(list->key.data(), static_cast<qsizetype>(list->key.size())))
          .arg(settings_.*list->index)};
}

std::optional<SignRuntime::StartError> SignRuntime::OpenPort(bool anyFreePort) {
  const int32_t port = settings_.remote;
  // Port 0 passes only with anyFreePort; any other value must be a port number before it is
  // narrowed to quint16.
  if (!IsPortNumber(port) && !(anyFreePort && port == 0))
    return StartError{StartError::Step::kPortNumber, 1,
                      QStringLiteral("the packet port %1 is not %2")
                          .arg(port)
                          .arg(QLatin1String(kPortRangeText.data(),
                                             static_cast<qsizetype>(kPortRangeText.size())))};
  if (auto reason = Listen(static_cast<quint16>(port)))
    return StartError{
        StartError::Step::kListen, 1,
        QStringLiteral("cannot listen for packets on port %1: %2").arg(port).arg(*reason)};
  return std::nullopt;
}

QString SignRuntime::Description() const {
  const DisplayChoices choices = ChoicesOf(settings_);
  // rows is compared as text, so only "1" gives the singular; the port is the one the intake
  // listens on.
  return QStringLiteral("%1 columns, %2 lines, %3 %4%5; packets on port %6")
      .arg(QString::fromStdString(choices.columns), QString::fromStdString(choices.lines),
           QString::fromStdString(choices.rows),
           choices.rows == "1" ? QStringLiteral("row") : QStringLiteral("rows"),
           settings_.color ? QStringLiteral(", colour") : QString())
      .arg(intake_.Port());
}

std::optional<std::string> SignRuntime::SaveSettings() {
  auto unsaved = store_->Save(settings_);
  for (const std::string& note : store_->Notes()) log_.Append(QString::fromStdString(note));
  return unsaved;
}

void SignRuntime::SetShowWarnings(bool on) {
  // The settings and the explainer change together, so the saved settings keep the switch as it is
  // shown.
  settings_.showWarnings = on;
  explainer_.SetShowWarnings(on);
}

void SignRuntime::SetExplainPackets(bool on) {
  settings_.explainPackets = on;
  explainer_.SetExplainPackets(on);
}

void SignRuntime::SetClockStart(const QDateTime& start) { platform_.SetClockStart(start); }

std::optional<QString> SignRuntime::Listen(quint16 port) { return intake_.Listen(port); }

bool SignRuntime::StartEngine() {
  // Refused after Stop and while an engine lives; engine_ only watches the engine that threads_ is
  // handed.
  if (stopped_ || Engine()) return false;
  // A new engine does not show its predecessor's picture.
  platform_.ForgetPicture();
  auto engine = std::make_shared<Tsiml>(platform_);
  engine_ = engine;
  // Set before the engine runs, so its first tick already goes into the history.
  engineRunning_ = true;
  threads_.Start(std::move(engine));
  return true;
}

void SignRuntime::StopEngine() {
  if (auto engine = engine_.lock()) {
    engine->Terminate();
    engine->TerminateMovingText();
  }
  engine_.reset();
  // The history's last picture is closed only if an engine was running, so stopping twice ends it
  // once.
  if (engineRunning_ && keepHistory_) history_.End();
  engineRunning_ = false;
}

std::optional<std::string> SignRuntime::Stop(FinalWrite write) {
  // stopped_ is set first, so the destructor's call after an explicit Stop, or a later
  // StartEngine, does nothing.
  if (stopped_) return std::nullopt;
  stopped_ = true;
  StopEngine();
  platform_.Shutdown();
  threads_.StopAndJoinAll();
  intake_.Close();
  // Ended before the save, so the recording's count line comes before the save's notes in the log.
  StopRecording();
  std::optional<std::string> unsaved;
  // A sign whose settings were never loaded does not overwrite the store with defaults.
  if (write == FinalWrite::kWrite && loaded_) unsaved = SaveSettings();
  // The save's notes are the log's last lines.
  log_.Flush();
  return unsaved;
}

void SignRuntime::ShowTick() {
  const auto snapshot = state_.Latest();
  if (!snapshot) return;
  // A last tick of an engine asked to stop is no more what the sign shows.
  if (keepHistory_ && engineRunning_) history_.Add(*snapshot);
  emit tickShown(*snapshot);
}

void SignRuntime::CatchUpHistory() {
  if (!keepHistory_ || !engineRunning_) return;
  // A tick the history has already adds nothing.
  if (const auto snapshot = state_.Latest()) history_.Add(*snapshot);
}

void SignRuntime::SetKeepHistory(bool keep) {
  // Turning it off closes the last picture; turning it on again starts with the next tick, not
  // with the picture before.
  if (keepHistory_ && !keep) history_.End();
  keepHistory_ = keep;
}

void SignRuntime::Record(std::unique_ptr<RecordingWriter> recorder) {
  RecordShared(std::move(recorder), {});
}

void SignRuntime::RecordShared(std::shared_ptr<RecordingWriter> recorder, const std::string& sign) {
  // A null recorder changes nothing, and the running recording goes on.
  if (!recorder) return;
  // Ended first, so the old recording logs its own count before the counters are reset.
  StopRecording();
  recorder_ = std::move(recorder);
  recordSign_ = sign;
  recorded_ = 0;
  recordFailing_ = false;
  log_.Append(
      QStringLiteral("Recording packets to %1").arg(QString::fromStdString(recorder_->Path())));
  emit recordingChanged();
}

std::optional<std::string> SignRuntime::StartRecording(const std::string& path) {
  // A recording made anew over the settings file would empty it, and the
  // settings written at the end would then replace the recording.
  for (const std::string& settings : store_ ? store_->Files() : std::vector<std::string>{})
    if (IsSameFile(path, settings))
      return path + " is the settings file; a recording would overwrite it";
  std::string error;
  auto recorder = RecordingWriter::Create(path, &error);
  if (!recorder) return error;
  Record(std::move(recorder));
  return std::nullopt;
}

void SignRuntime::StopRecording() {
  if (!recorder_) return;
  // The path is copied before reset, which may destroy the writer that holds it.
  const QString path = QString::fromStdString(recorder_->Path());
  recorder_.reset();  // the file is flushed to the disk and closed by its last holder
  log_.Append(
      QStringLiteral("Recording stopped: %1 %2 in %3")
          .arg(recorded_)
          .arg(recorded_ == 1 ? QStringLiteral("packet") : QStringLiteral("packets"), path));
  emit recordingChanged();
}

std::optional<std::string> SignRuntime::RecordingPath() const {
  if (!recorder_) return std::nullopt;
  return recorder_->Path();
}

void SignRuntime::RecordPacket(const QByteArray& bytes, const QString& peer, const QDateTime& at) {
  if (!recorder_) return;
  // The time stamp keeps milliseconds, and the sign name is empty for a recorder of one sign.
  const auto failure = recorder_->Record(
      std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                static_cast<std::size_t>(bytes.size())),
      peer.toStdString(), at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString(),
      recordSign_);
  if (!failure) {
    // A written line re-arms the failure message, so a later failure is logged again.
    ++recorded_;
    recordFailing_ = false;
    return;
  }
  // Said once until a line is written again, not for every packet.
  if (!recordFailing_)
    log_.Append(QStringLiteral("Recording: a packet could not be written: %1")
                    .arg(QString::fromStdString(*failure)));
  recordFailing_ = true;
}

#include "QtPlatform.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>

#include "LogSink.h"
#include "PacketExplainer.h"
#include "ProgramFolders.h"
#include "SignState.h"
#include "SimulatorSettings.h"
#include "engine/SignBodies.h"

namespace {
// Conversions to local time rewrite the C library's time-zone state, which
// the whole process shares (and so every sign in it). The library orders
// them with a lock of its own that ThreadSanitizer cannot see; this one,
// taken around every conversion, orders them where it can.
std::mutex localTimeLock;
}  // namespace

QtPlatform::QtPlatform(SimulatorSettings& settings, PacketMailbox& mailbox, LogSink& log,
                       SignBodies& threads, SignState& state, PacketExplainer& explainer,
                       QObject* parent)
    : QObject(parent),
      settings_(settings),
      mailbox_(mailbox),
      log_(log),
      threads_(threads),
      explainer_(explainer),
      state_(state) {}

bool QtPlatform::RunOnMain(const std::function<void()>& step) { return handOff_.Run(step); }

bool QtPlatform::RunPacketStep(const std::function<void()>& step) {
  if (handOff_.ShuttingDown()) return false;
  // A packet published after this look is taken on the next tick, as one
  // published just after the step had run on the main thread would be.
  if (!mailbox_.Ready()) return true;
  return handOff_.Run(step);
}

DisplayChoices QtPlatform::ReadDisplayChoices() { return ChoicesOf(settings_); }

DeviceParameters& QtPlatform::Parameters() { return settings_.eeprom; }

void QtPlatform::AppendLog(LogKind kind, const std::string& line) {
  // The engine's texts are 8-bit characters, as the packets carried them.
  log_.Append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())), kind);
}

PacketMailbox& QtPlatform::Mailbox() { return mailbox_; }

void QtPlatform::SizeWindow(int clientWidth, int clientHeight) {
  handOff_.Post(
      [this, clientWidth, clientHeight] { emit windowSizeRequested(clientWidth, clientHeight); });
}

void QtPlatform::Present(const ClientPicture& picture) {
  if (!keepPictures_.load() || picture.width <= 0 || picture.height <= 0) return;
  // A whole new image per tick, swapped in under the lock: a reader gets
  // one tick's picture or the next, never a mix. It goes out with its
  // tick, in TickFinished.
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(image.scanLine(y),
                picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                static_cast<std::size_t>(picture.width) * sizeof(uint32_t));
  std::lock_guard lock(pictureMutex_);
  presented_ = std::move(image);
}

void QtPlatform::SetKeepPictures(bool keep) {
  keepPictures_.store(keep);
  if (keep) pictureRequested_.store(true);
}

bool QtPlatform::TakePictureRequest() { return pictureRequested_.exchange(false); }

QImage QtPlatform::TakePicture() {
  pictureNoticed_.store(false);
  std::lock_guard lock(pictureMutex_);
  return picture_;
}

void QtPlatform::ForgetPicture() {
  std::lock_guard lock(pictureMutex_);
  picture_ = QImage();
  presented_ = QImage();
}

void QtPlatform::TickFinished(const EngineSnapshot& snapshot) {
  state_.Update(snapshot);
  // Views draw pictures: a tick that shows the picture before needs none.
  if (snapshot.shownChanged && !tickNoticed_.exchange(true))
    handOff_.Post([this] {
      tickNoticed_.store(false);
      emit tickFinished();
    });
  if (lastPacketTag_.exchange(snapshot.packetTag) != snapshot.packetTag &&
      !packetNoticed_.exchange(true))
    handOff_.Post([this] {
      packetNoticed_.store(false);
      emit packetShown();
    });
  // The tick's picture goes out after its snapshot and after the notice of
  // its tick, so whoever takes it finds that tick (or a newer one) in
  // LatestSnapshot, and in the runtime's history once the notice is
  // handled: a window never shows a picture its saved animation lacks.
  bool presented = false;
  {
    std::lock_guard lock(pictureMutex_);
    if (!presented_.isNull()) {
      picture_ = std::move(presented_);
      presented_ = QImage();
      presented = true;
    }
  }
  if (presented && !pictureNoticed_.exchange(true))
    handOff_.Post([this] { emit pictureChanged(); });
}

void QtPlatform::PacketLaidOut(const LayoutReport& report) {
  // The packet's status line was logged during its packet step, which the
  // main thread ran before this tick's layout pass.
  for (const auto& [kind, line] : explainer_.Explain(report))
    log_.Append(QString::fromStdString(line), kind);
}

EngineSnapshot QtPlatform::LatestSnapshot() const {
  return state_.Latest().value_or(EngineSnapshot{});
}

void QtPlatform::SetClockStart(const QDateTime& start) {
  std::lock_guard lock(localTimeLock);
  clockOffsetMs_.store(QDateTime::currentDateTime().msecsTo(start));
}

QDateTime QtPlatform::LocalNow() const {
  std::lock_guard lock(localTimeLock);
  return QDateTime::currentDateTime().addMSecs(clockOffsetMs_.load());
}

LocalDateTime QtPlatform::Now() {
  const QDateTime now = LocalNow();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

void QtPlatform::Sleep(int milliseconds) {
  std::unique_lock lock(sleepMutex_);
  sleepWake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return shutDown_; });
}

void QtPlatform::StartThread(std::shared_ptr<Thread> thread) { threads_.Start(std::move(thread)); }

std::vector<std::string> QtPlatform::FontDirectories() { return ProgramFontDirectories(); }

void QtPlatform::Shutdown() {
  handOff_.Shutdown();
  {
    std::lock_guard lock(sleepMutex_);
    shutDown_ = true;
  }
  sleepWake_.notify_all();
}

/*
 * A separate top-level window that draws the sign runtime's latest picture at an integer zoom, and
 * can save it as a PNG or save recent history as a GIF. The constructor turns on picture keeping
 * and history, and connects the platform's size and picture signals to SetClientSize and
 * TakePicture. It also restores the position and zoom kept in the runtime's settings. A
 * non-spontaneous show starts one engine and closing stops it, while moves and zoom changes are
 * written back into those settings. Both save actions go through a file chooser and a message box
 * that can be replaced.
 */
#include "TSimulator.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

#include "HistoryAnimation.h"
#include "PngImage.h"
#include "SafeReplace.h"
#include "SignRuntime.h"

TSimulator::TSimulator(SignRuntime& runtime, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      runtime_(runtime) {
  setWindowTitle(QStringLiteral("Simulation"));
  // Closing this window does not end the application on its own.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  QPalette gray = palette();
  gray.setColor(QPalette::Window, QColor::fromRgb(kWindowGray));
  setPalette(gray);
  // A place kept from a desktop that had more screens is not used.
  const auto& at = runtime_.Settings().simulationPosition;
  // screenAt gives null when no screen covers the point, so a kept position that is now off every
  // screen falls back to the design position.
  if (at && QGuiApplication::screenAt(QPoint(at->first, at->second)))
    move(at->first, at->second);
  else
    move(kDesignPosition);
  QtPlatform& platform = runtime_.Platform();
  platform.SetKeepPictures(true);
  runtime_.SetKeepHistory(true);
  connect(&platform, &QtPlatform::windowSizeRequested, this, &TSimulator::SetClientSize);
  connect(&platform, &QtPlatform::pictureChanged, this, &TSimulator::TakePicture);

  chooseFile_ = SaveFileDialog(this);
  messageBox_ = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("signview"), text);
  };
  // The menu must exist first, because SetZoom checks the entry in ZoomActions for the chosen
  // zoom.
  BuildMenu();
  const int zoom = runtime_.Settings().zoom;
  // A stored zoom outside 1..kMaxZoom, such as 0, starts the window at 1×.
  SetZoom(zoom >= 1 && zoom <= kMaxZoom ? zoom : 1);
}

void TSimulator::BuildMenu() {
  SavePictureAction = new QAction(QStringLiteral("Save picture…"), this);
  connect(SavePictureAction, &QAction::triggered, this, [this] {
    AskAndSave(QStringLiteral("Save picture"), QStringLiteral("sign.png"),
               QStringLiteral("PNG pictures (*.png)"),
               [this](const QString& path) { return SavePicture(path); });
  });
  SaveGifAction = new QAction(QStringLiteral("Save last 10 seconds as GIF…"), this);
  connect(SaveGifAction, &QAction::triggered, this, [this] {
    AskAndSave(QStringLiteral("Save last 10 seconds as GIF"), QStringLiteral("sign.gif"),
               QStringLiteral("GIF animations (*.gif)"),
               [this](const QString& path) { return SaveRecentGif(path); });
  });
  ZoomMenu = new QMenu(QStringLiteral("Zoom"), this);
  auto* zooms = new QActionGroup(this);
  for (int zoom = 1; zoom <= kMaxZoom; ++zoom) {
    QAction* action = ZoomMenu->addAction(QStringLiteral("%1×").arg(zoom));
    action->setCheckable(true);
    zooms->addAction(action);
    connect(action, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
    // Zoom z goes to slot z-1, so 1× is at index 0 and kMaxZoom× at index kMaxZoom-1.
    ZoomActions[static_cast<std::size_t>(zoom - 1)] = action;
  }
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addActions({SavePictureAction, SaveGifAction, separator, ZoomMenu->menuAction()});
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

std::shared_ptr<Tsiml> TSimulator::Engine() const { return runtime_.Engine(); }

void TSimulator::FormShow() {
  // Returning early keeps a second show from starting another engine while one runs. Clearing the
  // picture stops a previous engine's last frame from being drawn.
  if (Engine()) return;  // one engine per showing
  picture_ = QImage();
  update();
  runtime_.StartEngine();
}

void TSimulator::FormClose() { runtime_.StopEngine(); }

void TSimulator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored by the window system is not a new showing.
  if (!event->spontaneous()) FormShow();
}

void TSimulator::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TSimulator::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Only where the window is seen: the operator (or the window manager
  // placing it) moved it. pos() is the frame's corner, which move() takes.
  if (isVisible()) runtime_.Settings().simulationPosition = std::pair{pos().x(), pos().y()};
}

void TSimulator::SetClientSize(int width, int height) {
  // A non-positive size is ignored and the previous client size stays.
  if (width <= 0 || height <= 0) return;
  clientSize_ = QSize(width, height);
  // The fixed size is always the zoom-1 client size times the zoom, for example 494×118 at 2×
  // gives 988×236.
  setFixedSize(clientSize_ * zoom_);
}

void TSimulator::SetZoom(int zoom) {
  if (zoom < 1 || zoom > kMaxZoom) return;
  zoom_ = zoom;
  runtime_.Settings().zoom = zoom;
  // Checking the action keeps the exclusive group in step when the zoom comes from code or
  // settings rather than a click.
  ZoomActions[static_cast<std::size_t>(zoom - 1)]->setChecked(true);
  setFixedSize(clientSize_ * zoom_);
  update();
}

void TSimulator::TakePicture() {
  picture_ = runtime_.Platform().TakePicture();
  update();
}

QImage TSimulator::ShownPicture() const {
  // FastTransformation scales by nearest neighbour, so each pixel becomes a zoom×zoom block that
  // matches paintEvent.
  if (picture_.isNull() || zoom_ == 1) return picture_;
  return picture_.scaled(picture_.size() * zoom_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TSimulator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without smoothing: every pixel a square of zoom × zoom.
  if (!picture_.isNull()) painter.drawImage(QRect(QPoint(0, 0), picture_.size() * zoom_), picture_);
}

std::optional<QString> TSimulator::SavePicture(const QString& path) {
  const QImage picture = ShownPicture();
  if (picture.isNull()) return QStringLiteral("The sign has shown nothing yet.");
  QString error;
  if (!WritePngAtomically(picture, path, &error))
    return QStringLiteral("%1 cannot be written: %2").arg(path, error);
  return std::nullopt;
}

std::optional<QString> TSimulator::SaveRecentGif(const QString& path, int seconds) {
  runtime_.CatchUpHistory();
  // The int64_t keeps seconds×1000 from overflowing int, for example 10 seconds becomes 10000 ms.
  // HistoryGif yields nothing when that span holds no picture.
  const auto gif = HistoryGif(runtime_.History().Recent(int64_t{seconds} * 1000), zoom_);
  if (!gif)
    return QStringLiteral("The sign has shown nothing in the last %1 seconds.").arg(seconds);
  if (const auto failure =
          WriteFileWhole(path.toStdString(),
                         std::string_view(reinterpret_cast<const char*>(gif->data()), gif->size())))
    return QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromStdString(*failure));
  return std::nullopt;
}

void TSimulator::AskAndSave(const QString& caption, const QString& suggested, const QString& filter,
                            const std::function<std::optional<QString>(const QString&)>& save) {
  const QString path = chooseFile_(caption, suggested, filter);
  // An empty path means the chooser was cancelled, so nothing is saved or reported.
  if (path.isEmpty()) return;  // cancelled
  // Only a returned reason is shown, through messageBox_, which by default is a warning box over
  // this window.
  if (auto problem = save(path)) messageBox_(*problem);
}

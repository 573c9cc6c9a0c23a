#include "TSimulator.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

#include "SignRuntime.h"

TSimulator::TSimulator(SignRuntime& runtime, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      runtime_(runtime) {
  setWindowTitle(QStringLiteral("Simulation"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  QPalette gray = palette();
  gray.setColor(QPalette::Window, QColor::fromRgb(kWindowGray));
  setPalette(gray);
  setFixedSize(kDesignClientSize);
  // A place kept from a desktop that had more screens is not used.
  const auto& at = runtime_.Settings().simulationPosition;
  if (at && QGuiApplication::screenAt(QPoint(at->first, at->second)))
    move(at->first, at->second);
  else
    move(kDesignPosition);
  QtPlatform& platform = runtime_.Platform();
  platform.SetKeepPictures(true);
  connect(&platform, &QtPlatform::windowSizeRequested, this, &TSimulator::SetClientSize);
  connect(&platform, &QtPlatform::pictureChanged, this, &TSimulator::TakePicture);
}

std::shared_ptr<Tsiml> TSimulator::Engine() const { return runtime_.Engine(); }

void TSimulator::FormShow() {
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
  if (width > 0 && height > 0) setFixedSize(width, height);
}

void TSimulator::TakePicture() {
  picture_ = runtime_.Platform().TakePicture();
  update();
}

void TSimulator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!picture_.isNull()) painter.drawImage(QPoint(0, 0), picture_);
}

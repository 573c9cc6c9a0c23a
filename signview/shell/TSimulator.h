#pragma once
// The simulation window: shows the emulated LED display. Showing it starts
// the runtime's engine; closing it stops the engine and its moving text. It
// has no controls; it shows the picture the engine presents each tick.
#include <memory>

#include <QImage>
#include <QWidget>

class SignRuntime;
class Tsiml;

class TSimulator : public QWidget {
  Q_OBJECT
public:
  // Where the window first appears (until the operator moves it: then
  // where it was put, kept in the settings), and its client size until an
  // engine sizes it for its display.
  static constexpr QPoint kDesignPosition{373, 396};
  static constexpr QSize kDesignClientSize{494, 118};

  // runtime must outlive the window.
  explicit TSimulator(SignRuntime& runtime, QWidget* parent = nullptr);

  // Starts a new engine unless one runs already.
  void FormShow();
  // Asks the engine and its moving text to stop and forgets them.
  void FormClose();

  // The running engine, or none: an engine that ended (also one whose
  // set-up failed) is gone and can never be used.
  std::shared_ptr<Tsiml> Engine() const;
  // The picture the window shows now (null before the first tick).
  QImage Picture() const { return picture_; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void SetClientSize(int width, int height);
  void TakePicture();

  SignRuntime& runtime_;
  QImage picture_;
};

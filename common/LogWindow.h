#pragma once
// "Open log in a window": a separate, resizable window that shows a log
// box's text and follows it. What the box gets appended the window gets;
// lines the box drops from its start (its line limit) the window drops;
// any other change (a clear, an edit typed into the box) is copied whole.
// Read-only, long lines wrapped. The program windows keep their fixed
// sizes; this one is for reading explained packets and long messages.
#include <QPlainTextEdit>
#include <QSize>
#include <QWidget>

#include "LogWindowSize.h"

class LogWindow : public QWidget {
  Q_OBJECT
public:
  static constexpr QSize kDefaultSize{760, 480};

  // A window over box (which must outlive it), titled title, at size (the
  // default size when none), not shown yet. A child of box's window, so it
  // goes with it and keeps no program alive.
  LogWindow(QPlainTextEdit& box, const QString& title, const std::optional<LogWindowSize>& size);

  QPlainTextEdit* Text() const { return text_; }

signals:
  // The user (or the window system) gave the window this size.
  void resized(LogWindowSize size);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Follow(int position, int removed, int added);
  void CopyWhole();

  QPlainTextEdit& box_;
  QPlainTextEdit* text_;
};

// Shows the log window of box, made on the first call (with the size given
// then) and kept in *window; later calls bring it to the front.
// onResized gets every new size.
template <typename OnResized>
void ShowLogWindow(LogWindow*& window, QPlainTextEdit& box, const QString& title,
                   const std::optional<LogWindowSize>& size, OnResized onResized) {
  if (!window) {
    window = new LogWindow(box, title, size);
    QObject::connect(window, &LogWindow::resized, window, onResized);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

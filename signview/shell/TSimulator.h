#pragma once
// The simulation window: shows the emulated LED display. Showing it starts
// the runtime's engine; closing it stops the engine and its moving text. It
// shows the picture the engine presents each tick, enlarged by its zoom.
// Its context menu saves that picture ("Save picture…"), the last ten
// seconds the sign showed as an animated GIF ("Save last 10 seconds as
// GIF…"), and sets the zoom ("Zoom": 1× is the designed size, 2× and 3×
// enlarge every LED), which the settings file keeps.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QWidget>

#include "SaveFileDialog.h"
#include "SimulatorSettings.h"

class QAction;
class QMenu;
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
  // What "Save last 10 seconds as GIF…" saves.
  static constexpr int kGifSeconds = 10;

  // Shows a message about a file that could not be saved (a message box
  // unless replaced).
  using MessageBox = std::function<void(const QString& text)>;

  // runtime must outlive the window. The window keeps the runtime's last
  // minute (SignRuntime::SetKeepHistory) and takes its zoom from the
  // runtime's settings.
  explicit TSimulator(SignRuntime& runtime, QWidget* parent = nullptr);

  // Starts a new engine unless one runs already.
  void FormShow();
  // Asks the engine and its moving text to stop and forgets them.
  void FormClose();

  // The running engine, or none: an engine that ended (also one whose
  // set-up failed) is gone and can never be used.
  std::shared_ptr<Tsiml> Engine() const;
  // The picture the engine presented last, at the designed size (null
  // before the first tick).
  QImage Picture() const { return picture_; }
  // The same as the window shows it, enlarged by the zoom.
  QImage ShownPicture() const;

  // The zoom, 1 to kMaxZoom: the window's client size and picture are the
  // designed ones times the zoom. Settings().zoom follows it, so the
  // settings file keeps it. Other values are ignored.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }

  // Writes ShownPicture as a PNG file; why it could not, else nothing.
  std::optional<QString> SavePicture(const QString& path);
  // Writes the last seconds the sign showed (from the runtime's history)
  // as an animated GIF at the window's zoom; why it could not, else
  // nothing.
  std::optional<QString> SaveRecentGif(const QString& path, int seconds = kGifSeconds);

  void SetFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

  // The context menu's entries; triggering one asks for a file as the
  // menu does.
  QAction* SavePictureAction;
  QAction* SaveGifAction;
  QMenu* ZoomMenu;
  std::array<QAction*, kMaxZoom> ZoomActions;  // "1×", "2×", "3×"

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void BuildMenu();
  void SetClientSize(int width, int height);
  void TakePicture();
  // Asks for a file and saves into it with save; a failure is shown.
  void AskAndSave(const QString& caption, const QString& suggested, const QString& filter,
                  const std::function<std::optional<QString>(const QString&)>& save);

  SignRuntime& runtime_;
  QImage picture_;
  QSize clientSize_ = kDesignClientSize;  // at zoom 1
  int zoom_ = 1;
  SaveFileChooser chooseFile_;
  MessageBox messageBox_;
};

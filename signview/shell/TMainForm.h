#pragma once
// The main window: the operator's panel over one sign runtime. It chooses
// the display type, shows and chooses the listening port, counts the
// received packets in its status bar, shows the log, and restarts the
// simulation window with "Update". It shows the runtime's settings when
// made, keeps them in step with its controls, and writes them when closed.
#include <functional>
#include <optional>

#include <QTimer>
#include <QWidget>

#include "DeviceParameters.h"

class ElidedLabel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class LogBoxMenu;
class SignRuntime;
class TSimulator;

class TMainForm : public QWidget {
  Q_OBJECT
public:
  static constexpr QSize kClientSize{632, 422};
  static constexpr int kUpdatePauseMs = 1000;

  // Shows a message that stops the closing (a message box unless replaced).
  using MessageBox = std::function<void(const QString& text)>;

  // Shows the runtime's loaded settings in the controls. Both references
  // must outlive the window.
  TMainForm(SignRuntime& runtime, TSimulator& simulator, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The sign's parameter memory.
  DeviceParameters& Parameters();

  // "Update": closes the simulation window, reopens the server when the
  // port edit names another port, and shows the window again after a pause
  // that does not block the event loop. A second click during the pause
  // starts the pause anew, so one engine runs after both.
  void Button1Click();
  bool UpdatePending() const { return updatePause_.isActive(); }
  void SetUpdatePause(int milliseconds) { updatePause_.setInterval(milliseconds); }

  // Writes the settings. The reason when it could not: the port edit holds
  // no whole number, or the store cannot be written (then nothing of the
  // settings was written). A whole number that is no port is not saved:
  // the port listened on is, else the valid one read at start, else 10001;
  // with PortText::kLastValid so is a text that is no number.
  enum class PortText { kWholeNumber, kLastValid };
  std::optional<QString> SaveSettings(PortText port = PortText::kWholeNumber);
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }
  // A stop from outside (a stop signal), whatever dialog is open (the
  // close's own message box included, inside which the window cannot be
  // closed again): writes the settings as SaveSettings(kLastValid) does,
  // ends every modal dialog and hides the window, without the close's
  // message. The reason the settings could not be written, if so.
  std::optional<QString> CloseForStop();

  // Controls, named as in the form's design.
  QGroupBox* GroupBox1;
  QLabel *Label1, *Label2, *Label3;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  QCheckBox* CheckBox1;
  QLabel* LabeledEditLabel;
  QLineEdit* LabeledEdit;
  QPushButton* Button1;
  QGroupBox* GroupBox2;
  QGroupBox* GroupBox6;
  QPlainTextEdit* Memo;
  LogBoxMenu* LogMenu;  // the log box's context menu
  QStatusBar* StatusBar;
  QLabel* StatusPanel0;  // the packet count
  QLabel* StatusPanel1;  // the version
  // The rest of the bar: a port that cannot be opened, and what follows
  // (the whole line, as in the log, when it does not fit: its tool tip);
  // else, until the simulation window was first shown, kUpdateHint.
  ElidedLabel* StatusMessage;
  static constexpr const char* kUpdateHint = "Press Update to show the display";

signals:
  // The window was closed and the settings written: the program ends.
  void closed();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Notes the simulation window's first showing.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  // Shows the runtime's settings and keeps them in step with the controls.
  void BindSettings();
  // First showing: the version text and the server.
  void FormShow();
  // Listens on the port edit's port unless the server listens there now;
  // says in the log and the status bar when it cannot.
  void OpenServer(bool atStart);
  void ReportPortProblem(const QString& problem);
  // The status message: the port problem, else the hint while the
  // simulation window has never been shown.
  void ShowStatus();
  void AppendLines(const QStringList& lines);

  SignRuntime& runtime_;
  TSimulator& simulator_;
  QTimer updatePause_;
  MessageBox messageBox_;
  bool shown_ = false;
  bool simulatorShown_ = false;  // ever
  QString portProblem_;          // with what follows; empty: none
  bool stopping_ = false;        // CloseForStop has run
};

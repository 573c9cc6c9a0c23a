#pragma once
// The sender's window: the peer's address and port, a log, and a box for
// the text with the history of the texts sent. Each press of ">>" (or of
// Enter in the box) sends the text as one packet over a connection of its
// own.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "LogWindowSize.h"
#include "SettingsFile.h"
#include "SignPreview.h"

class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class LogWindow;
class PacketSender;

class TForm1 : public QWidget {
  Q_OBJECT
public:
  // Reads settings (loading the file) into the controls. The window keeps
  // settings and writes them back when it closes.
  explicit TForm1(SettingsFile settings, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, named as on the form.
  QGroupBox* GroupBox1;
  QLabel* LabelIP;
  QLineEdit* EditIP;
  QLabel* LabelPort;
  QLineEdit* EditPort;
  QGroupBox* GroupBox2;
  QPlainTextEdit* Memo1;
  QGroupBox* GroupBox3;
  QComboBox* TxtBox;
  QPushButton* BtnSend;
  QPushButton* Button1;
  PacketSender* TcpClient;
  // The log's separate window, none until "Open log in a window".
  LogWindow* LogView = nullptr;
  // The preview of the text on a sign, none until "Preview on a sign..." of
  // the text box's context menu; it follows the box's text.
  SignPreview* Preview = nullptr;

  // Asked when the settings cannot be saved at close, with the message
  // ("Unable to write to …"); true closes without saving, false keeps the
  // window open. By default a message box asks the user.
  std::function<bool(const QString& message)> confirmCloseWithoutSaving;

  // A stop from outside (a stop signal), whatever dialog is open: writes
  // the settings as a close does, without asking, ends every modal dialog
  // and hides the window. The reason the settings could not be written.
  std::optional<QString> CloseForStop();

  // The log box's context menu: the box's own entries, then "Open log in a
  // window". A child of the box, for the caller to delete.
  QMenu* MakeLogMenu();
  // Shows the log's separate window (made on the first call, at the size
  // kept in the settings), which follows the log box.
  void OpenLogWindow();
  // Shows the preview window (made on the first call, where the settings
  // kept it) with the box's text.
  void OpenPreview();

public slots:
  // Sends the text of TxtBox to EditIP:EditPort. Returns at once; the log
  // tells how the send goes, and BtnSend is disabled until it has ended.
  void BtnSendClick();
  // Closes the window, which saves the settings.
  void Button1Click();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateControls();
  void LoadSettings();
  // Writes the settings file; false when it could not and the user wants
  // the window kept open.
  bool FormClose();
  // Writes the settings file; why it could not.
  std::optional<QString> WriteSettings();
  void Log(const QString& line);

  bool stopping_ = false;                       // CloseForStop has run
  std::optional<LogWindowSize> logWindowSize_;  // the settings' or the window's
  PreviewSettings previewSettings_;             // the settings', until a preview opens

  void TcpClientConnect();
  void TcpClientSent();
  void TcpClientDisconnect();
  void TcpClientFailed();

  SettingsFile settings_;
  QString sendingText_;  // the text of the send under way
};

#pragma once
// The log box's context menu: the box's own entries (copy, select all),
// then the packet recorder's: "Record packets…" asks for a file and
// records every packet the sign takes into it, one JSON line each, from
// then on; "Stop recording" ends that. Only the one that applies is
// enabled. The log says where the sign records and how much it recorded.
#include <functional>
#include <memory>

#include <QObject>

#include "SaveFileDialog.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class SignRuntime;

class LogBoxMenu : public QObject {
  Q_OBJECT
public:
  // Shows why a recording could not start (a message box unless replaced).
  using MessageBox = std::function<void(const QString& text)>;

  // Gives box this menu at a right click. Both must outlive the menu.
  LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent = nullptr);
  ~LogBoxMenu() override;

  // The menu as a right click shows it; the caller owns it.
  std::unique_ptr<QMenu> Make();

  // "Record packets…": asks for the file and starts recording into it; a
  // file that cannot be written is shown (and logged), and a recording
  // before goes on then.
  void RecordPackets();
  // "Stop recording".
  void StopRecording();

  void SetFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

  QAction* RecordAction;
  QAction* StopAction;

private:
  void ShowRecordingState();

  QPlainTextEdit& box_;
  SignRuntime& runtime_;
  SaveFileChooser chooseFile_;
  MessageBox messageBox_;
};

#pragma once
// The context menu of the main window's log box: "Show warnings" and
// "Explain every packet" (the runtime's two log switches, kept in its
// settings), "Save log…" (the box's whole text to a file), "Clear log" and
// "Open log in a window" (a separate, resizable window that follows the
// box, its size kept in the runtime's settings); then the packet recorder's "Record packets…" (asks
// for a file and records every packet the sign takes into it, one JSON line each, from then on) and
// "Stop recording", only the one that applies enabled; then "Copy" and "Select All". Further
// entries go into Entries(), in the order they are to show.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "SaveFileDialog.h"

class LogWindow;
class QAction;
class QMenu;
class QPlainTextEdit;
class SignRuntime;

class LogBoxMenu : public QObject {
  Q_OBJECT
public:
  // The menu of box from now on, bound to runtime's switches and recorder;
  // both must outlive it. The switches show the runtime's settings.
  LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent = nullptr);
  ~LogBoxMenu() override;

  // Asks where "Save log…" and "Record packets…" write (a file dialog
  // unless replaced).
  void SetFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
  // Shows why the log could not be saved or the packets recorded (a
  // message box unless replaced).
  using MessageBox = std::function<void(const QString& text)>;
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

  // Writes the box's whole text to path as UTF-8, each line ending in a
  // line break, replacing the file only once all of it is written. Returns
  // why it could not.
  std::optional<QString> SaveTo(const QString& path);

  // "Record packets…": asks for the file and starts recording into it; a
  // file that cannot be written is shown (and logged), and a recording
  // before goes on then.
  void RecordPackets();
  // "Stop recording".
  void StopRecording();
  // "Open log in a window": shows the log's separate window, made on the
  // first call at the size the settings keep.
  void OpenLogWindow();
  // That window, none until it was opened.
  LogWindow* Window() const { return window_; }

  // The menu a right click shows: Entries(), then "Copy" (of the selected
  // text) and "Select All". A child of the box, to be deleted by the
  // caller; the entries stay this object's.
  QMenu* MakeMenu();

  // This menu's own entries (separators included), in order.
  QMenu& Entries() { return *entries_; }

  QAction* ShowWarnings;    // checkable, on by default
  QAction* ExplainPackets;  // checkable, off by default
  QAction* SaveLog;
  QAction* ClearLog;
  QAction* OpenWindow;
  QAction* RecordAction;
  QAction* StopAction;

private:
  void Save();
  void ShowRecordingState();

  QPlainTextEdit& box_;
  SignRuntime& runtime_;
  std::unique_ptr<QMenu> entries_;
  SaveFileChooser chooseFile_;
  MessageBox messageBox_;
  LogWindow* window_ = nullptr;  // a child of the box's window
};

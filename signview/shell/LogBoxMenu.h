#pragma once
// The context menu of the main window's log box: "Show warnings" and
// "Explain every packet" (the runtime's two log switches, kept in its
// settings), "Save log…" (the box's whole text to a file) and "Clear log",
// above "Copy" and "Select All". Further entries go into Entries(), in the
// order they are to show.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QPlainTextEdit;
class SignRuntime;

class LogBoxMenu : public QObject {
  Q_OBJECT
public:
  // The menu of box from now on, bound to runtime's switches; both must
  // outlive it. The switches show the runtime's settings.
  LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent = nullptr);
  ~LogBoxMenu() override;

  // Asks for the file "Save log…" writes: its path, or empty to cancel. A
  // file dialog unless replaced.
  using FileChooser = std::function<QString()>;
  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // Shows why the log could not be saved (a message box unless replaced).
  using MessageBox = std::function<void(const QString& text)>;
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

  // Writes the box's whole text to path as UTF-8, each line ending in a
  // line break, replacing the file only once all of it is written. Returns
  // why it could not.
  std::optional<QString> SaveTo(const QString& path);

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

private:
  void Save();

  QPlainTextEdit& box_;
  std::unique_ptr<QMenu> entries_;
  FileChooser chooseFile_;
  MessageBox messageBox_;
};

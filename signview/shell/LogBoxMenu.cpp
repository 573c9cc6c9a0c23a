/*
 * Builds the log box's entries once into entries_ and ties each to the runtime or to the box;
 * every right click then makes a fresh menu that borrows those actions and adds "Copy" and "Select
 * All". The two switches start as the runtime's settings say and write back through the runtime
 * when toggled. The recording pair follows the runtime's recordingChanged signal. File choice and
 * error display go through function objects set here and replaceable later, so Save and
 * RecordPackets run unchanged when a caller swaps them.
 */
#include "LogBoxMenu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "LogWindow.h"
#include "SafeReplace.h"
#include "SignRuntime.h"

LogBoxMenu::LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent)
    : QObject(parent), box_(box), runtime_(runtime), entries_(std::make_unique<QMenu>()) {
  ShowWarnings = entries_->addAction(QStringLiteral("Show warnings"));
  ShowWarnings->setCheckable(true);
  // Checked before the connect below, so setting the start state does not call back into the
  // runtime.
  ShowWarnings->setChecked(runtime_.Settings().showWarnings);
  connect(ShowWarnings, &QAction::toggled, this, [this](bool on) { runtime_.SetShowWarnings(on); });

  ExplainPackets = entries_->addAction(QStringLiteral("Explain every packet"));
  ExplainPackets->setCheckable(true);
  ExplainPackets->setChecked(runtime_.Settings().explainPackets);
  connect(ExplainPackets, &QAction::toggled, this,
          [this](bool on) { runtime_.SetExplainPackets(on); });

  entries_->addSeparator();
  SaveLog = entries_->addAction(QStringLiteral("Save log…"));
  connect(SaveLog, &QAction::triggered, this, &LogBoxMenu::Save);
  ClearLog = entries_->addAction(QStringLiteral("Clear log"));
  connect(ClearLog, &QAction::triggered, &box_, &QPlainTextEdit::clear);
  OpenWindow = entries_->addAction(QStringLiteral("Open log in a window"));
  connect(OpenWindow, &QAction::triggered, this, &LogBoxMenu::OpenLogWindow);

  entries_->addSeparator();
  RecordAction = entries_->addAction(QStringLiteral("Record packets…"));
  connect(RecordAction, &QAction::triggered, this, &LogBoxMenu::RecordPackets);
  StopAction = entries_->addAction(QStringLiteral("Stop recording"));
  connect(StopAction, &QAction::triggered, this, &LogBoxMenu::StopRecording);
  connect(&runtime_, &SignRuntime::recordingChanged, this, &LogBoxMenu::ShowRecordingState);
  // Called once here so the two entries are right before the first signal arrives.
  ShowRecordingState();

  chooseFile_ = SaveFileDialog(box_.window());
  messageBox_ = [this](const QString& text) {
    QMessageBox::critical(box_.window(), QStringLiteral("signview"), text);
  };

  // With this policy the box emits customContextMenuRequested instead of showing its own menu.
  box_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeMenu();
    // Each popup deletes itself once closed, so menus do not pile up as children of the box.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The requested point is in the viewport's coordinates, so it is mapped from there to the
    // screen.
    menu->popup(box_.viewport()->mapToGlobal(at));
  });
}

LogBoxMenu::~LogBoxMenu() = default;

void LogBoxMenu::OpenLogWindow() {
  // Each new window size is stored into the runtime's settings through the callback.
  ShowLogWindow(window_, box_, QStringLiteral("signview log"), runtime_.Settings().logWindowSize,
                [this](LogWindowSize size) { runtime_.Settings().logWindowSize = size; });
}

QMenu* LogBoxMenu::MakeMenu() {
  auto* menu = new QMenu(&box_);
  // The actions are shared, not copied: they stay owned by entries_, so their checked states and
  // connections are the same in every popup.
  menu->addActions(entries_->actions());
  menu->addSeparator();
  QAction* copy = menu->addAction(QStringLiteral("Copy"), &box_, &QPlainTextEdit::copy);
  copy->setShortcut(QKeySequence::Copy);
  // Enabled only when text is selected at the moment the menu is made.
  copy->setEnabled(box_.textCursor().hasSelection());
  QAction* all = menu->addAction(QStringLiteral("Select All"), &box_, &QPlainTextEdit::selectAll);
  all->setShortcut(QKeySequence::SelectAll);
  return menu;
}

std::optional<QString> LogBoxMenu::SaveTo(const QString& path) {
  QString text = box_.toPlainText();
  // A non-empty text gets a final line break; an empty box writes an empty file.
  if (!text.isEmpty()) text += QLatin1Char('\n');
  const QByteArray bytes = text.toUtf8();
  if (const auto failure =
          WriteFileWhole(path.toStdString(), std::string_view(bytes.constData(), bytes.size())))
    return QStringLiteral("The log could not be written to %1: %2")
        .arg(path, QString::fromStdString(*failure));
  return std::nullopt;
}

void LogBoxMenu::Save() {
  const QString path = chooseFile_(QStringLiteral("Save log"), QStringLiteral("signview.log"),
                                   QStringLiteral("Log files (*.log *.txt);;All files (*)"));
  // The chooser returns an empty path when cancelled.
  if (path.isEmpty()) return;  // cancelled
  if (auto problem = SaveTo(path)) messageBox_(*problem);
}

void LogBoxMenu::ShowRecordingState() {
  // Recording is judged only by whether the runtime reports a path.
  const bool recording = runtime_.RecordingPath().has_value();
  RecordAction->setEnabled(!recording);
  StopAction->setEnabled(recording);
}

void LogBoxMenu::RecordPackets() {
  const QString path =
      chooseFile_(QStringLiteral("Record packets"), QStringLiteral("packets.jsonl"),
                  QStringLiteral("Recordings (*.jsonl);;All files (*)"));
  if (path.isEmpty()) return;  // cancelled
  // A failure goes both to the log and to the message box; a recording already running is left as
  // it is here.
  if (auto error = runtime_.StartRecording(path.toStdString())) {
    const QString text =
        QStringLiteral("Packets cannot be recorded: %1").arg(QString::fromStdString(*error));
    runtime_.Log().Append(text);
    messageBox_(text);
  }
}

void LogBoxMenu::StopRecording() { runtime_.StopRecording(); }

#include "LogBoxMenu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "SignRuntime.h"

LogBoxMenu::LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent)
    : QObject(parent), box_(box), runtime_(runtime) {
  RecordAction = new QAction(QStringLiteral("Record packets…"), this);
  StopAction = new QAction(QStringLiteral("Stop recording"), this);
  connect(RecordAction, &QAction::triggered, this, &LogBoxMenu::RecordPackets);
  connect(StopAction, &QAction::triggered, this, &LogBoxMenu::StopRecording);
  connect(&runtime_, &SignRuntime::recordingChanged, this, &LogBoxMenu::ShowRecordingState);
  ShowRecordingState();

  chooseFile_ = SaveFileDialog(&box_);
  messageBox_ = [this](const QString& text) {
    QMessageBox::warning(&box_, QStringLiteral("signview"), text);
  };
  box_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const std::unique_ptr<QMenu> menu = Make();
    menu->exec(box_.viewport()->mapToGlobal(at));
  });
}

LogBoxMenu::~LogBoxMenu() = default;

std::unique_ptr<QMenu> LogBoxMenu::Make() {
  std::unique_ptr<QMenu> menu(box_.createStandardContextMenu());
  menu->addSeparator();
  menu->addAction(RecordAction);
  menu->addAction(StopAction);
  return menu;
}

void LogBoxMenu::ShowRecordingState() {
  const bool recording = runtime_.RecordingPath().has_value();
  RecordAction->setEnabled(!recording);
  StopAction->setEnabled(recording);
}

void LogBoxMenu::RecordPackets() {
  const QString path =
      chooseFile_(QStringLiteral("Record packets"), QStringLiteral("packets.jsonl"),
                  QStringLiteral("Recordings (*.jsonl);;All files (*)"));
  if (path.isEmpty()) return;  // cancelled
  if (auto error = runtime_.StartRecording(path.toStdString())) {
    const QString text =
        QStringLiteral("Packets cannot be recorded: %1").arg(QString::fromStdString(*error));
    runtime_.Log().Append(text);
    messageBox_(text);
  }
}

void LogBoxMenu::StopRecording() { runtime_.StopRecording(); }

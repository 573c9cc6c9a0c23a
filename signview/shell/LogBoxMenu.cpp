#include "LogBoxMenu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>

#include "SignRuntime.h"

LogBoxMenu::LogBoxMenu(QPlainTextEdit& box, SignRuntime& runtime, QObject* parent)
    : QObject(parent), box_(box), entries_(std::make_unique<QMenu>()) {
  ShowWarnings = entries_->addAction(QStringLiteral("Show warnings"));
  ShowWarnings->setCheckable(true);
  ShowWarnings->setChecked(runtime.Settings().showWarnings);
  connect(ShowWarnings, &QAction::toggled, this,
          [&runtime](bool on) { runtime.SetShowWarnings(on); });

  ExplainPackets = entries_->addAction(QStringLiteral("Explain every packet"));
  ExplainPackets->setCheckable(true);
  ExplainPackets->setChecked(runtime.Settings().explainPackets);
  connect(ExplainPackets, &QAction::toggled, this,
          [&runtime](bool on) { runtime.SetExplainPackets(on); });

  entries_->addSeparator();
  SaveLog = entries_->addAction(QStringLiteral("Save log…"));
  connect(SaveLog, &QAction::triggered, this, &LogBoxMenu::Save);
  ClearLog = entries_->addAction(QStringLiteral("Clear log"));
  connect(ClearLog, &QAction::triggered, &box_, &QPlainTextEdit::clear);

  chooseFile_ = [this] {
    return QFileDialog::getSaveFileName(box_.window(), QStringLiteral("Save log"),
                                        QDir::home().filePath(QStringLiteral("signview.log")),
                                        QStringLiteral("Log files (*.log *.txt);;All files (*)"));
  };
  messageBox_ = [this](const QString& text) {
    QMessageBox::critical(box_.window(), QStringLiteral("signview"), text);
  };

  box_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(box_.viewport()->mapToGlobal(at));
  });
}

LogBoxMenu::~LogBoxMenu() = default;

QMenu* LogBoxMenu::MakeMenu() {
  auto* menu = new QMenu(&box_);
  menu->addActions(entries_->actions());
  menu->addSeparator();
  QAction* copy = menu->addAction(QStringLiteral("Copy"), &box_, &QPlainTextEdit::copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(box_.textCursor().hasSelection());
  QAction* all = menu->addAction(QStringLiteral("Select All"), &box_, &QPlainTextEdit::selectAll);
  all->setShortcut(QKeySequence::SelectAll);
  return menu;
}

std::optional<QString> LogBoxMenu::SaveTo(const QString& path) {
  QString text = box_.toPlainText();
  if (!text.isEmpty()) text += QLatin1Char('\n');
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    return QStringLiteral("The log could not be written to %1: %2").arg(path, file.errorString());
  return std::nullopt;
}

void LogBoxMenu::Save() {
  const QString path = chooseFile_();
  if (path.isEmpty()) return;
  if (auto problem = SaveTo(path)) messageBox_(*problem);
}

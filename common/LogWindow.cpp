#include "LogWindow.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

LogWindow::LogWindow(QPlainTextEdit& box, const QString& title,
                     const std::optional<LogWindowSize>& size)
    : QWidget(box.window(), Qt::Window), box_(box) {
  setWindowTitle(title);
  setMinimumSize(LogWindowSize::kMinWidth, LogWindowSize::kMinHeight);
  setFont(box.font());
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setPalette(box.palette());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  resize(size ? QSize(size->width, size->height) : kDefaultSize);
  CopyWhole();
  connect(box_.document(), &QTextDocument::contentsChange, this, &LogWindow::Follow);
}

void LogWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized({event->size().width(), event->size().height()});
}

void LogWindow::CopyWhole() {
  text_->setPlainText(box_.toPlainText());
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void LogWindow::Follow(int position, int removed, int added) {
  QTextDocument* from = box_.document();
  QTextDocument* to = text_->document();
  // Both documents hold the same characters before every change, so the
  // box's end before this change is the window's end now.
  const int end = to->characterCount() - 1;
  if (removed == 0 && added > 0 && position == end &&
      from->characterCount() == to->characterCount() + added) {
    // Lines appended: their text, paragraph separators and all.
    QTextCursor source(from);
    source.setPosition(position);
    source.setPosition(position + added, QTextCursor::KeepAnchor);
    QScrollBar* bar = text_->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor target(to);
    target.movePosition(QTextCursor::End);
    target.insertText(source.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    if (atBottom) bar->setValue(bar->maximum());
  } else if (position == 0 && added == 0 && removed > 0 &&
             to->characterCount() - removed == from->characterCount()) {
    // The oldest lines dropped.
    QTextCursor target(to);
    target.setPosition(0);
    target.setPosition(removed, QTextCursor::KeepAnchor);
    target.removeSelectedText();
  } else {
    CopyWhole();
  }
  // Never out of step: anything the cases above did not mirror exactly is
  // copied whole.
  if (to->characterCount() != from->characterCount()) CopyWhole();
}

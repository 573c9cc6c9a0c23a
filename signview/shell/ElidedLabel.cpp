/*
 * Keeps the whole message apart from the shown text and refits it to the label's width on each new
 * message and each resize.
 */
#include "ElidedLabel.h"

#include <QFontMetrics>

void ElidedLabel::SetMessage(const QString& message) {
  message_ = message;
  setToolTip(message);
  Fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void ElidedLabel::Fit() {
  const int room = contentsRect().width() - 2 * margin() - indent();
  // With no positive room the whole message is set, not an empty elision.
  setText(room > 0 ? fontMetrics().elidedText(message_, Qt::ElideMiddle, room) : message_);
}

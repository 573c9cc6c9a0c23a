#pragma once
// A label for a message that may be wider than its place: it shows as much
// of the message as fits, leaving out its middle ("Port "70000" is not a
// po…; still listening on port 10457"), so its start and its end stay in
// view, and shows the whole message as its tool tip.
#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  // The whole message (empty: none).
  void SetMessage(const QString& message);
  const QString& Message() const { return message_; }

  // It asks for no width of its own: it takes the room it is given, and a
  // long message never squeezes its neighbours.
  QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fit();

  QString message_;
};

/*
 * Builds the main operator window over one SignRuntime: a fixed-size form whose controls sit at
 * designed pixel positions. The controls are bound both ways to the runtime's settings and wired
 * to the runtime's log and packet intake. The first show opens the TCP server on the edit's port.
 * Update closes the simulation window, reopens the server when needed, and shows the window again
 * after a single-shot pause. A port problem stays in the status bar until a later open succeeds,
 * and closing writes the settings first, cancelling the close if that fails unless CloseForStop
 * has run.
 */
#include "TMainForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "ElidedLabel.h"
#include "FormFont.h"
#include "IntegerText.h"
#include "LogBoxMenu.h"
#include "LogoWidget.h"
#include "LumidotVersion.h"
#include "PortNumber.h"
#include "SignRuntime.h"
#include "StopSignals.h"
#include "TSimulator.h"

namespace {
// Built once; it also sizes the version panel before the text is first shown.
const QString kVersionText = QStringLiteral("Version %1 TCP/IP").arg(kLumidotVersion);

// Keeps the list's order, so a stored settings index picks the same item in the combo box.
QStringList Items(const DisplayList& list) {
  QStringList items;
  for (std::string_view item : list.items)
    items << QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size()));
  return items;
}
}  // namespace

TMainForm::TMainForm(SignRuntime& runtime, TSimulator& simulator, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      runtime_(runtime),
      simulator_(simulator) {
  setWindowTitle(QStringLiteral("Orvane Lumidot Simulator"));
  // Arial, the font the windows were laid out for.
  setFont(FormFont(QStringLiteral("Arial")));
  // Fixed size, centred on the primary screen's free area; without a primary screen the window
  // keeps its default position.
  setFixedSize(kClientSize);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() -
         QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
  // The controls must exist before BindSettings and ShowStatus use them.
  BuildControls();

  // SetMessageBox can replace this, so a close can run without a modal dialog.
  messageBox_ = [this](const QString& text) {
    QMessageBox::critical(this, QStringLiteral("signview"), text);
  };
  // Single-shot: restarting it from Button1Click delays the one show anew instead of queuing a
  // second one.
  updatePause_.setSingleShot(true);
  updatePause_.setInterval(kUpdatePauseMs);
  // When the pause ends, the simulation window is shown again.
  connect(&updatePause_, &QTimer::timeout, &simulator_, &QWidget::show);
  connect(&runtime_.Log(), &LogSink::linesReady, this, &TMainForm::AppendLines);
  // Each new count replaces the first panel's text.
  connect(&runtime_.Intake(), &PacketIntake::connectionCounted, this,
          [this](int n) { StatusPanel0->setText(QStringLiteral("Data Pockets = %1").arg(n)); });

  // Bound after the log is connected, so a complaint about a bad stored index reaches the log box.
  BindSettings();
  // Watches the simulation window only until its first Show, which clears the Update hint.
  simulator_.installEventFilter(this);
  ShowStatus();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
  // Positions and sizes in client pixels, as the form was designed.
  GroupBox1 = new QGroupBox(QStringLiteral("Display Type:"), this);
  GroupBox1->setGeometry(15, 15, 322, 112);
  Label1 = new QLabel(QStringLiteral("No. of Columns:"), GroupBox1);
  Label1->setGeometry(24, 20, 84, 16);
  Label2 = new QLabel(QStringLiteral("No. of Lines:"), GroupBox1);
  Label2->setGeometry(121, 20, 84, 16);
  Label3 = new QLabel(QStringLiteral("No. of Rows:"), GroupBox1);
  Label3->setGeometry(219, 20, 84, 16);

  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->addItems(Items(kDisplayLists[0]));
  ComboBox1->setGeometry(24, 40, 84, 22);
  ComboBox2 = new QComboBox(GroupBox1);
  ComboBox2->addItems(Items(kDisplayLists[1]));
  ComboBox2->setGeometry(121, 40, 84, 22);
  ComboBox3 = new QComboBox(GroupBox1);
  ComboBox3->addItems(Items(kDisplayLists[2]));
  ComboBox3->setGeometry(219, 40, 84, 22);

  CheckBox1 = new QCheckBox(QStringLiteral("Color"), GroupBox1);
  CheckBox1->setGeometry(145, 80, 60, 17);

  LabeledEdit = new QLineEdit(GroupBox1);
  LabeledEdit->setGeometry(24, 80, 84, 22);
  // The edit's label sits right above it.
  LabeledEditLabel = new QLabel(QStringLiteral("Port:"), GroupBox1);
  LabeledEditLabel->setGeometry(24, 64, 84, 14);
  LabeledEditLabel->setBuddy(LabeledEdit);

  Button1 = new QPushButton(QStringLiteral("Update"), GroupBox1);
  Button1->setGeometry(228, 78, 55, 20);
  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);

  // The tab order follows the layout: the three lists, then the second row.
  setTabOrder(ComboBox1, ComboBox2);
  setTabOrder(ComboBox2, ComboBox3);
  setTabOrder(ComboBox3, CheckBox1);
  setTabOrder(CheckBox1, LabeledEdit);
  setTabOrder(LabeledEdit, Button1);

  // The maker's box: logo and name.
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setGeometry(355, 23, 259, 104);
  auto* logo = new LogoWidget(GroupBox2);
  logo->setGeometry(18, 18, 68, 68);
  auto* maker = new QLabel(QStringLiteral("Orvane"), GroupBox2);
  QFont makerFont = font();
  makerFont.setPixelSize(26);
  makerFont.setBold(true);
  maker->setFont(makerFont);
  maker->setGeometry(104, 22, 140, 34);
  auto* product = new QLabel(QStringLiteral("Lumidot LED signs"), GroupBox2);
  product->setGeometry(106, 58, 140, 16);

  GroupBox6 = new QGroupBox(QStringLiteral("Log Window:"), this);
  GroupBox6->setGeometry(18, 133, 596, 264);
  Memo = new QPlainTextEdit(GroupBox6);
  Memo->setGeometry(3, 16, 590, 233);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Past LogSink::kMaxLines blocks the oldest lines are dropped.
  Memo->setMaximumBlockCount(LogSink::kMaxLines);
  QPalette memoPalette = Memo->palette();
  memoPalette.setColor(QPalette::Text, Qt::black);
  Memo->setPalette(memoPalette);
  LogMenu = new LogBoxMenu(*Memo, runtime_, this);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setGeometry(0, 403, 632, 19);
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel0->setFixedWidth(150);
  StatusPanel1 = new QLabel(StatusBar);
  StatusMessage = new ElidedLabel(StatusBar);
  for (QLabel* panel : std::initializer_list<QLabel*>{StatusPanel0, StatusPanel1, StatusMessage})
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Its designed 85 pixels, or the whole version text it shows from the
  // first showing on: a long message beside it must not squeeze it.
  StatusPanel1->setMinimumWidth(
      std::max(85, StatusPanel1->fontMetrics().horizontalAdvance(kVersionText) +
                       2 * StatusPanel1->frameWidth() + 2));
  // The first two panels keep their widths; the message takes the rest with stretch 1.
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1);
  StatusBar->addWidget(StatusMessage, 1);
}

void TMainForm::BindSettings() {
  SimulatorSettings& s = runtime_.Settings();
  // The edit shows the stored port as it is, even an invalid one; OpenServer then reports it at
  // the first show.
  LabeledEdit->setText(QString::number(s.remote));
  QComboBox* boxes[] = {ComboBox1, ComboBox2, ComboBox3};
  QLabel* labels[] = {Label1, Label2, Label3};
  // Each list pairs a combo box with a settings member pointer, so one loop handles columns, lines
  // and rows.
  for (std::size_t i = 0; i < kDisplayLists.size(); ++i) {
    const DisplayList& list = kDisplayLists[i];
    QComboBox* box = boxes[i];
    // A stored index outside the box's items, such as 7 in a list of 5, counts as no choice.
    const int32_t index = s.*list.index;
    if (index >= 0 && index < box->count()) {
      box->setCurrentIndex(index);
    } else {
      // Nothing chosen: the engine does not start until a choice is made.
      box->setCurrentIndex(-1);
      runtime_.Log().Append(
          QStringLiteral("Settings file: %1=%2 is not an item of \"%3\"; choose one and press "
                         "Update, the display does not start without it")
              .arg(QLatin1String(list.key.data(), static_cast<qsizetype>(list.key.size())))
              .arg(index)
              .arg(labels[i]->text().chopped(1)));
    }
    // The next engine starts with what the list shows.
    s.*list.index = box->currentIndex();
    // Every later change in the box is written straight into the settings, -1 included.
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, &list](int chosen) { runtime_.Settings().*list.index = chosen; });
  }
  // The colour box follows the same pattern: shown from the settings, then kept in step.
  CheckBox1->setChecked(s.color);
  connect(CheckBox1, &QCheckBox::toggled, this,
          [this](bool on) { runtime_.Settings().color = on; });
}

DeviceParameters& TMainForm::Parameters() { return runtime_.Parameters(); }

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show event opens the server; later ones do nothing.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  StatusPanel1->setText(kVersionText);
  // With atStart true, no "Listening on" line is logged at startup.
  OpenServer(true);
}

void TMainForm::Button1Click() {
  // The simulation window is closed first and shown again only when updatePause_ fires.
  simulator_.close();
  OpenServer(false);
  updatePause_.start();
}

void TMainForm::OpenServer(bool atStart) {
  const QString text = LabeledEdit->text();
  // Text that is not a port is reported before any listening is tried, and the current server
  // stays as it is.
  const std::optional<uint16_t> port = ParsePort(text.toStdString());
  if (!port) {
    ReportPortProblem(QStringLiteral("Port \"%1\" is not %2")
                          .arg(text, QLatin1String(kPortRangeText.data(),
                                                   static_cast<qsizetype>(kPortRangeText.size()))));
    return;
  }
  const PacketIntake& intake = runtime_.Intake();
  // The same port is already open, so nothing is reopened, but an earlier problem message is
  // cleared, as after correcting a typo back to the open port.
  if (intake.Listening() && intake.Port() == *port) {
    portProblem_.clear();  // a problem named before is gone
    ShowStatus();
    return;
  }
  // Listen gives a reason only when it fails.
  if (auto reason = runtime_.Listen(*port)) {
    ReportPortProblem(QStringLiteral("Port %1 cannot be opened: %2").arg(*port).arg(*reason));
    return;
  }
  portProblem_.clear();
  ShowStatus();
  if (!atStart) runtime_.Log().Append(QStringLiteral("Listening on port %1").arg(*port));
}

void TMainForm::ReportPortProblem(const QString& problem) {
  const PacketIntake& intake = runtime_.Intake();
  // The message says whether packets can still arrive: either the port still listened on or that
  // none can.
  const QString consequence =
      intake.Listening() ? QStringLiteral("; still listening on port %1").arg(intake.Port())
                         : QStringLiteral("; no packets can arrive");
  runtime_.Log().Append(problem + consequence);
  // Kept so that ShowStatus shows it until a later successful open clears it.
  portProblem_ = problem + consequence;
  ShowStatus();
}

void TMainForm::ShowStatus() {
  // The port problem comes first; then nothing once the simulation window has been shown, else the
  // Update hint.
  StatusMessage->SetMessage(!portProblem_.isEmpty() ? portProblem_
                            : simulatorShown_       ? QString()
                                                    : QString::fromLatin1(kUpdateHint));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the first Show matters; the filter then removes itself, so later events pass untouched.
  if (watched == &simulator_ && event->type() == QEvent::Show && !simulatorShown_) {
    simulatorShown_ = true;
    simulator_.removeEventFilter(this);
    ShowStatus();
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::AppendLines(const QStringList& lines) {
  // One append per batch; the joined lines each become their own block.
  Memo->appendPlainText(lines.join(QLatin1Char('\n')));
}

std::optional<QString> TMainForm::SaveSettings(PortText port) {
  const QString portText = LabeledEdit->text();
  // Parsed as an integer first, so "70000" counts as a whole number but not as a port.
  const auto remote = ParseInteger(portText.toStdString());
  // With kWholeNumber a non-number stops the save; with kLastValid it falls through and the last
  // valid port is kept.
  if (!remote && port == PortText::kWholeNumber)
    return QStringLiteral("Port: '%1' is not a valid integer value").arg(portText);
  // Only a port may be saved: a whole number outside 1 to 65535 would make
  // the next start listen nowhere, so the last valid port is kept instead
  // (the one listened on, else the one read at start).
  if (remote && IsPortNumber(*remote)) {
    runtime_.Settings().remote = *remote;
  } else if (runtime_.Intake().Listening()) {
    runtime_.Settings().remote = runtime_.Intake().Port();
  } else if (!IsPortNumber(runtime_.Settings().remote)) {
    // When even the stored port is invalid, the default-constructed settings' port is used.
    runtime_.Settings().remote = SimulatorSettings{}.remote;
  }
  // A failed write returns the store's reason and nothing is saved.
  if (auto failure = runtime_.SaveSettings())
    return QString::fromStdString(*failure);  // "Unable to write to …"
  return std::nullopt;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // After CloseForStop the settings are already written, so the close skips both the save and its
  // message.
  if (!stopping_) {
    if (auto problem = SaveSettings()) {
      // A modal box runs its own event loop, in which a stop can run CloseForStop and set
      // stopping_.
      messageBox_(*problem);
      // A stop asked while the message was shown has written the settings.
      if (!stopping_) {
        event->ignore();
        return;
      }
    }
  }
  // A pending Update must not show the simulation window again after the close.
  updatePause_.stop();
  event->accept();
  emit closed();
}

std::optional<QString> TMainForm::CloseForStop() {
  // Set first, so a close event arriving while dialogs end skips the save and its message.
  stopping_ = true;
  updatePause_.stop();
  // With kLastValid the port text never fails the stop; only the store can.
  auto problem = SaveSettings(PortText::kLastValid);
  // Ends every modal dialog, the close's own message box included, so its event loop returns.
  EndModalDialogs();
  // Hidden, not closed, so closeEvent does not run and closed() is not emitted here.
  hide();
  return problem;
}

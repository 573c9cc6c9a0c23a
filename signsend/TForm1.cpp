/*
 * Builds the sender window from controls at fixed pixel positions, fills them from the settings,
 * and runs sends. BtnSendClick checks the port and the text, then hands the packet to
 * PacketSender. Its signals log each step and re-enable the button, and a successful send files
 * the text in the history. The preview and log windows are made on first request and then follow
 * the text box and the log. Closing writes the settings back and asks before closing unsaved;
 * CloseForStop writes them without asking.
 */
#include "TForm1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "FormFont.h"
#include "IntegerText.h"
#include "LogWindow.h"
#include "OutgoingText.h"
#include "PacketSender.h"
#include "PortNumber.h"
#include "SenderSettings.h"
#include "StopSignals.h"

namespace {

// An edit with its caption above it, as the form lays them out: the label
// starts at the edit's left and ends 3 pixels above it.
QLabel* LabelAbove(QWidget* edit, const QString& caption) {
  // The label is one font line high and ends 3 pixels above the edit. For example, an edit at y 53
  // with a 13-pixel line gives a label from y 37.
  auto* label = new QLabel(caption, edit->parentWidget());
  const int height = label->fontMetrics().height();
  label->setGeometry(edit->x(), edit->y() - 3 - height, edit->width(), height);
  label->setBuddy(edit);
  return label;
}

}  // namespace

// LoadSettings comes last because it fills controls made by CreateControls and may already log
// into Memo1.
TForm1::TForm1(SettingsFile settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
  setWindowTitle(QStringLiteral("Lumidot - TCP/IP demo"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // Tahoma, the font the form was laid out for.
  setFont(FormFont(QStringLiteral("Tahoma")));
  setFixedSize(497, 357);
  CreateControls();
  // Centres the window on its screen; when no screen is known, the window stays where it is.
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // Callers may replace this. Here No is the default button, so Enter keeps the window open.
  confirmCloseWithoutSaving = [this](const QString& message) {
    return QMessageBox::warning(
               this, windowTitle(), message + QStringLiteral("\n\nClose without saving?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };

  TcpClient = new PacketSender(this);
  connect(TcpClient, &PacketSender::Connected, this, &TForm1::TcpClientConnect);
  connect(TcpClient, &PacketSender::Sent, this, &TForm1::TcpClientSent);
  connect(TcpClient, &PacketSender::Disconnected, this, &TForm1::TcpClientDisconnect);
  connect(TcpClient, &PacketSender::ConnectFailed, this, &TForm1::TcpClientFailed);
  // The button comes back on Finished rather than on Sent, so a failed connection also ends the
  // disabled state.
  connect(TcpClient, &PacketSender::Finished, this, [this] { BtnSend->setEnabled(true); });

  LoadSettings();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  GroupBox1 = new QGroupBox(QStringLiteral("Settings TCP/IP:"), this);
  GroupBox1->setGeometry(8, 8, 185, 153);
  EditIP = new QLineEdit(GroupBox1);
  EditIP->setGeometry(16, 53, 146, 21);
  LabelIP = LabelAbove(EditIP, QStringLiteral("IP Address:"));
  EditPort = new QLineEdit(GroupBox1);
  EditPort->setGeometry(16, 104, 57, 21);
  LabelPort = LabelAbove(EditPort, QStringLiteral("Port:"));

  GroupBox2 = new QGroupBox(QStringLiteral("Log window:"), this);
  GroupBox2->setGeometry(206, 8, 283, 153);
  Memo1 = new QPlainTextEdit(GroupBox2);
  Memo1->setGeometry(16, 16, 257, 129);
  Memo1->setReadOnly(true);
  // Long lines (a long text sent, a message) wrap rather than run out of
  // the narrow box.
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeLogMenu();
    // Each menu frees itself once closed, so repeated right-clicks do not pile up menus on the
    // box.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Memo1->viewport()->mapToGlobal(at));
  });

  GroupBox3 = new QGroupBox(QStringLiteral("Text functions:"), this);
  GroupBox3->setGeometry(8, 167, 481, 90);
  TxtBox = new QComboBox(GroupBox3);
  TxtBox->setGeometry(16, 36, 409, 21);
  TxtBox->setEditable(true);
  // The history is kept by the sends, not by pressing Enter; and abc must
  // never be completed to ABC.
  TxtBox->setInsertPolicy(QComboBox::NoInsert);
  TxtBox->completer()->setCaseSensitivity(Qt::CaseSensitive);
  // Enter in the box sends, as ">>" does.
  connect(TxtBox->lineEdit(), &QLineEdit::returnPressed, this, &TForm1::BtnSendClick);
  // The box's context menu: its own entries, then the preview.
  TxtBox->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TxtBox->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = TxtBox->lineEdit()->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("Preview on a sign..."), this, &TForm1::OpenPreview);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(TxtBox->lineEdit()->mapToGlobal(at));
  });
  // Every edit, typed or picked from the history, restarts an open preview with the new text.
  connect(TxtBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (Preview) Preview->SetText(text);
  });
  BtnSend = new QPushButton(QStringLiteral(">>"), GroupBox3);
  BtnSend->setGeometry(443, 33, 28, 25);
  connect(BtnSend, &QPushButton::clicked, this, &TForm1::BtnSendClick);

  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setGeometry(368, 298, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::LoadSettings() {
  settings_.Load();  // an unreadable file gives the defaults
  // The load notes are logged, which is why Memo1 must exist before this runs.
  if (settings_.LoadNote()) Log(QString::fromStdString(*settings_.LoadNote()));
  if (auto note = settings_.FirstUseNote()) Log(QString::fromStdString(*note));
  const SenderSettings settings = ReadSenderSettings(settings_);
  EditIP->setText(settings.ipAddress);
  EditPort->setText(settings.port);
  TxtBox->clear();
  TxtBox->addItems(settings.texts);
  TxtBox->setCurrentIndex(-1);  // the box starts empty
  TxtBox->setEditText(QString());
  logWindowSize_ = settings.logWindowSize;
  // Kept only until a preview opens; from then on, the preview's own settings are written instead.
  previewSettings_ = ReadPreviewSettings(settings_);
}

void TForm1::OpenPreview() {
  // Made once and parented to the form; later calls only show and raise it, and it keeps following
  // the box.
  if (!Preview) {
    Preview = new SignPreview(previewSettings_, this);
    Preview->SetText(TxtBox->currentText());
  }
  Preview->show();
  Preview->raise();
}

QMenu* TForm1::MakeLogMenu() {
  QMenu* menu = Memo1->createStandardContextMenu();
  menu->addSeparator();
  menu->addAction(QStringLiteral("Open log in a window"), this, &TForm1::OpenLogWindow);
  return menu;
}

void TForm1::OpenLogWindow() {
  ShowLogWindow(LogView, *Memo1, QStringLiteral("signsend log"), logWindowSize_,
                [this](LogWindowSize size) { logWindowSize_ = size; });
}

void TForm1::BtnSendClick() {
  // One send at a time: a press, or Enter in the box, while the sender is busy is ignored.
  if (TcpClient->Busy()) return;

  const QString portText = EditPort->text();
  // For example, "abc" is logged as not a valid integer, while 70000 parses and then fails the
  // check below.
  const std::optional<int32_t> port = ParseInteger(portText.toStdString());
  if (!port) {
    Log(QStringLiteral("'%1' is not a valid integer value").arg(portText));
    return;
  }
  // No connection can be made to a port outside 1 to 65535.
  if (!IsPortNumber(*port)) {
    Log(QStringLiteral("Error connection"));
    return;
  }

  const QString text = TxtBox->currentText();
  // A refused text logs the refusal as it stands; nothing is sent and the button stays enabled.
  const OutgoingPacket packet = PrepareTextPacket(text.toStdU32String());
  if (!packet.Ready()) {
    Log(QString::fromStdString(packet.refusal));
    return;
  }

  // TcpClientSent logs and files this copy, so edits made to the box during the send do not change
  // what is recorded.
  sendingText_ = text;
  BtnSend->setEnabled(false);
  // The cast keeps the value, because IsPortNumber has passed.
  TcpClient->Send(EditIP->text(), static_cast<quint16>(*port),
                  QByteArray(reinterpret_cast<const char*>(packet.bytes.data()),
                             static_cast<qsizetype>(packet.bytes.size())));
}

void TForm1::Button1Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // After CloseForStop, every close is accepted without writing again, since the settings are
  // already written.
  if (stopping_ || FormClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// True when the settings were written, or when the user or a stop accepts closing without them.
bool TForm1::FormClose() {
  if (const auto error = WriteSettings()) {
    // A stop asked while the question was open has written the settings.
    return confirmCloseWithoutSaving(*error) || stopping_;
  }
  return true;
}

std::optional<QString> TForm1::WriteSettings() {
  settings_.Load();  // anything else written to the file meanwhile is kept
  SenderSettings settings;
  settings.ipAddress = EditIP->text();
  settings.port = EditPort->text();
  for (int i = 0; i < TxtBox->count(); ++i) settings.texts.append(TxtBox->itemText(i));
  settings.logWindowSize = logWindowSize_;
  WriteSenderSettings(settings_, settings);
  // An open preview's current sign and place take the place of those read at load.
  WritePreviewSettings(settings_, Preview ? Preview->Settings() : previewSettings_);
  if (const std::optional<std::string> error = settings_.Save())
    return QString::fromStdString(*error);
  // A note from a successful save goes to the log.
  if (settings_.SaveNote()) Log(QString::fromStdString(*settings_.SaveNote()));
  return std::nullopt;
}

std::optional<QString> TForm1::CloseForStop() {
  // Set before writing, so a FormClose whose question EndModalDialogs ends still returns true.
  // hide() does not go through closeEvent.
  stopping_ = true;
  auto problem = WriteSettings();
  EndModalDialogs();
  hide();
  return problem;
}

void TForm1::Log(const QString& line) { Memo1->appendPlainText(line); }

void TForm1::TcpClientConnect() { Log(QStringLiteral("Connect OK")); }

void TForm1::TcpClientSent() {
  // The text logged is the one captured at the press, not the box's current text.
  Log(QStringLiteral("Send : ") + sendingText_);
  // Each text once, compared exactly, in the order first sent.
  for (int i = 0; i < TxtBox->count(); ++i) {
    if (TxtBox->itemText(i) == sendingText_) return;
  }
  // The first entry of an empty list would also become the box's text;
  // keep what the user has typed meanwhile.
  const QString typed = TxtBox->currentText();
  TxtBox->addItem(sendingText_);
  if (TxtBox->currentText() != typed) TxtBox->setEditText(typed);
}

void TForm1::TcpClientDisconnect() { Log(QStringLiteral("Disconnect OK")); }

void TForm1::TcpClientFailed() { Log(QStringLiteral("Error connection")); }

/*
 * Drives the sender window TForm1 through its widgets under QTest and checks its layout, the bytes
 * that reach a LoopbackListener peer, the log lines in Memo1, the text history in TxtBox and the
 * settings file. Each FormTest gets a fresh QTemporaryDir, a listening peer and a form built over
 * a settings file in that folder; OpenForm can rebuild the form so a test sees what an earlier
 * instance wrote. Sends go through Send, which fills the address, port and text, clicks the send
 * button and waits for it to be enabled again, because the button stays disabled while a send is
 * under way. Peer checks first wait for the expected number of closed connections and only then
 * read their bytes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "LogWindow.h"
#include "LoopbackClient.h"
#include "LoopbackListener.h"
#include "PacketSender.h"
#include "QtPrinting.h"
#include "StopSignals.h"
#include "TForm1.h"

namespace {

// Builds a QByteArray from byte literals, so values above 0x7F can be written as plain numbers;
// the initializer_list's storage lives until the full expression ends, and the QByteArray copy is
// taken before then.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  return QByteArray(reinterpret_cast<const char*>(std::data(bytes)),
                    static_cast<qsizetype>(bytes.size()));
}

// A window with its settings file in a folder of its own.
class FormTest : public testing::Test {
protected:
  // Stops the test if the temporary folder could not be made, before any form is opened over a
  // path inside it.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    OpenForm();
  }

  // Every OpenForm call, and every test that writes or reads the file directly, uses this one
  // path, so all of them see the same file.
  std::string SettingsPath() const {
    return folder_.filePath(QStringLiteral("signsend.INI")).toStdString();
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // following OpenForm reads the file.
  void WriteSettings(const std::string& text) { std::ofstream(SettingsPath()) << text; }
  // The assignment builds the new form before the old one is destroyed, so for a moment both exist
  // over the same settings path.
  void OpenForm() { form_ = std::make_unique<TForm1>(SettingsFile::AtPath(SettingsPath())); }

  // Types text and presses ">>" with the peer at port, then waits until the
  // send has ended (the button is enabled again).
  void Send(const QString& text, const QString& port) {
    form_->EditIP->setText(QStringLiteral("127.0.0.1"));
    form_->EditPort->setText(port);
    form_->TxtBox->setEditText(text);
    QTest::mouseClick(form_->BtnSend, Qt::LeftButton);
    // Waits up to 10 s. An ASSERT inside a helper only returns from the helper, so the caller goes
    // on after a timeout, but the test is already marked failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->BtnSend->isEnabled(); }, 10000));
  }
  // Sends to the fixture's own listening peer.
  void Send(const QString& text) { Send(text, QString::number(peer_.Port())); }

  // An empty log gives an empty list rather than one empty string, so tests can use isEmpty and
  // compare exact lists.
  QStringList LogLines() const {
    const QString log = form_->Memo1->toPlainText();
    return log.isEmpty() ? QStringList() : log.split(QLatin1Char('\n'));
  }
  // Reads the combo box's items in index order, which is the order the tests expect texts were
  // added.
  QStringList History() const {
    QStringList items;
    for (int i = 0; i < form_->TxtBox->count(); ++i) items.append(form_->TxtBox->itemText(i));
    return items;
  }

  // Members are destroyed in reverse order, so this folder outlives form_ and the settings path
  // stays valid for the form's whole life.
  QTemporaryDir folder_;
  // Its Port() is where the one-argument Send connects; Opened and Closed report the connections
  // it saw.
  LoopbackListener peer_;
  std::unique_ptr<TForm1> form_;
};

// Equal minimum and maximum sizes mean the 497×357 window cannot be resized.
TEST_F(FormTest, EveryControlHasItsPlaceAndCaption) {
  EXPECT_EQ(form_->windowTitle(), "Lumidot - TCP/IP demo");
  EXPECT_EQ(form_->size(), QSize(497, 357));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_EQ(form_->font().pixelSize(), 11);

  // Each row gives a control, its expected parent, its geometry relative to that parent, and a
  // caption that is only checked for group boxes and push buttons.
  const struct {
    QWidget* control;
    QWidget* parent;
    QRect bounds;
    QString caption;
  } table[] = {
      {form_->GroupBox1, form_.get(), {8, 8, 185, 153}, "Settings TCP/IP:"},
      {form_->EditIP, form_->GroupBox1, {16, 53, 146, 21}, ""},
      {form_->EditPort, form_->GroupBox1, {16, 104, 57, 21}, ""},
      {form_->GroupBox2, form_.get(), {206, 8, 283, 153}, "Log window:"},
      {form_->Memo1, form_->GroupBox2, {16, 16, 257, 129}, ""},
      {form_->GroupBox3, form_.get(), {8, 167, 481, 90}, "Text functions:"},
      {form_->TxtBox, form_->GroupBox3, {16, 36, 409, 21}, ""},
      {form_->BtnSend, form_->GroupBox3, {443, 33, 28, 25}, ">>"},
      {form_->Button1, form_.get(), {368, 298, 75, 25}, "Close"},
  };
  for (const auto& row : table) {
    // Adds the control's class name to any failure reported for this row.
    SCOPED_TRACE(row.control->metaObject()->className());
    EXPECT_EQ(row.control->parentWidget(), row.parent);
    EXPECT_EQ(row.control->geometry(), row.bounds);
    // qobject_cast gives null for other classes, so edits and the memo skip the caption check.
    if (auto* box = qobject_cast<QGroupBox*>(row.control)) {
      EXPECT_EQ(box->title(), row.caption);
    }
    if (auto* button = qobject_cast<QPushButton*>(row.control)) {
      EXPECT_EQ(button->text(), row.caption);
    }
  }
  // The edits' captions stand right above them.
  EXPECT_EQ(form_->LabelIP->text(), "IP Address:");
  // The label bottoms sit 4 pixels above the edits' tops of 53 and 104; QRect::bottom is top plus
  // height minus one.
  EXPECT_EQ(form_->LabelIP->geometry().bottom(), 53 - 4);
  EXPECT_EQ(form_->LabelPort->text(), "Port:");
  EXPECT_EQ(form_->LabelPort->geometry().bottom(), 104 - 4);
  // The log wraps its long lines: nothing to scroll sideways.
  EXPECT_EQ(form_->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form_->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(form_->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // An editable combo box is what lets setEditText and lineEdit() type new text in the later
  // tests.
  EXPECT_TRUE(form_->TxtBox->isEditable());
}

// One send opens exactly one connection. The peer receives the text's bytes framed by 0x02 and the
// address byte 0xFF before them and 0x03 after them; the log shows the three stages, and the text
// enters the history.
TEST_F(FormTest, ATextGoesOutAsOnePacketOnAConnectionOfItsOwn) {
  Send(QStringLiteral("ABC"));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  EXPECT_EQ(peer_.Opened(), 1);
  EXPECT_EQ(peer_.Closed()[0], Bytes({0x02, 0xFF, 0x41, 0x42, 0x43, 0x03}));
  EXPECT_EQ(LogLines(), QStringList({"Connect OK", "Send : ABC", "Disconnect OK"}));
  EXPECT_EQ(History(), QStringList({"ABC"}));
}

// Return in the combo box's line edit takes the same send path. The peer is awaited first here
// because no helper has waited for the button.
TEST_F(FormTest, EnterInTheTextBoxSendsAsTheButtonDoes) {
  form_->EditIP->setText(QStringLiteral("127.0.0.1"));
  form_->EditPort->setText(QString::number(peer_.Port()));
  form_->TxtBox->setEditText(QStringLiteral("Enter"));
  QTest::keyClick(form_->TxtBox->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(peer_.WaitForClosed(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->BtnSend->isEnabled(); }, 10000));
  EXPECT_EQ(peer_.Closed()[0], QByteArray("\x02\xFF"
                                          "Enter\x03"));
  EXPECT_EQ(LogLines(), QStringList({"Connect OK", "Send : Enter", "Disconnect OK"}));
  EXPECT_EQ(History(), QStringList({"Enter"}));
}

// Two empty sends give two connections, each carrying only the three frame bytes, yet the history
// gains a single empty entry. Only the first send's three log lines are compared.
TEST_F(FormTest, AnEmptyTextIsSentAndEntersTheHistoryOnce) {
  Send(QString());
  Send(QString());
  ASSERT_TRUE(peer_.WaitForClosed(2));
  EXPECT_EQ(peer_.Closed()[0], Bytes({0x02, 0xFF, 0x03}));
  EXPECT_EQ(LogLines().mid(0, 3), QStringList({"Connect OK", "Send : ", "Disconnect OK"}));
  EXPECT_EQ(History(), QStringList({""}));
}

// Duplicates are judged case-sensitively: abc and ABC both stay, and their repeats are neither
// added again nor moved.
TEST_F(FormTest, TheHistoryHoldsEachTextOnceInTheOrderFirstSent) {
  for (const char* text : {"abc", "ABC", "abc", "x", "ABC"}) Send(QString::fromUtf8(text));
  ASSERT_TRUE(peer_.WaitForClosed(5));
  EXPECT_EQ(History(), QStringList({"abc", "ABC", "x"}));
  // The box keeps what was typed, whatever the history did.
  EXPECT_EQ(form_->TxtBox->currentText(), "ABC");
}

// A port from FreePort has no listener, so the connect fails. Only the error is logged, and the
// text stays out of the history.
TEST_F(FormTest, ARefusedConnectionLogsOnlyErrorConnectionAndTheNextSendWorks) {
  Send(QStringLiteral("lost"), QString::number(FreePort()));
  EXPECT_EQ(LogLines(), QStringList({"Error connection"}));
  EXPECT_TRUE(History().isEmpty());

  // No address at all fails the same way.
  form_->EditIP->clear();
  // Calling the slot directly skips the helper, so the wait for the button is repeated here.
  form_->BtnSendClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->BtnSend->isEnabled(); }, 10000));
  EXPECT_EQ(LogLines(), QStringList({"Error connection", "Error connection"}));

  Send(QStringLiteral("found"));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  // mid(2) skips the two earlier error lines.
  EXPECT_EQ(LogLines().mid(2), QStringList({"Connect OK", "Send : found", "Disconnect OK"}));
  EXPECT_EQ(History(), QStringList({"found"}));
}

// A leading zero is read as decimal: if the peer's port is 40000, the text 040000 still reaches
// port 40000.
TEST_F(FormTest, ThePortIsADecimalNumberLeadingZerosAllowed) {
  Send(QStringLiteral("zero"), QStringLiteral("0") + QString::number(peer_.Port()));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  EXPECT_EQ(LogLines().value(1), "Send : zero");

  // A non-digit makes the parse fail with its own message. 70000 is a valid integer above the TCP
  // limit of 65535, so it fails only at connect. Neither attempt opens a connection, so Opened
  // stays 1.
  Send(QStringLiteral("bad"), QStringLiteral("10x01"));
  EXPECT_EQ(LogLines().last(), "'10x01' is not a valid integer value");
  Send(QStringLiteral("bad"), QStringLiteral("70000"));
  EXPECT_EQ(LogLines().last(), "Error connection");
  EXPECT_EQ(peer_.Opened(), 1);
  EXPECT_EQ(History(), QStringList({"zero"}));
}

// 252 text bytes plus two leading frame bytes and one trailing byte give 255, the last at index
// 254.
TEST_F(FormTest, A252ByteTextIsSentWholeAndA253ByteTextIsRefused) {
  Send(QString(252, QLatin1Char('x')));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  EXPECT_EQ(peer_.Closed()[0].size(), 255);
  EXPECT_EQ(peer_.Closed()[0].at(254), '\x03');

  // One byte more is refused before any connection. The client stays idle, and the refused text
  // does not enter the history.
  Send(QString(253, QLatin1Char('y')));
  EXPECT_EQ(LogLines().last(), "Not sent: the text is 253 bytes long, a packet holds at most 252");
  EXPECT_FALSE(form_->TcpClient->Busy());
  EXPECT_EQ(peer_.Opened(), 1);
  EXPECT_EQ(History().size(), 1);
}

// The text is encoded in Windows-1250 before framing, while the log still shows it as Unicode.
TEST_F(FormTest, CzechLettersArriveAsTheirWindows1250Bytes) {
  Send(QStringLiteral("Žluťoučký kůň ĚŠČŘ"));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  EXPECT_EQ(peer_.Closed()[0],
            Bytes({0x02, 0xFF, 0x8E, 'l',  'u', 0x9D, 'o',  'u',  0xE8, 'k', 0xFD,
                   ' ',  'k',  0xF9, 0xF2, ' ', 0xCC, 0x8A, 0xC8, 0xD8, 0x03}));
  EXPECT_EQ(LogLines().value(1), QStringLiteral("Send : Žluťoučký kůň ĚŠČŘ"));
}

// A character missing from Windows-1250 is named with its U+ code point; no connection is made and
// nothing enters the history.
TEST_F(FormTest, ACharacterOutsideTheCodePageIsNamedAndNothingIsSent) {
  Send(QStringLiteral("Σ sum"));
  EXPECT_EQ(
      LogLines(),
      QStringList({"Not sent: the character 'Σ' (U+03A3) is not in the code page Windows-1250"}));
  EXPECT_FALSE(form_->TcpClient->Busy());
  EXPECT_EQ(peer_.Opened(), 0);
  EXPECT_TRUE(History().isEmpty());
}

// The test requires stalled.Full() before it relies on the connect hanging; the 300 ms client
// timeout then ends the attempt.
TEST_F(FormTest, TheButtonRestsWhileAConnectHangsUntilTheTimeOut) {
  StalledListener stalled;
  ASSERT_TRUE(stalled.Full());
  form_->TcpClient->SetTimeout(300);
  form_->EditIP->setText(QStringLiteral("127.0.0.1"));
  form_->EditPort->setText(QString::number(stalled.Port()));
  form_->TxtBox->setEditText(QStringLiteral("waiting"));
  form_->BtnSendClick();
  EXPECT_FALSE(form_->BtnSend->isEnabled());
  EXPECT_TRUE(form_->TcpClient->Busy());
  form_->BtnSendClick();  // a second press meanwhile starts nothing
  // No log line yet: while the connect hangs, neither press has finished or logged anything.
  EXPECT_TRUE(LogLines().isEmpty());

  // Once the timeout ends the connect, the button returns and one error is logged, from the first
  // press only.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->BtnSend->isEnabled(); }, 10000));
  EXPECT_EQ(LogLines(), QStringList({"Error connection"}));
  EXPECT_TRUE(History().isEmpty());
}

// An installed signsend (<prefix>/bin with <prefix>/share/lumidot beside
// it) keeps its settings in the configuration folder and names the file in
// its log on the first start; closing writes it there.
TEST_F(FormTest, AnInstalledSenderNamesItsSettingsFileInTheLog) {
  const QString prefix = folder_.filePath(QStringLiteral("usr"));
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/lumidot"));
  // The previous value is kept so it can be restored, because the environment is shared by later
  // tests in the process; isNull tells an unset variable from an empty one.
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toLocal8Bit());
  // The expected place is a subfolder of the XDG_CONFIG_HOME set above, not the bin folder.
  const QString settings = folder_.filePath(QStringLiteral("config/lumidot/signsend.INI"));

  // ForProgram is given the bin folder. The share folder created beside it is what makes the
  // program count as installed in this test.
  form_ = std::make_unique<TForm1>(
      SettingsFile::ForProgram((prefix + "/bin").toStdString(), "signsend.INI"));
  EXPECT_EQ(LogLines(), QStringList("The settings are kept in " + settings +
                                    " (written when the program ends)"));
  // close returns true only when the window accepts being closed.
  EXPECT_TRUE(form_->close());
  EXPECT_TRUE(QFile::exists(settings));
  if (oldConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// With no file in the new folder, the form shows fixed defaults, an empty history and an empty
// log.
TEST_F(FormTest, WithoutASettingsFileTheDefaultsShow) {
  EXPECT_EQ(form_->EditIP->text(), "192.168.0.1");
  EXPECT_EQ(form_->EditPort->text(), "10001");
  EXPECT_EQ(form_->TxtBox->count(), 0);
  EXPECT_TRUE(LogLines().isEmpty());
}

// No.1=2 limits which TEXT keys are read, so only keys 0 and 1 load. After one send, the close
// writes key 2 and No.1=3 and leaves key 3 untouched.
TEST_F(FormTest, SettingsAreReadAtStartAndWrittenAtCloseKeepingHigherKeys) {
  WriteSettings(
      "[PC]\nIPAddress=10.1.2.3\nPort=2000\nNo.1=2\n"
      "[TEXT]\n0=first\n1=second\n2=old third\n3=old fourth\n");
  OpenForm();
  EXPECT_EQ(form_->EditIP->text(), "10.1.2.3");
  EXPECT_EQ(form_->EditPort->text(), "2000");
  EXPECT_EQ(History(), QStringList({"first", "second"}));
  EXPECT_EQ(form_->TxtBox->currentText(), "");  // the box starts empty

  // The new text becomes history entry 2, so key 2 is overwritten.
  Send(QStringLiteral("třetí"));
  ASSERT_TRUE(peer_.WaitForClosed(1));
  // The window is shown first so that the isVisible check afterwards proves the click hid it.
  form_->show();
  form_->Button1Click();
  EXPECT_FALSE(form_->isVisible());

  // A separate SettingsFile reads back what the close wrote.
  SettingsFile file = SettingsFile::AtPath(SettingsPath());
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.GetString("PC", "IPAddress", ""), "127.0.0.1");
  EXPECT_EQ(file.GetString("PC", "Port", ""), std::to_string(peer_.Port()));
  EXPECT_EQ(file.GetInteger("PC", "No.1", 0), 3);
  EXPECT_EQ(file.GetString("TEXT", "2", ""), "třetí");
  EXPECT_EQ(file.GetString("TEXT", "3", ""), "old fourth");  // left in place

  OpenForm();
  EXPECT_EQ(History(), QStringList({"first", "second", "třetí"}));  // and not read
}

// A plain file stands where the settings folder should be, so the write fails. The
// confirmCloseWithoutSaving hook replaces the question dialog, letting the test answer false and
// then true.
TEST_F(FormTest, ASettingsFileThatCannotBeWrittenAsksBeforeClosing) {
  const std::filesystem::path blocker = folder_.filePath(QStringLiteral("plain")).toStdString();
  std::ofstream(blocker) << "a file, not a folder";
  form_ = std::make_unique<TForm1>(SettingsFile::AtPath((blocker / "signsend.INI").string()));
  QString asked;
  bool answer = false;
  form_->confirmCloseWithoutSaving = [&](const QString& message) {
    asked = message;
    return answer;
  };
  form_->show();
  form_->Button1Click();
  // The question names the exact path that could not be written.
  EXPECT_EQ(asked.toStdString(), "Unable to write to " + (blocker / "signsend.INI").string());
  EXPECT_TRUE(form_->isVisible());  // kept open: nothing is lost yet

  answer = true;
  form_->Button1Click();
  EXPECT_FALSE(form_->isVisible());
}

// The log box's menu opens the log in a separate, resizable window that
// follows it; its size is kept in the settings file.
TEST_F(FormTest, TheLogOpensInAWindowThatFollowsItAndKeepsItsSize) {
  form_->show();
  Send(QStringLiteral("first"));
  {
    // MakeLogMenu hands over a menu that this unique_ptr deletes at the end of the block, after
    // its last action has been triggered.
    const std::unique_ptr<QMenu> menu(form_->MakeLogMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* open = menu->actions().last();
    EXPECT_EQ(open->text(), "Open log in a window");
    open->trigger();
  }
  // Opening the log window sets LogView; that window must be resizable while the main form stays
  // fixed.
  LogWindow* window = form_->LogView;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_LT(window->minimumSize().width(), window->maximumSize().width());
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_EQ(window->Text()->toPlainText(), form_->Memo1->toPlainText());
  EXPECT_TRUE(window->Text()->toPlainText().contains("Send : first"));
  Send(QStringLiteral("second"));
  // A later send shows up in the window too, so the window follows the log rather than holding a
  // copy made at opening.
  EXPECT_EQ(window->Text()->toPlainText(), form_->Memo1->toPlainText());
  EXPECT_TRUE(window->Text()->toPlainText().contains("Send : second"));

  window->resize(700, 300);
  // The resize may take effect only after events are processed, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(700, 300); }, 10000));
  ASSERT_TRUE(form_->close());
  std::ifstream file(SettingsPath());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The size must be written under a [Log] section, with these key names in this order.
  EXPECT_NE(text.find("[Log]\nWindowWidth=700\nWindowHeight=300\n"), std::string::npos) << text;
  // A new form reading the same file opens the log window at the stored size.
  OpenForm();
  form_->OpenLogWindow();
  ASSERT_NE(form_->LogView, nullptr);
  EXPECT_EQ(form_->LogView->size(), QSize(700, 300));
}

// A stop signal (SIGTERM here) while a modal dialog is open: the dialog
// ends, the settings are written without a question, the window goes.
TEST_F(FormTest, AStopSignalEndsAnOpenDialogAndWritesTheSettings) {
  StopSignals stopSignals;
  // CloseForStop's result replaces this marker; the test expects nullopt once the stop has closed
  // the window.
  std::optional<QString> problem = QStringLiteral("not stopped");
  QObject::connect(&stopSignals, &StopSignals::stopRequested, form_.get(),
                   [&] { problem = form_->CloseForStop(); });
  form_->show();
  form_->EditPort->setText(QStringLiteral("4321"));
  bool boxOutlived = false;
  QMessageBox box(QMessageBox::Warning, "signsend", "A question",
                  QMessageBox::Yes | QMessageBox::No, form_.get());
  // The first timer raises SIGTERM once box.exec() is running its loop. The 20 s timer fires only
  // if the stop failed to end the dialog, and it marks that case.
  QTimer::singleShot(0, &box, [&] { std::raise(SIGTERM); });
  QTimer::singleShot(20000, &box, [&] {
    boxOutlived = true;
    box.reject();
  });
  // exec returns either because the stop ended the dialog or because the 20 s fallback rejected
  // it.
  box.exec();
  EXPECT_FALSE(boxOutlived);
  EXPECT_EQ(problem, std::nullopt);
  EXPECT_FALSE(form_->isVisible());
  std::ifstream file(SettingsPath());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The port typed before the stop reaches the file, so the settings were written without any
  // question being asked.
  EXPECT_NE(text.find("Port=4321"), std::string::npos) << text;
}

// A settings file with binary bytes is named in the log at start and is
// never overwritten: the close writes the settings beside it.
TEST_F(FormTest, ASettingsFileThatIsNoTextIsNamedAndKeptWhole) {
  // The explicit length of 26 keeps the embedded zero bytes. The Port line before them is still
  // read.
  const std::string binary = std::string("[PC]\nPort=2000\n\0\0\x01\xFF[TEXT]\n", 26);
  std::ofstream(SettingsPath(), std::ios::binary) << binary;
  OpenForm();
  EXPECT_EQ(form_->EditPort->text(), "2000");
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines()[0].startsWith(
      "The settings file " + QString::fromStdString(SettingsPath()) + " is not a text INI file"))
      << LogLines()[0].toStdString();

  form_->show();
  // Closing writes the settings to SettingsPath plus .new, and the original bytes stay as they
  // were.
  form_->Button1Click();
  EXPECT_FALSE(form_->isVisible());
  std::ifstream in(SettingsPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), binary);
  SettingsFile beside = SettingsFile::AtPath(SettingsPath() + ".new");
  ASSERT_TRUE(beside.Load());
  EXPECT_EQ(beside.GetString("PC", "Port", ""), "2000");
}

// Also leaves a picture of the window where SIGNSEND_SCREENSHOT points.
TEST_F(FormTest, TheWindowPaintsAtItsSize) {
  // Two sends fill the log and the history, so the grabbed picture shows widgets with content.
  Send(QStringLiteral("ABC"));
  Send(QStringLiteral("Žluťoučký kůň"));
  form_->TxtBox->setEditText(QStringLiteral("Dobrý den"));
  form_->show();
  const QImage picture = form_->grab().toImage();
  EXPECT_EQ(picture.size(), QSize(497, 357));
  // Something is drawn: the picture is not one flat colour.
  EXPECT_NE(picture.pixel(0, 0), picture.pixel(form_->Button1->geometry().center()));
  // The picture is saved only when the variable is set.
  if (const char* path = std::getenv("SIGNSEND_SCREENSHOT")) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(path)));
  }
}

}  // namespace

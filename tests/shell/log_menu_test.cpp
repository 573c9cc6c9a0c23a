// The log box's context menu in the real program (offscreen): its entries,
// the two switches read from and written to the settings file and what
// they change in the log box, "Save log…", "Clear log" and "Open log in a
// window".
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include "FileText.h"
#include "LogBoxMenu.h"
#include "LogWindow.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "SettingsFile.h"
#include "SignviewProgram.h"
#include "Tsiml.h"
#include "WaitUntil.h"

namespace {

using Lines = std::vector<std::string>;

std::vector<uint8_t> Frame(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

class LogMenuTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override { program.reset(); }

  // Makes and starts the program on a free port after the given settings
  // lines (sections of their own).
  void Start(const std::string& settings = "") {
    port = FreePort();
    ASSERT_NE(port, 0);
    WriteFileText(ini, "[PC]\nRemote=" + std::to_string(port) + "\n" + settings);
    program = std::make_unique<SignviewProgram>(
        std::make_unique<FileSettingsStore>([this] { return SettingsFile::AtPath(ini); }));
    Form().SetUpdatePause(20);
    Menu().SetMessageBox([this](const QString& text) { messages.push_back(text.toStdString()); });
    program->Start();
    ASSERT_TRUE(WaitUntil([&] { return program->Runtime().Intake().Port() == port; }));
  }

  // Presses "Update" and waits for the engine's first tick.
  void StartTheSign() {
    Form().Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return program->Simulator().Engine() != nullptr; }));
    const auto engine = program->Simulator().Engine();
    ASSERT_TRUE(WaitUntil([&] { return engine->TickCount.load() > 0; }));
  }

  TMainForm& Form() { return program->MainForm(); }
  LogBoxMenu& Menu() { return *Form().LogMenu; }

  Lines BoxLines() {
    program->Runtime().Log().Flush();
    Lines lines;
    for (const QString& line : Form().Memo->toPlainText().split('\n'))
      lines.push_back(line.toStdString());
    return lines;
  }

  // Sends packet and waits until the sign has taken and laid it out (a
  // tick after its status line). Returns the box's lines from its dump line
  // on.
  Lines SendAndLog(const std::vector<uint8_t>& packet, const std::string& status) {
    const auto engine = program->Simulator().Engine();
    const auto before = static_cast<std::ptrdiff_t>(BoxLines().size());
    EXPECT_TRUE(SendPacket(port, packet));
    const std::string dump = HexDump(packet);
    const auto fromDump = [&] {
      const Lines lines = BoxLines();
      return Lines(std::find(lines.begin() + before, lines.end(), dump), lines.end());
    };
    uint64_t tick = 0;
    EXPECT_TRUE(WaitUntil([&] {
      const Lines lines = fromDump();
      if (std::find(lines.begin(), lines.end(), status) == lines.end()) return false;
      tick = engine->TickCount.load();
      return true;
    }));
    EXPECT_TRUE(WaitUntil([&] { return engine->TickCount.load() > tick + 1; }));
    return fromDump();
  }

  QTemporaryDir dir;
  std::string ini = dir.filePath("signview.INI").toStdString();
  std::unique_ptr<SignviewProgram> program;
  std::vector<std::string> messages;
  quint16 port = 0;
};

std::vector<std::string> Texts(const QList<QAction*>& actions) {
  std::vector<std::string> texts;
  for (const QAction* action : actions)
    texts.push_back(action->isSeparator() ? "--" : action->text().toStdString());
  return texts;
}

TEST_F(LogMenuTest, ARightClickOnTheLogOpensTheMenu) {
  Start();
  EXPECT_TRUE(Menu().ShowWarnings->isChecked());
  EXPECT_FALSE(Menu().ExplainPackets->isChecked());

  emit Form().Memo->customContextMenuRequested(QPoint(20, 20));
  QMenu* shown = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QMenu* menu : Form().Memo->findChildren<QMenu*>())
      if (menu->isVisible()) shown = menu;
    return shown != nullptr;
  }));
  EXPECT_EQ(Texts(shown->actions()),
            (std::vector<std::string>{"Show warnings", "Explain every packet", "--", "Save log…",
                                      "Clear log", "Open log in a window", "--", "Record packets…",
                                      "Stop recording", "--", "Copy", "Select All"}));
  shown->close();
}

TEST_F(LogMenuTest, TheSwitchesChangeTheLogAndAreKeptInTheSettingsFile) {
  Start();
  StartTheSign();
  const auto cut = Frame("Lumidot signs show this line, and this text runs past the last row");
  const std::string cutWarning =
      "  ! text-cut: \"ow this line, and this text runs past th…\" after row 1 did not fit on 96 "
      "× 10 × 1";
  // By default the warnings follow the packet's lines, the pieces do not.
  EXPECT_EQ(SendAndLog(cut, "Write Data"), (Lines{HexDump(cut), "Write Data", cutWarning}));

  Menu().ShowWarnings->trigger();
  Menu().ExplainPackets->trigger();
  EXPECT_FALSE(Menu().ShowWarnings->isChecked());
  EXPECT_EQ(
      SendAndLog(Frame("Hi"), "Write Data"),
      (Lines{"02H,FFH,48H,69H,03H,", "Write Data", "    [0] 02: start byte",
             "    [1] FF: address 255 (the sign takes any address)",
             "    [2] \"Hi\": font 0, red on dark", "    [4] 03: end byte, drawn as a space"}));
  const Lines quiet = SendAndLog(cut, "Write Data");
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), cutWarning), 0);

  ASSERT_TRUE(Form().close());
  const std::string text = ReadFileText(ini);
  EXPECT_NE(text.find("[Log]\nShowWarnings=0\nExplainPackets=1\n"), std::string::npos) << text;

  // The next start reads them back; switched back to the defaults, the keys
  // the file has stay, with the defaults.
  Start("[Log]\nShowWarnings=0\nExplainPackets=1\n");
  EXPECT_FALSE(Menu().ShowWarnings->isChecked());
  EXPECT_TRUE(Menu().ExplainPackets->isChecked());
  EXPECT_FALSE(program->Runtime().Settings().showWarnings);
  Menu().ShowWarnings->trigger();
  Menu().ExplainPackets->trigger();
  ASSERT_TRUE(Form().close());
  const std::string again = ReadFileText(ini);
  EXPECT_NE(again.find("[Log]\nShowWarnings=1\nExplainPackets=0\n"), std::string::npos) << again;
}

TEST_F(LogMenuTest, AFileWithoutTheKeysGetsOnlyTheSwitchThatWasChanged) {
  Start();
  Menu().ExplainPackets->trigger();
  ASSERT_TRUE(Form().close());
  const std::string text = ReadFileText(ini);
  EXPECT_NE(text.find("[Log]\nExplainPackets=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ShowWarnings"), std::string::npos) << text;
}

TEST_F(LogMenuTest, SaveLogWritesTheWholeBoxAndClearLogEmptiesIt) {
  Start();
  Form().Memo->appendPlainText(
      QString::fromUtf8("first line\n  ! text-cut: \"kůň €\" after row 2"));
  const std::string path = dir.filePath("saved.log").toStdString();

  // Cancelling the dialog writes nothing.
  Menu().SetFileChooser([](auto&&...) { return QString(); });
  Menu().SaveLog->trigger();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

  Menu().SetFileChooser([&](auto&&...) { return QString::fromStdString(path); });
  Menu().SaveLog->trigger();
  EXPECT_EQ(ReadFileText(path), "first line\n  ! text-cut: \"kůň €\" after row 2\n");
  EXPECT_TRUE(messages.empty());

  // A file that cannot be written is named in a message; nothing else changes.
  const std::string nowhere = dir.filePath("no/such/folder/saved.log").toStdString();
  Menu().SetFileChooser([&](auto&&...) { return QString::fromStdString(nowhere); });
  Menu().SaveLog->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(nowhere), std::string::npos) << messages[0];

  Menu().ClearLog->trigger();
  EXPECT_TRUE(Form().Memo->toPlainText().isEmpty());
  Menu().SetFileChooser([&](auto&&...) { return QString::fromStdString(path); });
  Menu().SaveLog->trigger();
  EXPECT_EQ(ReadFileText(path), "");
}

// "Open log in a window": a separate, resizable window that follows the
// box (lines added, the oldest dropped at the box's limit, a clear, an
// edit), its size kept in the settings file; the main window stays fixed.
TEST_F(LogMenuTest, TheLogInAWindowFollowsTheBoxAndKeepsItsSize) {
  Start();
  Form().Memo->appendPlainText("first line");
  Menu().OpenWindow->trigger();
  LogWindow* window = Menu().Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->size(), LogWindow::kDefaultSize);
  EXPECT_LT(window->minimumSize().width(), window->maximumSize().width());
  EXPECT_LT(window->minimumSize().height(), window->maximumSize().height());
  EXPECT_EQ(Form().minimumSize(), Form().maximumSize());
  const auto same = [&] { return window->Text()->toPlainText() == Form().Memo->toPlainText(); };
  EXPECT_TRUE(same());

  // Lines as the log hands them over, several at once.
  program->Runtime().Log().Append("second line");
  program->Runtime().Log().Append(QString::fromUtf8("third: \"kůň €\""));
  program->Runtime().Log().Flush();
  EXPECT_TRUE(window->Text()->toPlainText().endsWith(QString::fromUtf8("third: \"kůň €\"")));
  EXPECT_TRUE(same());
  // The box's line limit drops the oldest lines from both.
  Form().Memo->setMaximumBlockCount(20);
  for (int i = 0; i < 30; ++i) Form().Memo->appendPlainText(QStringLiteral("line %1").arg(i));
  EXPECT_TRUE(window->Text()->toPlainText().startsWith("line 10\n"))
      << window->Text()->toPlainText().left(40).toStdString();
  EXPECT_TRUE(same());
  // An edit typed into the box, a clear and a line after it.
  QTextCursor cursor(Form().Memo->document());
  cursor.setPosition(3);
  cursor.insertText("edited");
  EXPECT_TRUE(same());
  Menu().ClearLog->trigger();
  EXPECT_TRUE(window->Text()->toPlainText().isEmpty());
  Form().Memo->appendPlainText("after the clear");
  EXPECT_EQ(window->Text()->toPlainText(), "after the clear");

  // Opened again: the same window.
  window->close();
  Menu().OpenWindow->trigger();
  EXPECT_EQ(Menu().Window(), window);
  EXPECT_TRUE(window->isVisible());

  // Its size goes into the settings file at the close...
  window->resize(900, 600);
  ASSERT_TRUE(WaitUntil([&] {
    return program->Runtime().Settings().logWindowSize == LogWindowSize{900, 600};
  }));
  ASSERT_TRUE(Form().close());
  const std::string text = ReadFileText(ini);
  EXPECT_NE(text.find("[Log]\nWindowWidth=900\nWindowHeight=600\n"), std::string::npos) << text;

  // ...and the next start opens it at the size the file has, a size out of
  // bounds reading as the default.
  const struct {
    std::string keys;
    QSize size;
  } cases[] = {{"WindowWidth=640\nWindowHeight=300\n", QSize(640, 300)},
               {"WindowWidth=5\nWindowHeight=300\n", LogWindow::kDefaultSize},
               {"WindowWidth=640\n", LogWindow::kDefaultSize}};
  for (const auto& c : cases) {
    program.reset();
    Start("[Log]\n" + c.keys);
    Menu().OpenWindow->trigger();
    ASSERT_NE(Menu().Window(), nullptr);
    EXPECT_EQ(Menu().Window()->size(), c.size) << c.keys;
  }
}

}  // namespace

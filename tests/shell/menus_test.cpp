// The windows' context menus, offscreen: the log box's "Record packets…"
// and "Stop recording" over real loopback packets; the simulation window's
// "Save picture…", "Save last 10 seconds as GIF…" and "Zoom", its zoom
// kept in the settings file in a section of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FileText.h"
#include "GifFrames.h"
#include "LogBoxMenu.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "PacketRecording.h"
#include "PictureRender.h"
#include "SamePicture.h"
#include "SettingsFile.h"
#include "SignviewProgram.h"
#include "Tsiml.h"
#include "WaitUntil.h"

namespace {

// Packet frames a payload with BuildPacket. "ABC" is framed twice: once to send and once to
// compare with what the recording holds.
std::vector<uint8_t> Packet(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

// Each text is taken in menu order, and a separator contributes its empty text. That is why the
// simulation window's list expects "" between the GIF entry and "Zoom".
QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions) texts << action->text();
  return texts;
}

// Every file dialog and message box is replaced, so nothing waits for a person offscreen. chosen
// decides what each save dialog answers, and messages gathers every message box's text in order.
class MenusTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override { program.reset(); }

  QString Path(const char* name) const { return dir.filePath(name); }
  std::string Ini() const { return Path("signview.INI").toStdString(); }

  // Makes the program on the settings file, with the file dialogs and
  // message boxes of the test.
  void Make() {
    // The settings path is copied into the lambda, and the store reads the file only when it asks
    // for it.
    program = std::make_unique<SignviewProgram>(
        std::make_unique<FileSettingsStore>([ini = Ini()] { return SettingsFile::AtPath(ini); }));
    Form().SetMessageBox([this](const QString& text) { messages << text; });
    Form().SetUpdatePause(20);
    // A single chooser is shared by the log menu and the simulation window. It returns chosen at
    // the moment of the trigger, so a test only changes chosen between triggers.
    const SaveFileChooser chooser = [this](const QString&, const QString&, const QString&) {
      return chosen;
    };
    Form().LogMenu->SetFileChooser(chooser);
    Form().LogMenu->SetMessageBox([this](const QString& text) { messages << text; });
    Simulator().SetFileChooser(chooser);
    Simulator().SetMessageBox([this](const QString& text) { messages << text; });
  }
  // The free port is written into [PC] Remote before Make, so the program reads it. The wait
  // matters because FreePort's probe has already let the port go: a packet sent before the intake
  // listens finds nothing there.
  void StartOnFreePort(const std::string& settings = "") {
    port = FreePort();
    ASSERT_NE(port, 0);
    WriteFileText(Ini(), "[PC]\nRemote=" + std::to_string(port) + "\n" + settings);
    Make();
    program->Start();
    ASSERT_TRUE(WaitUntil([&] { return program->Runtime().Intake().Port() == port; }));
  }
  // Waiting for a tick count above zero means the engine has run once before any packet or picture
  // check.
  void UpdateAndWaitForTheSign() {
    Form().Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return Simulator().isVisible() && Simulator().Engine(); }));
    auto engine = Simulator().Engine();
    ASSERT_TRUE(WaitUntil([&] { return engine->TickCount.load() > 0; }));
  }
  // Log lines reach the box only after Flush. The line must match a whole line of the box, not
  // part of one.
  bool Logged(const QString& line) {
    program->Runtime().Log().Flush();
    return Form().Memo->toPlainText().split('\n').contains(line);
  }

  TMainForm& Form() { return program->MainForm(); }
  TSimulator& Simulator() { return program->Simulator(); }

  QTemporaryDir dir;
  std::unique_ptr<SignviewProgram> program;
  QString chosen;  // what the file dialogs answer ("": cancelled)
  QStringList messages;
  quint16 port = 0;
};

TEST_F(MenusTest, TheLogBoxRecordsPacketsIntoTheChosenFileUntilStopped) {
  StartOnFreePort();
  LogBoxMenu& menu = *Form().LogMenu;
  // MakeMenu hands back a menu that this pointer deletes at the end of the test; it is never
  // shown.
  const std::unique_ptr<QMenu> shown(menu.MakeMenu());
  const QStringList entries = Texts(shown->actions());
  // The recorder's two entries together, before the box's own.
  const qsizetype record = entries.indexOf("Record packets…");
  ASSERT_GE(record, 0) << entries.join('|').toStdString();
  EXPECT_EQ(entries.value(record + 1), "Stop recording");
  EXPECT_GT(entries.indexOf("Copy"), record + 1) << entries.join('|').toStdString();
  EXPECT_TRUE(menu.RecordAction->isEnabled());
  EXPECT_FALSE(menu.StopAction->isEnabled());

  // An empty answer stands for a cancelled dialog, so no recording starts and both actions keep
  // their states.
  chosen = "";  // cancelled: nothing happens
  menu.RecordAction->trigger();
  EXPECT_EQ(program->Runtime().RecordingPath(), std::nullopt);

  chosen = Path("packets.jsonl");
  menu.RecordAction->trigger();
  EXPECT_EQ(program->Runtime().RecordingPath(), chosen.toStdString());
  EXPECT_TRUE(Logged("Recording packets to " + chosen));
  EXPECT_FALSE(menu.RecordAction->isEnabled());
  EXPECT_TRUE(menu.StopAction->isEnabled());

  ASSERT_TRUE(SendPacket(port, Packet("ABC")));
  // The packet reaches the file on the intake's own schedule, so the file is parsed again until it
  // holds one packet.
  ASSERT_TRUE(WaitUntil(
      [&] { return ParseRecording(ReadFileText(chosen.toStdString())).packets.size() == 1; }));
  EXPECT_EQ(ParseRecording(ReadFileText(chosen.toStdString())).packets[0].bytes, Packet("ABC"));

  menu.StopAction->trigger();
  EXPECT_EQ(program->Runtime().RecordingPath(), std::nullopt);
  EXPECT_TRUE(Logged("Recording stopped: 1 packet in " + chosen));
  EXPECT_TRUE(menu.RecordAction->isEnabled());
  EXPECT_FALSE(menu.StopAction->isEnabled());

  // A file that cannot be written: a message and a log line, no recording.
  chosen = Path("no/such/folder.jsonl");
  // The folder does not exist, so the writer cannot be made. messages is still empty here, which
  // is why its size can be checked as exactly one.
  menu.RecordAction->trigger();
  EXPECT_EQ(program->Runtime().RecordingPath(), std::nullopt);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("Packets cannot be recorded: " + chosen))
      << messages[0].toStdString();
  EXPECT_TRUE(Logged(messages[0]));
}

TEST_F(MenusTest, ARecordingStartedBeforeTheWindowsShowsInTheMenu) {
  WriteFileText(Ini(), "");
  Make();
  std::string error;
  // A writer is handed to Record before Start and before any window shows. The menu already has
  // Record disabled and Stop enabled.
  program->Runtime().Record(RecordingWriter::Create(Path("given.jsonl").toStdString(), &error));
  EXPECT_FALSE(Form().LogMenu->RecordAction->isEnabled());
  EXPECT_TRUE(Form().LogMenu->StopAction->isEnabled());
}

TEST_F(MenusTest, TheSimulationWindowSavesWhatItShowsAtItsZoom) {
  StartOnFreePort();
  // Nothing shown yet: nothing to save.
  chosen = Path("early.png");
  // Before any tick there is no picture, so the save writes nothing and only gives the message.
  Simulator().SavePictureAction->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "The sign has shown nothing yet.");
  messages.clear();

  EXPECT_EQ(Texts(Simulator().actions()),
            QStringList({"Save picture…", "Save last 10 seconds as GIF…", "", "Zoom"}));
  EXPECT_EQ(Texts(Simulator().ZoomMenu->actions()), QStringList({"1×", "2×", "3×"}));
  EXPECT_TRUE(Simulator().ZoomActions[0]->isChecked());
  EXPECT_EQ(Simulator().Zoom(), 1);

  UpdateAndWaitForTheSign();
  ASSERT_TRUE(SendPacket(port, Packet("Hello")));
  // The shown text keeps the packet's end byte, 03, after "Hello".
  ASSERT_TRUE(WaitUntil([&] {
    const auto s = program->Runtime().State().Latest();
    return s && std::string(reinterpret_cast<const char*>(s->text)) == "Hello\x03";
  }));
  // The window's picture of that tick, from the sign's LEDs.
  const ClientPicture hello = RenderPicture(*program->Runtime().State().Latest(), true);
  // The window repaints after the state changes, so the test polls until its picture equals the
  // rendering of that state.
  ASSERT_TRUE(WaitUntil([&] { return SamePicture(hello, Simulator().Picture()); }));

  chosen = Path("one.png");
  Simulator().SavePictureAction->trigger();
  EXPECT_TRUE(SamePicture(hello, QImage(chosen)));

  // The second zoom action is 2×. It goes straight into the runtime's settings, and the window
  // takes twice the picture's width and height.
  Simulator().ZoomActions[1]->trigger();
  EXPECT_EQ(Simulator().Zoom(), 2);
  EXPECT_EQ(program->Runtime().Settings().zoom, 2);
  EXPECT_EQ(Simulator().size(), QSize(hello.width, hello.height) * 2);
  chosen = Path("two.png");
  Simulator().SavePictureAction->trigger();
  EXPECT_TRUE(SamePicture(ScalePicture(hello, 2), QImage(chosen)));

  // The last ten seconds: the start-up text, then "Hello" until now.
  chosen = Path("last.gif");
  Simulator().SaveGifAction->trigger();
  const std::string bytes = ReadFileText(chosen.toStdString());
  // The GIF is decoded back. Its width is twice the picture's width, and its last frame must equal
  // the 2× picture now shown. The frame delays must add up to at most the ten seconds the entry
  // names.
  const auto movie = DecodeGif({bytes.begin(), bytes.end()});
  ASSERT_TRUE(movie) << bytes.size();
  ASSERT_FALSE(movie->frames.empty());
  EXPECT_EQ(movie->width, 2 * hello.width);
  EXPECT_EQ(movie->frames.back().picture.pixels, ScalePicture(hello, 2).pixels);
  int total = 0;
  for (const GifFrame& frame : movie->frames) {
    EXPECT_GE(frame.delayMs, 20);  // browsers show shorter frames for 100 ms
    total += frame.delayMs;
  }
  EXPECT_GT(total, 0);
  EXPECT_LE(total, 10000);

  // messages was cleared after the first refusal, so this failed write must give the only message.
  chosen = Path("no/such/folder.png");
  Simulator().SavePictureAction->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(chosen + " cannot be written")) << messages[0].toStdString();
  EXPECT_TRUE(messages.size() == 1);
}

TEST_F(MenusTest, TheZoomIsKeptInASectionOlderFilesLack) {
  // An older file: no section View; a key of another program's version.
  port = FreePort();
  // The port is only written to the file; the program is made but not started, so nothing listens
  // on it.
  WriteFileText(Ini(), "[PC]\nRemote=" + std::to_string(port) + "\n[Later]\nKey=kept\n");
  Make();
  EXPECT_EQ(Simulator().Zoom(), 1);
  EXPECT_EQ(Simulator().size(), TSimulator::kDesignClientSize);
  // The third zoom action is 3×, which makes the window three times the design client size. At the
  // close the zoom goes into a new [View] section, and the unknown [Later] key stays.
  Simulator().ZoomActions[2]->trigger();
  EXPECT_EQ(Simulator().size(), TSimulator::kDesignClientSize * 3);
  ASSERT_TRUE(Form().close());
  const std::string text = ReadFileText(Ini());
  EXPECT_NE(text.find("[View]\nZoom=3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Later]\nKey=kept\n"), std::string::npos) << text;

  // The second program reads the file written by the close, so it opens at 3× with the third
  // action checked.
  program.reset();
  Make();
  EXPECT_EQ(Simulator().Zoom(), 3);
  EXPECT_TRUE(Simulator().ZoomActions[2]->isChecked());
  EXPECT_EQ(Simulator().size(), TSimulator::kDesignClientSize * 3);

  // A zoom the window does not offer reads as 1.
  program.reset();
  // This file holds only [View], and 7 is not among the offered zooms, so the zoom falls back to 1
  // with the first action checked.
  WriteFileText(Ini(), "[View]\nZoom=7\n");
  Make();
  EXPECT_EQ(Simulator().Zoom(), 1);
  EXPECT_TRUE(Simulator().ZoomActions[0]->isChecked());
}

}  // namespace

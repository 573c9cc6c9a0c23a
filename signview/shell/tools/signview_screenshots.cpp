// Takes the documentation's pictures of signview: starts the program as a
// user would (on a settings file of its own), presses "Update", waits for a
// packet from outside, then saves both windows as PNG files, and the
// simulation window with its context menu open.
//
//   signview_screenshots OUTDIR [PORT]
//   printf '\x02\xffHello\x03' | nc -q1 127.0.0.1 PORT   (once it says ready)
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "SettingsFile.h"
#include "SignviewProgram.h"

namespace {
// Runs the event loop until done() holds or ms passed.
template <typename Done>
bool Wait(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return done();
}

// The window's picture with its context menu open over it, as a right
// click near its top left corner shows it.
QImage MenuPicture(const QPixmap& window, const QList<QAction*>& actions) {
  QMenu menu;
  menu.addActions(actions);
  menu.popup(QPoint(0, 0));
  Wait([] { return false; }, 300);
  const QPixmap open = menu.grab();
  menu.close();
  const QPoint at(60, 40);
  QImage picture(std::max(window.width(), at.x() + open.width()),
                 std::max(window.height(), at.y() + open.height()), QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, window);
  painter.drawPixmap(at, open);
  return picture;
}
}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: signview_screenshots OUTDIR [PORT]\n");
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  const int port = argc > 2 ? std::atoi(argv[2]) : 10001;
  QTemporaryDir settingsDir;
  const std::string ini = settingsDir.filePath("signview.INI").toStdString();
  std::FILE* f = std::fopen(ini.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "[PC]\nRemote=%d\n", port);
  std::fclose(f);

  SignviewProgram program(
      std::make_unique<FileSettingsStore>([ini] { return SettingsFile::AtPath(ini); }));
  program.Start();
  if (program.Runtime().Intake().Port() != port) {
    std::fprintf(stderr, "port %d cannot be opened\n", port);
    return 1;
  }
  program.MainForm().Button1->click();
  if (!Wait([&] { return program.Runtime().Platform().LatestSnapshot().tick > 2; }, 10000)) {
    std::fprintf(stderr, "the sign did not start\n");
    return 1;
  }
  std::printf("ready on port %d\n", port);
  std::fflush(stdout);
  if (!Wait([&] { return program.MainForm().StatusPanel0->text().startsWith("Data Pockets"); },
            60000)) {
    std::fprintf(stderr, "no packet arrived\n");
    return 1;
  }
  Wait([] { return false; }, 800);  // a few ticks: the packet is on the sign

  const QPixmap simulation = program.Simulator().grab();
  const bool saved = program.MainForm().grab().save(QDir(outDir).filePath("signview-main.png")) &&
                     simulation.save(QDir(outDir).filePath("signview-simulation.png")) &&
                     MenuPicture(simulation, program.Simulator().actions())
                         .save(QDir(outDir).filePath("signview-menu.png"));
  program.MainForm().close();
  return saved ? 0 : 1;
}

// lumidot_icons OUTDIR: the programs' menu icons, drawn by the logo's own
// painting code (LogoWidget, as the main window shows it): PNG pictures of
// 48 and 128 pixels and a scalable SVG, laid out as the hicolor icon theme
// wants them:
//
//   OUTDIR/48x48/apps/lumidot.png
//   OUTDIR/128x128/apps/lumidot.png
//   OUTDIR/scalable/apps/lumidot.svg
//
// Needs a Qt platform; the build runs it with QT_QPA_PLATFORM=offscreen.
// Exit code 0, or 1 with a message when a file cannot be written.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "LogoWidget.h"

namespace {

// The widget paints only itself: no window background, so the corners
// outside the rounded panel stay transparent.
void PaintLogo(LogoWidget& logo, QPaintDevice& device) {
  QPainter painter(&device);
  logo.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
}

bool WritePng(LogoWidget& logo, int size, const QString& path) {
  logo.resize(size, size);
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  PaintLogo(logo, image);
  return image.save(path, "PNG");
}

// The SVG records the painter's calls (rounded rectangle, circles) at the
// size given, which only sets the proportions: a viewer scales it.
bool WriteSvg(LogoWidget& logo, int size, const QString& path) {
  logo.resize(size, size);
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(size, size));
  svg.setViewBox(QRect(0, 0, size, size));
  svg.setTitle("Lumidot");
  svg.setDescription("The Lumidot tools' logo: the letter L on a panel of LEDs");
  PaintLogo(logo, svg);
  return QFile::exists(path);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumidot_icons OUTDIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  LogoWidget logo;
  bool ok = true;
  for (int size : {48, 128}) {
    const QString folder = QString("%1x%1/apps").arg(size);
    ok = ok && out.mkpath(folder) && WritePng(logo, size, out.filePath(folder + "/lumidot.png"));
  }
  ok = ok && out.mkpath("scalable/apps") &&
       WriteSvg(logo, 128, out.filePath("scalable/apps/lumidot.svg"));
  if (!ok) {
    std::fprintf(stderr, "lumidot_icons: cannot write the icons in %s\n", argv[1]);
    return 1;
  }
  return 0;
}

/*
 * Finds a Chromium program on PATH and runs it headless against one URL, each run with its own
 * throwaway profile directory. A run hands back standard output on success or standard error on
 * failure. RunChromiumTwice wraps RunChromium with a single retry.
 */
#include "HeadlessChromium.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// The names are tried in order, so "chromium" wins when both are on PATH.
QString Chromium() {
  for (const char* name : {"chromium", "chromium-browser"})
    if (QString path = QStandardPaths::findExecutable(name); !path.isEmpty()) return path;
  return {};
}

bool RunChromium(const QStringList& what, const QString& url, QByteArray& output, int budgetMs) {
  QTemporaryDir profile;
  QStringList arguments{"--headless",
                        "--no-sandbox",  // needed as root; the page is our own
                        "--disable-gpu",
                        "--disable-quic",
                        "--no-first-run",
                        "--disable-background-networking",
                        "--disable-component-update",
                        "--disable-sync",
                        "--no-proxy-server",
                        "--user-data-dir=" + profile.path(),
                        "--window-size=1000,400",
                        "--virtual-time-budget=" + QString::number(budgetMs)};
  arguments << what << url;
  QProcess chromium;
  chromium.start(Chromium(), arguments);
  // A hung run is killed and then reaped before returning, so no Chromium process outlives the
  // call.
  if (!chromium.waitForFinished(90000)) {
    chromium.kill();
    chromium.waitForFinished();
    output = "no end within 90 s";
    return false;
  }
  const bool ok = chromium.exitStatus() == QProcess::NormalExit && chromium.exitCode() == 0;
  output = ok ? chromium.readAllStandardOutput() : chromium.readAllStandardError();
  return ok;
}

bool RunChromiumTwice(const QStringList& what, const QString& url, QByteArray& output,
                      int budgetMs) {
  // The || short-circuits: the second run happens only when the first fails, and its output
  // replaces the first run's.
  return RunChromium(what, url, output, budgetMs) || RunChromium(what, url, output, budgetMs);
}

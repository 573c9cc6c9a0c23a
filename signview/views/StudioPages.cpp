/*
 * Serves the sign studio's fixed set of files over HTTP: a name under /studio/ is matched against
 * kFiles, then read from the first of StudioFolders() that opens it, so a folder beside the
 * program comes before the installed copies.
 */
#include "StudioPages.h"

#include <QFile>
#include <QFileInfo>

#include "HttpServer.h"
#include "ProgramFolders.h"

namespace {

// The page's files and their types: nothing else is served from the
// folder, so no path can reach outside it.
struct StudioFile {
  const char* name;
  const char* type;
};
constexpr StudioFile kFiles[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"studio.js", "text/javascript; charset=utf-8"},
    {"studio.css", "text/css; charset=utf-8"},
    {"studio-engine.js", "text/javascript; charset=utf-8"},
};

HttpResponse StudioFileResponse(const QString& name) {
  for (const StudioFile& file : kFiles) {
    // A name outside the table, including any with a slash or "..", never reaches the file system.
    if (name != QLatin1String(file.name)) continue;
    for (const QString& folder : StudioFolders()) {
      QFile f(folder + "/" + name);
      if (!f.open(QIODevice::ReadOnly)) continue;
      HttpResponse response;
      response.type = file.type;
      response.body = f.readAll();
      return response;
    }
    // The name is one of the page's files, but no folder holds it.
    return HttpResponse::Text(404, "the sign studio is not built here (it needs emscripten)");
  }
  return HttpResponse::Text(404, "no such file of the sign studio");
}

}  // namespace

std::vector<QString> StudioFolders() {
  const QString exeDir = QString::fromStdString(ExecutableDirectory());
  return {exeDir + "/studio", exeDir + "/../share/doc/lumidot-tools/studio",
          QStringLiteral(LUMIDOT_STUDIO_INSTALL_DIR)};
}

void AddStudioRoutes(HttpServer& server) {
  server.Get("/studio", [](const HttpRequest&) {
    // A 301 with a Location header sends /studio to /studio/, where the empty name serves
    // index.html.
    HttpResponse response = HttpResponse::Text(301, "/studio/");
    response.headers.emplace_back("Location", "/studio/");
    return response;
  });
  server.Get("/studio/*", [](const HttpRequest& request) {
    QString name = request.path.mid(QStringLiteral("/studio/").size());
    if (name.isEmpty()) name = QStringLiteral("index.html");
    return StudioFileResponse(name);
  });
}

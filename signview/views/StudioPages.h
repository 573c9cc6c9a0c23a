#pragma once
// The sign studio's page (/studio/) on an HTTP view: its files as the build
// or the package put them, beside the program (bin/studio) or in the
// installed documentation. A view without the page built answers 404 with
// the reason.
#include <QString>
#include <vector>

class HttpServer;

// Folders searched, in order, for the page's files.
std::vector<QString> StudioFolders();

// Adds /studio (sent on to /studio/) and /studio/* to server.
void AddStudioRoutes(HttpServer& server);

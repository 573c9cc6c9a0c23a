#pragma once
// The HTTP view's server opened as --http and --http-bind ask, for the
// window-less fronts (one sign, a wall).
#include <QString>

#include "HttpServer.h"
#include "SignRuntime.h"

// Listens server on bind:port (port 0: any free port) and puts the address
// of its page "/" in *page ("http://127.0.0.1:8080/", an IPv6 address in
// brackets). Returns what went wrong for the start: bind is no IP address
// (exit code 2, as the command line refuses it), or the system refused
// (exit code 1, with its reason).
std::optional<SignRuntime::StartError> ListenAsAsked(HttpServer& server, const QString& bind,
                                                     int port, QString* page);

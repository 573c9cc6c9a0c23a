#pragma once
// Headless Chromium for the browser tests: a run against one URL with a
// profile of its own, its output (a screenshot's message, --dump-dom's
// page) handed back.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The Chromium program on PATH, or empty when there is none.
QString Chromium();

// One Chromium run against url with what added to its arguments; output is
// what it printed on standard output. The page's timers run on virtual
// time for at most budgetMs. Returns false when it crashed, hung (90 s) or
// failed (its standard error in output then).
bool RunChromium(const QStringList& what, const QString& url, QByteArray& output,
                 int budgetMs = 3000);

// RunChromium, once more when the first start fails (a fresh profile
// sometimes does).
bool RunChromiumTwice(const QStringList& what, const QString& url, QByteArray& output,
                      int budgetMs = 3000);

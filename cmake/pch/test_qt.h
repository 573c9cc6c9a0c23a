// The Qt tests' headers: test_plain.h, qt_widgets.h, Qt Test and processes.
#pragma once
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "qt_widgets.h"
#include "test_plain.h"

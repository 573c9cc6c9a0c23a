// Tests that need Qt run GoogleTest inside a Qt application on the
// offscreen platform (also when run by hand, without a display), so
// windows, timers, sockets and HTTP requests have an event loop to wait on.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Closing a test's last window does not end anything.
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}

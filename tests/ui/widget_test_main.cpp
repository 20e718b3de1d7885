// The window tests' entry point: one QApplication for the whole run, made
// and destroyed inside main, so Qt tears down before the program's statics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Headless always, also when CTest lists the tests outside their environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // What the window remembers between runs goes to a folder of this run, never the user's.
  QTemporaryDir state;
  setenv("XDG_STATE_HOME", state.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}

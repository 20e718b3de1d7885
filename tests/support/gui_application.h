#pragma once
// Text needs a QGuiApplication; the tests run on Qt's offscreen platform
// (tests/CMakeLists.txt sets QT_QPA_PLATFORM for every test).
#include <QGuiApplication>

namespace stillreel::test_support {

inline void EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "stillreel_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

}  // namespace stillreel::test_support

#pragma once
// Shared by the window tests: the QApplication of widget_test_main.cpp on
// Qt's offscreen platform (tests/CMakeLists.txt sets QT_QPA_PLATFORM), a
// message service that records instead of showing, and a fresh job record
// for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <ostream>
#include <string>
#include <vector>

#include "common/job_settings.h"
#include "common/messages.h"
#include "support/message_recorder.h"

// Readable failures: GoogleTest prints QStrings (and lists of them) as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace stillreel::test_support {

inline void EnsureWidgetApplication() { ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr); }

// A window session's state for each test: a display (not headless), an empty
// job record, and messages recorded.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    CurrentJob() = JobSettings{};
    SetHeadless(false);
  }
  void TearDown() override {
    SetHeadless(true);
    CurrentJob() = JobSettings{};
  }

  test_support::MessageRecorder messages;
};

}  // namespace stillreel::test_support

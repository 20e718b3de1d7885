/*
 * Gives each test a window whose services call back into the fixture, so the test drives the
 * window and then reads what it asked for. MakeWindow wires those services to the fixture's
 * members; jobs, preparations and launches are appended to lists in call order. Hooks and the
 * outcome are read at call time, so a test may set them before or after making the window.
 */
#pragma once
// A frmStillreel with recording stand-ins for the grab job, input preparation
// and the program starter.
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "ui/frm_stillreel.h"
#include "surface/drawing_surface.h"
#include "ui/surface_box.h"
#include "widget_test_support.h"

namespace stillreel::test_support {

struct JobCall {
  std::string openPath, outputPath;
  bool selectEnabled, exitEnabled;
  GrabRequest request;
};

// A video handed over with no options of its own.
inline HandOff VideoRequest(std::string inputPath, std::string outputPath = {}) {
  HandOff request;
  request.inputPath = std::move(inputPath);
  request.outputPath = std::move(outputPath);
  return request;
}

class FrmStillreelTest : public WindowTest {
 protected:
  // The window goes first, while the lists and hooks its services use still exist and before the
  // base class resets the job record.
  void TearDown() override {
    window.reset();
    WindowTest::TearDown();
  }

  frmStillreel& MakeWindow() {
    WindowServices services;
    services.grabJob = [this](const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                              DrawingSurface& strip) {
      // Recorded before the hook runs, so inside duringJob jobs.size() already counts this job: 1
      // during the first.
      jobs.push_back({request.openPath, request.outputPath, Button("Command1")->isEnabled(),
                      Button("Command2")->isEnabled(), request});
      if (duringJob) duringJob(canvas, preview, strip);
      // Read after duringJob, which can therefore choose the result of the very job it runs in.
      return outcome;
    };
    services.prepareInput = [this](const std::string& inputPath) {
      prepared.push_back(inputPath);
      return prepare ? prepare(inputPath) : WindowPreparation(inputPath);
    };
    services.startProgram = [this](const ProgramLaunch& launch) { launches.push_back(launch); };
    services.folderWritable = [this](const std::string& path) {
      return folderWritable ? folderWritable(path) : true;
    };
    // window is set only once the constructor returns; the button lookups in grabJob need it, so
    // no job may run before then.
    window = std::make_unique<frmStillreel>(std::move(services));
    return *window;
  }

  QPushButton* Button(const char* name) const { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
  QLabel* Caption() const { return window->findChild<QLabel*>(QStringLiteral("Label1")); }
  SurfaceBox* Box(const char* name) const { return window->findChild<SurfaceBox*>(QString::fromLatin1(name)); }

  std::unique_ptr<frmStillreel> window;
  std::vector<JobCall> jobs;
  JobOutcome outcome = JobOutcome::Saved;
  std::function<void(DrawingSurface& canvas, DrawingSurface& preview, DrawingSurface& strip)> duringJob;
  std::vector<std::string> prepared;
  std::function<WindowPreparation(const std::string&)> prepare;  // empty: the input itself
  std::vector<ProgramLaunch> launches;
  std::function<bool(const std::string&)> folderWritable;  // empty: every folder can be written
};

}  // namespace stillreel::test_support

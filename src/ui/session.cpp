#include "ui/session.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QString>

#include <cstdlib>
#include <optional>

#include "common/cancellation.h"
#include "common/messages.h"
#include "version.h"

namespace stillreel {
namespace {

// A modal box with one OK button and one icon, as every message of the program.
// One stop signal ends the program under any box, as a logout sends only one:
// also under a box of start-up, before the window listens for the signals.
class BoxMessageService final : public MessageService {
 public:
  void Show(const std::string& text, const std::string& title, MessageIcon icon) override {
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    std::optional<QSocketNotifier> stopSignals;
    if (StopSignalDescriptor() >= 0) {
      stopSignals.emplace(StopSignalDescriptor(), QSocketNotifier::Read);
      QObject::connect(&*stopSignals, &QSocketNotifier::activated, [] {
        ReadStopSignals();
        if (CancelCauseNow() == CancelCause::Signal) EndForStopSignal();
      });
    }
    box.exec();
  }

 private:
  static QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
      case MessageIcon::Information: return QMessageBox::Information;
      case MessageIcon::Warning: return QMessageBox::Warning;
      case MessageIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
  }
};

void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

struct WindowSession::Services {
  BoxMessageService boxes;
  StderrMessageService lines;
};

void ChooseQtPlatform() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
}

bool RunningOffscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

WindowSession::WindowSession() : services_(std::make_unique<Services>()) {
  QGuiApplication::setApplicationName(QString::fromLatin1(kProductName));
  const bool headless = RunningOffscreen();
  SetHeadless(headless);
  if (headless) {
    qInstallMessageHandler(DropQtMessage);
    SetMessageService(&services_->lines);
  } else {
    SetMessageService(&services_->boxes);
  }
}

WindowSession::~WindowSession() { SetMessageService(nullptr); }

}  // namespace stillreel

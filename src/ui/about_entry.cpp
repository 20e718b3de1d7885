#include "ui/about_entry.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "common/messages.h"
#include "version.h"

namespace stillreel {

std::string AboutText() {
  static constexpr const char* kLineEnd = "\r\n";
  return ProductLine() + kLineEnd + kCopyrightNotice + kLineEnd + kLicenseLine + kLineEnd + kLineEnd +
         "Home page:" + kLineEnd + kHomePageAddress;
}

void ShowAboutBox() { ShowMessage(AboutText(), kAboutTitle, MessageIcon::Information); }

void AddAboutToSystemMenu(QWidget& window) {
  QAction* about = window.addAction(QString::fromLatin1(kAboutEntryText), QKeySequence(Qt::Key_F1));
  about->setObjectName(QStringLiteral("AboutEntry"));
  about->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(about, &QAction::triggered, &window, [] { ShowAboutBox(); });
  // Child controls pass a right-click on to the window, so this menu opens anywhere on it.
  window.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace stillreel

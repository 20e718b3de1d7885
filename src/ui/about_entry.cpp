#include "ui/about_entry.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "common/message_catalogue.h"
#include "common/messages.h"
#include "version.h"

namespace stillreel {

std::string AboutText() {
  return FillText(MessageId::AboutBox, "", "", {ProductLine(), kCopyrightNotice, kLicenseLine, kHomePageAddress});
}

// Not a failure, so not an error value: the one box the program shows of its own accord.
void ShowAboutBox() {
  const CatalogueEntry& about = CatalogueEntryOf(MessageId::AboutBox);
  ShowMessage(AboutText(), about.title, about.icon);
}

void AddAboutToSystemMenu(QWidget& window) {
  QAction* about = window.addAction(QString::fromUtf8(CatalogueText(MessageId::AboutEntry)), QKeySequence(Qt::Key_F1));
  about->setObjectName(QStringLiteral("AboutEntry"));
  about->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(about, &QAction::triggered, &window, [] { ShowAboutBox(); });
  // Child controls pass a right-click on to the window, so this menu opens anywhere on it.
  window.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace stillreel

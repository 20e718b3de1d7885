#pragma once
// The About entry of the main window. A Linux window manager's own window
// menu cannot be changed by the program, so the entry lives in the window's
// context menu (a right-click anywhere on it) and on F1.
#include <string>

class QWidget;

namespace stillreel {

// Six lines joined by CR LF: the product line, the copyright notice, the
// rights-reserved line, an empty line, "Home page:" and the address.
std::string AboutText();

// The modal About box: information icon, title "About" (MessageId::AboutBox).
void ShowAboutBox();

// Offers "&About" in the window's context menu and on F1, for the life of the window.
void AddAboutToSystemMenu(QWidget& window);

}  // namespace stillreel

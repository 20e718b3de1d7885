#pragma once
// Bringing the window forward for a later copy of the program. A plain
// activation request is refused by window managers that prevent focus
// stealing (the window's last user action is old), so the request carries
// the later copy's launch: on X11 the time of its startup notification ID
// (DESKTOP_STARTUP_ID, "..._TIME<server time>"), which also closes that
// notification; on Wayland its activation token (XDG_ACTIVATION_TOKEN).
#include <cstdint>
#include <string>

class QWidget;

namespace stillreel {

// The X server time at the end of a startup notification ID, after its last
// "_TIME"; 0 when there is none.
uint32_t StartupIdTime(const std::string& startupId);

// The text of the startup notification message that ends the launch of startupId.
std::string StartupRemoveMessage(const std::string& startupId);

// Shows the window again if it was minimised, raises it and asks for the
// focus with the later copy's startup ID or activation token ("" when it had none).
void RaiseAndActivate(QWidget& window, const std::string& startupId, const std::string& activationToken);

}  // namespace stillreel

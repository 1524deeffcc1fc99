// The desktop's requests that any connection may make, for the programs' own desktop
// (SimDesktop) and the control interface (`simhost ui windows`, `simhost ui tray`,
// `simhost power resume`). Window handles here are the desktop's (desktop_wire.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "simclient/connection.h"
#include "simhost/desktop/desktop_wire.h"

namespace simclient {

// Every top-level window, topmost first; nothing when the link broke.
std::optional<std::vector<desktopwire::WindowEntry>> ListDesktopWindows(Connection& connection);
// Every notification-area icon in the order they were added; nothing when the link broke.
std::optional<std::vector<desktopwire::IconEntry>> ListNotificationIcons(Connection& connection);
// A person's click on an icon: `mouseMessage` (WM_LBUTTONDOWN, WM_RBUTTONUP, ...) reaches the
// owner in the icon's callback message. A Win32 error; 0 when delivered.
DWORD ClickNotificationIcon(Connection& connection, std::uint64_t owner, std::uint32_t id,
                            UINT mouseMessage);
// WM_POWERBROADCAST(PBT_APMRESUMESUSPEND) to every top-level window; returns once all have
// run it (or gone), with how many ran it, answering what is sent to the calling thread
// meanwhile (its own windows get the broadcast too). Nothing when the link broke.
std::optional<std::uint32_t> PowerResume(Connection& connection);

}  // namespace simclient

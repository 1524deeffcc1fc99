// The program's side of its icon's menu in a real panel (com.canonical.dbusmenu, dbus_menu.h):
// which menu a right click on the icon shows, and when it changed. Without a session bus these
// are kept and never read.
#pragma once

#include <functional>

#include "win32/window_types.h"

namespace sni {

// The menu a right click on the icon opens now (the program may choose between copies each
// time); called on the bus's thread, so it reads only what may be read from any thread. A
// command chosen in the panel reaches the icon's owner as WM_COMMAND, as TrackPopupMenu's choice.
using NotifyIconMenu = std::function<HMENU()>;
// Process-wide, as the icon's bridge is; null takes it away (the program's menus are going).
void SetNotifyIconMenu(NotifyIconMenu menu);
// What the menu offers has changed: panels are told (LayoutUpdated) without asking.
void NotifyIconMenuChanged();

}  // namespace sni

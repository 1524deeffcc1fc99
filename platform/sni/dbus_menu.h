// The icon's popup menu for panels that draw an item's menu themselves: com.canonical.dbusmenu
// at /MenuBar on the item's connection. The program says which menu a right click on its icon
// shows (`SetNotifyIconMenu`, notify_icon_menu.h); the panel reads it when it is about to show
// it, and a click on a command reaches the icon's owner as WM_COMMAND, as TrackPopupMenu's
// choice would.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sni/notify_icon_menu.h"
#include "win32/resource_menu.h"
#include "win32/types.h"

namespace sni {

// One item as a panel sees it. Commands keep their command id as their item id; separators and
// popups, which have none, are numbered from kFirstPlainId in the order they are met.
struct MenuNode {
    static constexpr int kFirstPlainId = 0x10000;
    int id = 0;  // 0: the root
    UINT command = 0;
    std::string label;  // with '_' before the mnemonic letter, as dbusmenu marks it
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::vector<MenuNode> children;
    bool operator==(const MenuNode&) const = default;
};

// The menu's items below a root; an empty root for a handle that names no menu.
MenuNode ReadMenuTree(HMENU menu);
// "&Launch Ravlan" as "_Launch Ravlan": '&' marks the mnemonic, "&&" is an '&', '_' is doubled.
std::string LabelForPanel(const std::string& text);

class DbusMenu {
  public:
    // Serves the interface on `connection` (whose thread then runs every call); a clicked
    // command goes to `choose`. Negative errno when the object cannot be added.
    int Attach(sd_bus* connection, std::function<void(UINT command)> choose);
    void Detach();
    // On the bus's thread: when the program said its menu changed, reads it again and tells
    // the panels if it did.
    void Poll();

    static constexpr const char* kPath = "/MenuBar";

    // For the vtable's handlers (the bus's thread only).
    const MenuNode& Layout() const { return layout; }
    std::uint32_t Revision() const { return revision; }
    // Reads the menu again; a change takes a new revision and is signalled. True when it changed.
    bool Refresh();
    void Choose(UINT command) const { choose(command); }

  private:
    sd_bus* connection = nullptr;
    sd_bus_slot* slot = nullptr;
    std::function<void(UINT)> choose;
    MenuNode layout;
    std::uint32_t revision = 1;
    unsigned seenChange = 0;
};

}  // namespace sni

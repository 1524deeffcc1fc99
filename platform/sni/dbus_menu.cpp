/*
 * Turns a Win32 popup menu into a tree of MenuNode and serves it over D-Bus to panels that draw
 * the menu themselves. The program's threads leave a function that yields the menu, and a change
 * count, in one process-wide source. On the bus thread, Poll notices a new count and Refresh
 * rebuilds the tree, compares it with the kept one and, if they differ, takes a new revision and
 * signals it. The method handlers look items up by id in the kept tree and write them into
 * replies. A click comes back through HandleEvent to the chooser given to Attach.
 */
#include "sni/dbus_menu.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <variant>

namespace sni {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr const char* kUnknownId = "com.canonical.dbusmenu.Error.UnknownId";
constexpr int kDeepest = 8;  // popups in popups; deeper ones are not read

// Where the program's threads and the bus thread meet: the mutex guards `menu`, while `changes` is
// atomic, so it can be raised and compared without the lock.
struct MenuSource {
    std::mutex mutex;
    NotifyIconMenu menu;
    std::atomic<unsigned> changes{0};
};

// Allocated once and not deleted, so no static destructor can take it from a thread that still
// runs while the process exits.
MenuSource& Source() {
    static auto* const source = new MenuSource;
    return *source;
}

// Copies the function under the lock and calls it after the lock is released. The mutex is not
// recursive, so a menu function that itself called SetNotifyIconMenu would otherwise deadlock.
// Null when no menu is set.
HMENU CurrentMenu() {
    NotifyIconMenu menu;
    {
        std::lock_guard lock(Source().mutex);
        menu = Source().menu;
    }
    return menu ? menu() : nullptr;
}

// Appends the menu's items to `parent`, going into popups as it meets them. The counter is passed
// by reference so that numbers stay unique across the whole tree: command 101, a separator, then a
// popup holding a separator get the ids 101, 65536, 65537 and 65538.
void ReadItems(HMENU menu, MenuNode& parent, int& nextPlainId, int depth) {
    std::vector<win32::MenuItemModel> items;
    // The top menu is depth 0, so depths 0 to 8 are read. A popup below that, or a menu that
    // cannot be read, adds no children, and its own node stays as a leaf. The limit also bounds
    // the recursion.
    if (depth > kDeepest || !win32::ReadMenu(menu, &items)) {
        return;
    }
    for (const win32::MenuItemModel& item : items) {
        MenuNode node;
        node.separator = (item.state & MF_SEPARATOR) != 0;
        // Either flag alone makes the item one that cannot be chosen; HandleEvent relies on this
        // to refuse the click.
        node.enabled = (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
        node.checked = (item.state & MF_CHECKED) != 0;
        // A text without a tab is kept whole, as find then gives npos; "Open\tCtrl+O" becomes
        // "Open". Separators keep an empty label.
        if (!node.separator) {
            // The accelerator's text after the tab is the program's to draw, not the panel's.
            node.label = LabelForPanel(item.text.substr(0, item.text.find('\t')));
        }
        if (item.popup != nullptr) {
            // The popup takes its number before its items take theirs. Its command stays 0, so a
            // click on it chooses nothing.
            node.id = nextPlainId++;
            ReadItems(item.popup, node, nextPlainId, depth + 1);
        } else if (node.separator || item.id == 0) {
            // An item with id 0 is numbered too, since 0 is the root's id in the tree and must not
            // be found twice.
            node.id = nextPlainId++;
        } else {
            // The command id serves as the item id, which keeps it the same when items around it
            // come and go. Command ids below 0x10000 cannot meet the plain numbers.
            node.id = static_cast<int>(item.id);
            node.command = item.id;
        }
        // Moved in after the recursion, when the node's own children are complete.
        parent.children.push_back(std::move(node));
    }
}

// Searches depth first, the node itself before its children, so with two items of one id the
// earlier is found. The pointer leads into the tree it was given: one taken from Layout() holds
// until a Refresh replaces the tree, so look up after refreshing, not before.
const MenuNode* FindNode(const MenuNode& node, int id) {
    if (node.id == id) {
        return &node;
    }
    for (const MenuNode& child : node.children) {
        if (const MenuNode* found = FindNode(child, id)) {
            return found;
        }
    }
    return nullptr;
}

using Value = std::variant<std::string, bool, int>;

// The item's properties as dbusmenu names them; those at their default are left out, as the
// protocol allows, except the label and "enabled", which panels read for every item.
std::vector<std::pair<std::string, Value>> PropertiesOf(const MenuNode& node) {
    std::vector<std::pair<std::string, Value>> properties;
    // The root has no label or state of its own; it just says that it has children, even when the
    // menu is empty.
    if (node.id == 0) {
        properties.emplace_back("children-display", std::string("submenu"));
        return properties;
    }
    if (node.separator) {
        properties.emplace_back("type", std::string("separator"));
        return properties;
    }
    properties.emplace_back("label", node.label);
    properties.emplace_back("enabled", node.enabled);
    // An unchecked item leaves out both toggle properties, so GetProperty answers for them with an
    // error instead of a 0.
    if (node.checked) {
        properties.emplace_back("toggle-type", std::string("checkmark"));
        properties.emplace_back("toggle-state", 1);
    }
    // Judged by the children read, so a popup that gave no items looks like a plain entry.
    if (!node.children.empty()) {
        properties.emplace_back("children-display", std::string("submenu"));
    }
    return properties;
}

// An empty list of names asks for all properties.
bool Wanted(const std::vector<std::string>& names, const std::string& name) {
    if (names.empty()) {
        return true;
    }
    for (const std::string& each : names) {
        if (each == name) {
            return true;
        }
    }
    return false;
}

// Writes the value as a D-Bus variant whose inner type follows the alternative held: text as s, a
// flag as b, a number as i. sd-bus takes a boolean as an int argument, hence the 1 or 0.
int AppendValue(sd_bus_message* message, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return sd_bus_message_append(message, "v", "s", text->c_str());
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return sd_bus_message_append(message, "v", "b", *flag ? 1 : 0);
    }
    return sd_bus_message_append(message, "v", "i", std::get<int>(value));
}

// a{sv}
int AppendProperties(sd_bus_message* message, const MenuNode& node,
                     const std::vector<std::string>& names) {
    // After a failure the remaining properties are passed over and the first error is returned.
    // The containers then stay open, which does no harm because SendReply drops such a message
    // unsent.
    int result = sd_bus_message_open_container(message, 'a', "{sv}");
    for (const auto& [name, value] : PropertiesOf(node)) {
        if (result < 0 || !Wanted(names, name)) {
            continue;
        }
        // Each entry must be opened, filled with key and variant, and closed before the next one;
        // the array is closed last.
        result = sd_bus_message_open_container(message, 'e', "sv");
        if (result >= 0) {
            result = sd_bus_message_append(message, "s", name.c_str());
        }
        if (result >= 0) {
            result = AppendValue(message, value);
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(message);
        }
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

// (ia{sv}av): the item, its properties and, `depth` levels down (-1: all), its children.
int AppendNode(sd_bus_message* message, const MenuNode& node, int depth,
               const std::vector<std::string>& names) {
    int result = sd_bus_message_open_container(message, 'r', "ia{sv}av");
    if (result >= 0) {
        result = sd_bus_message_append(message, "i", node.id);
    }
    if (result >= 0) {
        result = AppendProperties(message, node, names);
    }
    if (result >= 0) {
        // The array of children is written even when it stays empty, since the struct's signature
        // requires it.
        result = sd_bus_message_open_container(message, 'a', "v");
    }
    // Depth 0 stops before the first child. With depth 1 at the root, the root's items are written
    // with depth 0, so a popup among them appears with an empty child array.
    for (const MenuNode& child : node.children) {
        if (result < 0 || depth == 0) {
            break;
        }
        // A D-Bus signature cannot refer to itself, so each child is wrapped in a variant that
        // carries the struct's signature again.
        result = sd_bus_message_open_container(message, 'v', "(ia{sv}av)");
        if (result >= 0) {
            // A negative depth is handed on as -1 and so never counts down to the stop at 0.
            result = AppendNode(message, child, depth < 0 ? -1 : depth - 1, names);
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(message);
        }
    }
    // Closes the array of children first, then the struct opened at the top.
    if (result >= 0) {
        result = sd_bus_message_close_container(message);
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

// sd-bus hands over the array and its strings, so each string is freed once copied and the array
// after them. A list that cannot be read comes back empty, which Wanted takes as all properties.
std::vector<std::string> ReadNames(sd_bus_message* message) {
    std::vector<std::string> names;
    char** strings = nullptr;
    if (sd_bus_message_read_strv(message, &strings) >= 0 && strings != nullptr) {
        for (char** each = strings; *each != nullptr; ++each) {
            names.emplace_back(*each);
            std::free(*each);
        }
    }
    std::free(strings);
    return names;
}

// Must be called when the array is the next argument, as the message is read in order. The data
// belongs to the message, so it is copied; the size is in bytes, so 12 bytes give 3 ids.
std::vector<int> ReadIds(sd_bus_message* message) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(message, 'i', &data, &size) < 0 || data == nullptr) {
        return {};
    }
    const auto* ids = static_cast<const std::int32_t*>(data);
    return std::vector<int>(ids, ids + size / sizeof(std::int32_t));
}

// Takes over the caller's reference to `reply` and gives it up whether or not it was sent. A
// negative `result` from building the reply skips the sending and is returned, and sd-bus then
// answers the call with that error. A null bus means the one the message belongs to.
int SendReply(sd_bus_message* reply, int result) {
    if (result >= 0) {
        result = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return result;
}

// Refreshes before looking up the parent, so the node pointer, the revision and the items written
// all belong to the same tree.
int GetLayout(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto* menu = static_cast<DbusMenu*>(userdata);
    std::int32_t parent = 0;
    std::int32_t depth = -1;
    int result = sd_bus_message_read(message, "ii", &parent, &depth);
    if (result < 0) {
        return result;
    }
    // Must follow the read of the two integers: the names are the third argument.
    const std::vector<std::string> names = ReadNames(message);
    menu->Refresh();
    const MenuNode* node = FindNode(menu->Layout(), parent);
    if (node == nullptr) {
        return sd_bus_error_set(error, kUnknownId, "no such menu item");
    }
    sd_bus_message* reply = nullptr;
    result = sd_bus_message_new_method_return(message, &reply);
    if (result < 0) {
        return result;
    }
    result = sd_bus_message_append(reply, "u", menu->Revision());
    if (result >= 0) {
        result = AppendNode(reply, *node, depth, names);
    }
    return SendReply(reply, result);
}

// Answers from the kept tree without reading the menu again, so the values match the revision last
// taken. The ids come before the names in the call and are read in that order.
int GetGroupProperties(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto* menu = static_cast<DbusMenu*>(userdata);
    const std::vector<int> ids = ReadIds(message);
    const std::vector<std::string> names = ReadNames(message);
    sd_bus_message* reply = nullptr;
    int result = sd_bus_message_new_method_return(message, &reply);
    if (result < 0) {
        return result;
    }
    result = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (const int id : ids) {
        const MenuNode* node = FindNode(menu->Layout(), id);
        if (result < 0 || node == nullptr) {
            continue;  // ids the menu no longer has are left out, as the protocol asks
        }
        result = sd_bus_message_open_container(reply, 'r', "ia{sv}");
        if (result >= 0) {
            result = sd_bus_message_append(reply, "i", id);
        }
        if (result >= 0) {
            result = AppendProperties(reply, *node, names);
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(reply);
        }
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    return SendReply(reply, result);
}

// Finds one property by building the item's whole list, so a property left out because it is at
// its default is answered as an invalid argument.
int GetProperty(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto* menu = static_cast<DbusMenu*>(userdata);
    std::int32_t id = 0;
    const char* name = nullptr;
    const int result = sd_bus_message_read(message, "is", &id, &name);
    if (result < 0) {
        return result;
    }
    const MenuNode* node = FindNode(menu->Layout(), id);
    if (node == nullptr) {
        return sd_bus_error_set(error, kUnknownId, "no such menu item");
    }
    for (const auto& [each, value] : PropertiesOf(*node)) {
        if (each == name) {
            sd_bus_message* reply = nullptr;
            const int made = sd_bus_message_new_method_return(message, &reply);
            return made < 0 ? made : SendReply(reply, AppendValue(reply, value));
        }
    }
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "the item has no such property");
}

// A panel's event on an item: only "clicked" on a command the menu offers now, and can be
// chosen, does anything. False for an id the menu does not have.
bool HandleEvent(DbusMenu* menu, int id, const std::string& event) {
    // Must come before FindNode, because a changed menu replaces the tree that the node pointer
    // leads into.
    menu->Refresh();  // what the panel showed may be older than what the program offers now
    const MenuNode* node = FindNode(menu->Layout(), id);
    if (node == nullptr) {
        return false;
    }
    // Separators, popups and items without an id have command 0. They are known ids all the same,
    // so the answer is true and no error goes back.
    if (event == "clicked" && node->command != 0 && node->enabled) {
        menu->Choose(node->command);
    }
    return true;
}

// Reads just the id and the event's name; the data and timestamp that follow are left in the
// message.
int Event(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    std::int32_t id = 0;
    const char* event = nullptr;
    const int result = sd_bus_message_read(message, "is", &id, &event);
    if (result < 0) {
        return result;
    }
    if (!HandleEvent(static_cast<DbusMenu*>(userdata), id, event)) {
        return sd_bus_error_set(error, kUnknownId, "no such menu item");
    }
    return sd_bus_reply_method_return(message, "");
}

// Handles the events one after another, each with its own refresh, and answers with the ids that
// were not found instead of failing the call. If an entry cannot be read the call ends with an
// error, but the clicks before it have already been passed on.
int EventGroup(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto* menu = static_cast<DbusMenu*>(userdata);
    std::vector<std::int32_t> unknown;
    int result = sd_bus_message_enter_container(message, 'a', "(isvu)");
    // Entering gives 0 at the end of the array, which ends the loop.
    while (result >= 0 && sd_bus_message_enter_container(message, 'r', "isvu") > 0) {
        std::int32_t id = 0;
        const char* event = nullptr;
        result = sd_bus_message_read(message, "is", &id, &event);
        if (result >= 0) {
            // The data and timestamp must be skipped, since sd-bus refuses to leave a struct that
            // is not fully read. `event` points into the message and stays valid after the struct
            // is left.
            result = sd_bus_message_skip(message, "vu");
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
        }
        if (result >= 0 && !HandleEvent(menu, id, event)) {
            unknown.push_back(id);
        }
    }
    if (result < 0) {
        return result;
    }
    sd_bus_message* reply = nullptr;
    result = sd_bus_message_new_method_return(message, &reply);
    if (result < 0) {
        return result;
    }
    return SendReply(reply, sd_bus_message_append_array(reply, 'i', unknown.data(),
                                                        unknown.size() * sizeof(std::int32_t)));
}

// The panel is about to show a menu: the program's menu is read again, so what it shows is
// what a right click would open now.
int AboutToShow(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    // The item id in the call is not read: one refresh covers the whole tree, and the answer is
    // true when anything in it changed.
    auto* menu = static_cast<DbusMenu*>(userdata);
    return sd_bus_reply_method_return(message, "b", menu->Refresh() ? 1 : 0);
}

// Refreshes once for all ids. A change is not traced to single items: for ids 0, 101 and 999, of
// which the menu lacks 999, a changed tree gives updates 0 and 101 and unknown 999. Without a
// change the updates are empty and 999 is still reported.
int AboutToShowGroup(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto* menu = static_cast<DbusMenu*>(userdata);
    const std::vector<int> ids = ReadIds(message);
    const bool changed = menu->Refresh();
    std::vector<std::int32_t> updates;
    std::vector<std::int32_t> unknown;
    for (const int id : ids) {
        if (FindNode(menu->Layout(), id) == nullptr) {
            unknown.push_back(id);
        } else if (changed) {
            updates.push_back(id);
        }
    }
    sd_bus_message* reply = nullptr;
    int result = sd_bus_message_new_method_return(message, &reply);
    if (result < 0) {
        return result;
    }
    // The two arrays go out in the order the signature "aiai" gives them, updates first; an empty
    // vector appends an empty array.
    result = sd_bus_message_append_array(reply, 'i', updates.data(),
                                         updates.size() * sizeof(std::int32_t));
    if (result >= 0) {
        result = sd_bus_message_append_array(reply, 'i', unknown.data(),
                                             unknown.size() * sizeof(std::int32_t));
    }
    return SendReply(reply, result);
}

// Answers the four properties with constants, so neither the menu nor any lock is needed.
int MenuProperty(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                 const char* property, sd_bus_message* reply, void* /*userdata*/,
                 sd_bus_error* /*error*/) {
    const std::string name = property;
    if (name == "Version") {
        return sd_bus_message_append(reply, "u", 3u);
    }
    if (name == "TextDirection") {
        return sd_bus_message_append(reply, "s", "ltr");
    }
    if (name == "Status") {
        return sd_bus_message_append(reply, "s", "normal");
    }
    if (name == "IconThemePath") {
        // For "as" the first argument is the number of strings, so 0 writes an empty array.
        return sd_bus_message_append(reply, "as", 0);
    }
    return -EINVAL;
}

// sd-bus dispatches by this table and passes on calls whose arguments match the signature, so a
// signature and the reads and appends of its handler must change together. The table must outlive
// the slot made from it. The handlers' userdata is the DbusMenu given in Attach.
const sd_bus_vtable kMenuTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", GetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", GetGroupProperties,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", GetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", Event, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", EventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", AboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// The count is raised after the new function is in place, so a Poll that sees the new count also
// reads the new menu.
void SetNotifyIconMenu(NotifyIconMenu menu) {
    {
        std::lock_guard lock(Source().mutex);
        Source().menu = std::move(menu);
    }
    NotifyIconMenuChanged();
}

// Raises a counter and nothing more, so any thread may call it cheaply. Three calls between two
// polls lead to one reading of the menu.
void NotifyIconMenuChanged() {
    ++Source().changes;
}

// Goes through the text once: "Save && &Exit_now" becomes "Save & _Exit__now". Underscores are
// doubled so that one in the text is not taken for a mnemonic mark.
std::string LabelForPanel(const std::string& text) {
    std::string label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The pair is tested before the single '&', and the extra step passes its second half,
        // which would otherwise be read as a mnemonic.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            label += '&';
            ++i;
        } else if (text[i] == '&') {
            label += '_';
        } else if (text[i] == '_') {
            label += "__";
        } else {
            label += text[i];
        }
    }
    return label;
}

// The numbering starts afresh on each reading, so an unchanged menu gets the same ids again and
// compares equal in Refresh.
MenuNode ReadMenuTree(HMENU menu) {
    MenuNode root;
    int nextPlainId = MenuNode::kFirstPlainId;
    if (menu != nullptr) {
        ReadItems(menu, root, nextPlainId, 0);
    }
    return root;
}

// Registers `this` as the handlers' userdata, so the object must stay at its address until Detach.
// The connection is borrowed, not referenced. After a failure the connection is still stored, and
// Detach clears it.
int DbusMenu::Attach(sd_bus* bus, std::function<void(UINT)> chooser) {
    connection = bus;
    choose = std::move(chooser);
    return sd_bus_add_object_vtable(connection, &slot, kPath, kInterface, kMenuTable, this);
}

// Removes the object from the bus and must run before the connection is closed. With no slot it
// does nothing more than forget the connection, so it also fits after a failed Attach.
void DbusMenu::Detach() {
    slot = sd_bus_slot_unref(slot);
    connection = nullptr;
}

void DbusMenu::Poll() {
    const unsigned changes = Source().changes.load();
    if (changes != seenChange) {
        // Noted before the menu is read: a change that arrives during the reading raises the count
        // again and is picked up by the next Poll.
        seenChange = changes;
        Refresh();
    }
}

// Compares whole trees, labels and states included. The kept tree starts as an empty root with
// revision 1, so the first menu with items gives revision 2.
bool DbusMenu::Refresh() {
    MenuNode fresh = ReadMenuTree(CurrentMenu());
    if (fresh == layout) {
        return false;
    }
    layout = std::move(fresh);
    ++revision;
    // The 0 names the root as the changed parent, so panels know to read the whole layout again.
    // Without a connection the tree and revision are still brought up to date.
    if (connection != nullptr) {
        sd_bus_emit_signal(connection, kPath, kInterface, "LayoutUpdated", "ui", revision, 0);
    }
    return true;
}

}  // namespace sni

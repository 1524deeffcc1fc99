// The menu model: one table of menus under one lock; handles are numbers, never pointers.
#include "win32/resource_menu.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "win32/errors.h"
#include "win32/window_text.h"

namespace win32 {
namespace {

struct MenuObject {
    bool popup = false;
    std::vector<MenuItemModel> items;
};

// The mutex is not recursive. Functions that receive a MenuTable& (Find, Locate, DestroyTree)
// expect it to be held already, while Make, Insert, Take and ReadMenu lock it themselves, so
// calling one of those with the lock held would deadlock.
struct MenuTable {
    std::mutex mutex;
    // A map keeps each MenuObject at a fixed address while other menus come and go, so a pointer
    // from Find stays usable, under the lock, until that very menu is erased.
    std::map<ULONG_PTR, MenuObject> menus;
    // Counts up and is not set back when a menu is destroyed, so a stale handle fails in Find
    // instead of naming a newer menu.
    ULONG_PTR next = 0x7000;
};

// The table is allocated once and not deleted, so menu calls made from static destructors at exit
// still find a live mutex and map.
MenuTable& Menus() {
    static MenuTable* const table = new MenuTable;
    return *table;
}

// Kept outside the table's lock so that renderers can poll it cheaply. Except in DrawMenuBar, the
// bump happens while the lock is held, so whoever sees a new number and then calls ReadMenu waits
// for that change and gets it.
std::atomic<ULONGLONG> menuVersion{1};

void Bump() {
    menuVersion.fetch_add(1, std::memory_order_acq_rel);
}

ULONG_PTR Key(HMENU menu) {
    return reinterpret_cast<ULONG_PTR>(menu);
}

// With the table locked.
MenuObject* Find(MenuTable& table, HMENU menu) {
    const auto found = table.menus.find(Key(menu));
    return found == table.menus.end() ? nullptr : &found->second;
}

HMENU Make(bool popup) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    const ULONG_PTR handle = table.next;
    table.next += 4;
    table.menus[handle].popup = popup;
    Bump();
    return reinterpret_cast<HMENU>(handle);
}

// The item named by command (searching popups depth first) or by position; with its menu.
struct ItemRef {
    // Pointer and index hold only while the table stays locked and the menu's item list is
    // unchanged; an insert or erase shifts the indexes.
    MenuObject* menu = nullptr;
    std::size_t index = 0;
};

std::optional<ItemRef> Locate(MenuTable& table, HMENU menu, UINT idOrPosition, UINT flags) {
    MenuObject* object = Find(table, menu);
    if (object == nullptr) {
        return std::nullopt;
    }
    // A position counts only within the named menu; popups are not entered.
    if ((flags & MF_BYPOSITION) != 0) {
        if (idOrPosition >= object->items.size()) {
            return std::nullopt;
        }
        return ItemRef{object, idOrPosition};
    }
    for (std::size_t i = 0; i < object->items.size(); ++i) {
        const MenuItemModel& item = object->items[i];
        // Popup items and separators carry id 0, so they are excluded here; otherwise a search for
        // command 0 would hit them. A popup item can therefore be reached by position only.
        if (item.popup == nullptr && (item.state & MF_SEPARATOR) == 0 && item.id == idOrPosition) {
            return ItemRef{object, i};
        }
        if (item.popup != nullptr) {
            // A popup is searched before the items that follow it, and the first match wins: with
            // a popup holding 100 and 101 at position 0 and a plain 101 at position 1, command 101
            // finds the one in the popup.
            if (auto inner = Locate(table, item.popup, idOrPosition, flags)) {
                return inner;
            }
        }
    }
    return std::nullopt;
}

void DestroyTree(MenuTable& table, HMENU menu) {
    const auto found = table.menus.find(Key(menu));
    if (found == table.menus.end()) {
        return;
    }
    // The popup handles are copied out first because erasing the menu frees its item list. Erasing
    // before the recursion also means a handle met a second time is no longer in the table and
    // simply returns.
    std::vector<HMENU> popups;
    for (const MenuItemModel& item : found->second.items) {
        if (item.popup != nullptr) {
            popups.push_back(item.popup);
        }
    }
    table.menus.erase(found);
    for (HMENU popup : popups) {
        DestroyTree(table, popup);
    }
}

MenuItemModel MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuItemModel item;
    // Only bits that describe the item are kept. Bits that tell how to find a place, such as
    // MF_BYPOSITION, are dropped here and do not show up later in GetMenuState.
    item.state = flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP |
                          MF_DEFAULT | MF_OWNERDRAW);
    if ((flags & MF_POPUP) != 0) {
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    } else if ((flags & MF_SEPARATOR) == 0) {
        item.id = static_cast<UINT>(idOrPopup);
    }
    // For bitmap and owner-drawn items Win32 callers may pass something other than a string in
    // this argument, so it is not read as one.
    if (text != nullptr && (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) == 0) {
        item.text = text;
    }
    return item;
}

// Without a position, or with (UINT)-1, the item goes to the end. Both handles are checked before
// anything changes, so a failed call leaves the model and its version as they were.
bool Insert(HMENU menu, std::optional<UINT> position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    MenuObject* object = Find(table, menu);
    if (object == nullptr ||
        ((flags & MF_POPUP) != 0 && Find(table, reinterpret_cast<HMENU>(idOrPopup)) == nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    MenuItemModel item = MakeItem(flags, idOrPopup, text);
    std::size_t at = object->items.size();
    if (position && *position != static_cast<UINT>(-1)) {
        if ((flags & MF_BYPOSITION) != 0) {
            // A position past the end is clamped: 9 in a menu of three items inserts at 3, which
            // appends.
            at = std::min<std::size_t>(*position, object->items.size());
        } else if (auto ref = Locate(table, menu, *position, MF_BYCOMMAND)) {
            // The command may sit inside a popup, in which case the new item goes into that popup,
            // just before the command, and not into the menu the caller named. A command that is
            // not found leaves the end of the named menu as the place.
            object = ref->menu;
            at = ref->index;
        }
    }
    object->items.insert(object->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    Bump();
    return true;
}

bool Take(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    const std::optional<ItemRef> ref = Locate(table, menu, position, flags);
    if (!ref) {
        // Locate returns the same empty result for an unknown menu and a missing item, so the menu
        // is looked up again to choose the error.
        SetLastError(Find(table, menu) == nullptr ? ERROR_INVALID_HANDLE : ERROR_NOT_FOUND);
        return false;
    }
    // Read before the erase, which destroys the item. It can be non-null only for a lookup by
    // position, since a command lookup does not return popup items.
    const HMENU popup = ref->menu->items[ref->index].popup;
    ref->menu->items.erase(ref->menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index));
    if (destroyPopup && popup != nullptr) {
        DestroyTree(table, popup);
    }
    Bump();
    return true;
}

// Goes through the public calls, each of which takes the lock for itself, so this must run without
// it. Each popup is filled by recursion before it is attached to its parent. An entry flagged
// MF_POPUP without children still gets an empty popup.
void AddItems(HMENU menu, const std::vector<MenuItemResource>& items) {
    for (const MenuItemResource& item : items) {
        if (!item.popup.empty() || (item.flags & MF_POPUP) != 0) {
            const HMENU popup = CreatePopupMenu();
            AddItems(popup, item.popup);
            AppendMenuA(menu, item.flags | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                        item.text.c_str());
        } else {
            AppendMenuA(menu, item.flags, item.id, item.text.c_str());
        }
    }
}

}  // namespace

bool ReadMenu(HMENU menu, std::vector<MenuItemModel>* items) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    const MenuObject* object = Find(table, menu);
    if (object == nullptr) {
        return false;
    }
    // A null `items` turns the call into a pure existence test, as IsMenu uses it. Otherwise the
    // caller gets a copy made under the lock, which later changes do not touch.
    if (items != nullptr) {
        *items = object->items;
    }
    return true;
}

ULONGLONG MenuModelVersion() {
    return menuVersion.load(std::memory_order_acquire);
}

bool SetMenuItemImage(HMENU menu, UINT command, int image) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    const std::optional<ItemRef> ref = Locate(table, menu, command, MF_BYCOMMAND);
    if (!ref) {
        return false;
    }
    int& current = ref->menu->items[ref->index].image;
    // Setting the same image again leaves the version alone, so repeated calls do not make
    // renderers redo their work.
    if (current != image) {
        current = image;
        Bump();
    }
    return true;
}

}  // namespace win32

using win32::MenuItemModel;

HMENU CreateMenu() {
    return win32::Make(false);
}

HMENU CreatePopupMenu() {
    return win32::Make(true);
}

BOOL DestroyMenu(HMENU menu) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    // DestroyTree passes over unknown handles silently, so the error has to be raised here.
    if (win32::Find(table, menu) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    win32::DestroyTree(table, menu);
    win32::Bump();
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return win32::ReadMenu(menu, nullptr) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return win32::Insert(menu, std::nullopt, flags, idOrPopup, text) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    const std::string narrow = win32::WideToUtf8(text);
    // MakeItem copies the text into the item, so the narrow string needs to live only until this
    // call returns.
    return AppendMenuA(menu, flags, idOrPopup, text == nullptr ? nullptr : narrow.c_str());
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return win32::Insert(menu, position, flags, idOrPopup, text) ? TRUE : FALSE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    // `flags` does double duty: MF_BYPOSITION decides how the item is found, and the remaining
    // bits become the new item's state.
    const auto ref = win32::Locate(table, menu, position, flags);
    if (!ref) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    // The item is replaced whole, so state bits missing from `flags` are cleared and the image
    // goes back to -1.
    ref->menu->items[ref->index] = win32::MakeItem(flags, idOrPopup, text);
    win32::Bump();
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return win32::Take(menu, position, flags, true) ? TRUE : FALSE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return win32::Take(menu, position, flags, false) ? TRUE : FALSE;
}

DWORD CheckMenuItem(HMENU menu, UINT idOrPosition, UINT flags) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    const auto ref = win32::Locate(table, menu, idOrPosition, flags);
    if (!ref) {
        return static_cast<DWORD>(-1);
    }
    UINT& state = ref->menu->items[ref->index].state;
    const DWORD previous = state & MF_CHECKED;
    // Only the check bit changes. With state 0x9 (checked and grayed) and MF_UNCHECKED, the call
    // returns 0x8 and leaves 0x1.
    state = (state & ~MF_CHECKED) | (flags & MF_CHECKED);
    win32::Bump();
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    const auto ref = win32::Locate(table, menu, idOrPosition, flags);
    if (!ref) {
        return -1;
    }
    UINT& state = ref->menu->items[ref->index].state;
    const BOOL previous = static_cast<BOOL>(state & (MF_GRAYED | MF_DISABLED));
    // MF_ENABLED is 0, so passing it clears both bits. A return of 0 thus means the item was
    // enabled before, while -1 means there is no such item.
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    win32::Bump();
    return previous;
}

// Checks one item of the range and unchecks the others: for 10 to 12 with 11 chosen, 10 and 12
// lose the mark. CheckMenuItem locks for each item, so the lock must not be held here. Missing
// items are passed over; the result is TRUE only if `check` lies in the range and exists.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    bool found = false;
    for (UINT each = first; each <= last; ++each) {
        const DWORD result =
            CheckMenuItem(menu, each, flags | (each == check ? MF_CHECKED : MF_UNCHECKED));
        found = found || (each == check && result != static_cast<DWORD>(-1));
    }
    return found ? TRUE : FALSE;
}

UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    const auto ref = win32::Locate(table, menu, idOrPosition, flags);
    if (!ref) {
        return static_cast<UINT>(-1);
    }
    const MenuItemModel& item = ref->menu->items[ref->index];
    if (item.popup != nullptr) {
        const win32::MenuObject* popup = win32::Find(table, item.popup);
        const UINT count = popup == nullptr ? 0 : static_cast<UINT>(popup->items.size());
        // For a popup the item count sits above the low byte: a grayed popup with three items
        // gives (3 << 8) | 0x11 = 0x311. The mask drops MF_DEFAULT and the other high state bits,
        // which would otherwise mix with the count.
        return (count << 8) | (item.state & 0xFF);
    }
    return item.state;
}

HMENU GetSubMenu(HMENU menu, int position) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    const win32::MenuObject* object = win32::Find(table, menu);
    if (object == nullptr || position < 0 ||
        static_cast<std::size_t>(position) >= object->items.size()) {
        return nullptr;
    }
    return object->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
    std::vector<MenuItemModel> items;
    if (!win32::ReadMenu(menu, &items)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return static_cast<int>(items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::vector<MenuItemModel> items;
    if (!win32::ReadMenu(menu, &items) || position < 0 ||
        static_cast<std::size_t>(position) >= items.size()) {
        return static_cast<UINT>(-1);
    }
    const MenuItemModel& item = items[static_cast<std::size_t>(position)];
    // A separator yields 0, its stored id; a popup yields (UINT)-1, the same as a bad handle or
    // position.
    return item.popup != nullptr ? static_cast<UINT>(-1) : item.id;
}

int GetMenuStringA(HMENU menu, UINT idOrPosition, LPSTR text, int size, UINT flags) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    const auto ref = win32::Locate(table, menu, idOrPosition, flags);
    if (!ref) {
        return 0;
    }
    const std::string& value = ref->menu->items[ref->index].text;
    // Without a usable buffer the call reports the text's length, not counting a NUL, so a caller
    // can size one first.
    if (text == nullptr || size <= 0) {
        return static_cast<int>(value.size());
    }
    return win32::CopyTextOut(value, text, size);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    win32::MenuTable& table = win32::Menus();
    std::lock_guard lock(table.mutex);
    win32::MenuObject* object = win32::Find(table, menu);
    if (object == nullptr) {
        return FALSE;
    }
    for (MenuItemModel& each : object->items) {
        each.state &= ~MF_DEFAULT;
    }
    const auto ref = win32::Locate(table, menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (ref) {
        ref->menu->items[ref->index].state |= MF_DEFAULT;
    }
    win32::Bump();
    return ref ? TRUE : FALSE;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
    const win32::MenuResource* resource = win32::FindMenuResource(module, name);
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const HMENU menu = CreateMenu();
    win32::AddItems(menu, resource->items);
    return menu;
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    // A numeric resource id travels inside the pointer value and must be passed on as it is;
    // converting it would read from an address that holds no string.
    if (IS_INTRESOURCE(name)) {
        return LoadMenuA(module, reinterpret_cast<LPCSTR>(name));
    }
    const std::string narrow = win32::WideToUtf8(name);
    return LoadMenuA(module, narrow.c_str());
}

BOOL DrawMenuBar(HWND) {
    // There is nothing to draw here; the new version number alone makes renderers that watch it
    // read the menu again.
    win32::Bump();
    return TRUE;
}

/*
 * Keeps a list of notification icons and applies Shell_NotifyIcon operations to it. An icon is
 * identified by owner window and id together, so Apply looks that pair up first and then adds,
 * changes or erases the entry. Both adding and changing copy fields through Take, which lets the
 * flags decide what is touched. Entries leave singly by NIM_DELETE, or in bulk when their window
 * or process goes.
 */
#include "win32/notify_area.h"

#include <algorithm>

namespace win32 {

namespace {

// Copies just the fields that the given flags name. The picture number travels with the icon
// handle under NIF_ICON, so the two stay in step.
void Take(NotifyIconEntry& kept, const NotifyIconEntry& given) {
    if ((given.flags & NIF_MESSAGE) != 0) {
        kept.callbackMessage = given.callbackMessage;
    }
    if ((given.flags & NIF_ICON) != 0) {
        kept.icon = given.icon;
        kept.picture = given.picture;
    }
    if ((given.flags & NIF_TIP) != 0) {
        kept.tip = given.tip;
    }
    // Flags accumulate: an icon added with NIF_ICON (2) and modified with NIF_TIP (4) ends with 6.
    // Other bits are masked off.
    kept.flags |= given.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

}  // namespace

const NotifyIconEntry* NotifyArea::Find(HWND owner, UINT id) const {
    auto found = std::find_if(icons.begin(), icons.end(), [&](const NotifyIconEntry& icon) {
        return icon.owner == owner && icon.id == id;
    });
    // The pointer goes into the vector, so a later add or removal can invalidate it.
    return found == icons.end() ? nullptr : &*found;
}

bool NotifyArea::Apply(DWORD operation, const NotifyIconEntry& icon) {
    auto found = std::find_if(icons.begin(), icons.end(), [&](const NotifyIconEntry& each) {
        return each.owner == icon.owner && each.id == icon.id;
    });
    switch (operation) {
        case NIM_ADD: {
            if (found != icons.end() || icon.owner == nullptr) {
                return false;
            }
            // Flags start at 0 so that Take records just the fields really given. The process id
            // is set here alone; a later modify leaves it as it was.
            NotifyIconEntry added{icon.owner, icon.id, 0, 0, nullptr, {}, icon.processId, 0};
            Take(added, icon);
            icons.push_back(std::move(added));
            return true;
        }
        case NIM_MODIFY:
            if (found == icons.end()) {
                return false;
            }
            Take(*found, icon);
            return true;
        case NIM_DELETE:
            if (found == icons.end()) {
                return false;
            }
            icons.erase(found);
            return true;
        default:
            return false;
    }
}

void NotifyArea::RemoveOwner(HWND owner) {
    std::erase_if(icons, [&](const NotifyIconEntry& icon) { return icon.owner == owner; });
}

void NotifyArea::RemoveProcess(DWORD processId) {
    std::erase_if(icons, [&](const NotifyIconEntry& icon) { return icon.processId == processId; });
}

std::size_t NotifyArea::CountOf(DWORD processId) const {
    return static_cast<std::size_t>(
        std::count_if(icons.begin(), icons.end(),
                      [&](const NotifyIconEntry& icon) { return icon.processId == processId; }));
}

}  // namespace win32

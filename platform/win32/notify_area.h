// The notification area's icons as a desktop keeps them: the icons of Shell_NotifyIcon with
// their owner window, id, callback message, icon and tip. Not locked: its desktop guards it.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"
#include "win32/window_types.h"

inline constexpr DWORD NIM_ADD = 0x00000000;
inline constexpr DWORD NIM_MODIFY = 0x00000001;
inline constexpr DWORD NIM_DELETE = 0x00000002;

inline constexpr UINT NIF_MESSAGE = 0x00000001;
inline constexpr UINT NIF_ICON = 0x00000002;
inline constexpr UINT NIF_TIP = 0x00000004;

namespace win32 {

struct NotifyIconEntry {
    HWND owner = nullptr;
    UINT id = 0;
    UINT flags = 0;  // NIF_* of the fields given (for an icon kept: of the fields it has)
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;  // UTF-8
    DWORD processId = 0;
    // The icon's resource number in its program (0 for a picture that is none): the handle is
    // the program's own, this is what a panel or a script outside it can tell the looks by.
    UINT picture = 0;
};

class NotifyArea {
  public:
    // NIM_ADD takes the fields `icon.flags` names (the others stay empty); NIM_MODIFY changes
    // only those; NIM_DELETE removes the icon. False for an add of an icon that exists, a
    // change or delete of one that does not, and an operation Win32 does not know.
    bool Apply(DWORD operation, const NotifyIconEntry& icon);
    // In the order they were added.
    const std::vector<NotifyIconEntry>& Icons() const { return icons; }
    const NotifyIconEntry* Find(HWND owner, UINT id) const;
    // A window or a process that went away takes its icons with it.
    void RemoveOwner(HWND owner);
    void RemoveProcess(DWORD processId);
    std::size_t CountOf(DWORD processId) const;

  private:
    std::vector<NotifyIconEntry> icons;
};

}  // namespace win32

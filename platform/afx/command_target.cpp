// CCmdTarget (message maps and command routing) and CCmdUI (a menu item's update).
#include "afx/wnd.h"
#include "win32/resource_menu.h"

// Turns a command or message into a handler call. OnCmdMsg has FindEntry walk the message maps
// from the object's own class up through its bases, then runs the entry found or, for a probe,
// only reports that there is one. CCmdTarget's own map is empty and ends the chain. CCmdUI writes
// an item's state straight into its menu and does nothing without one.
const CRuntimeClass CCmdTarget::classCCmdTarget = {
    "CCmdTarget", static_cast<int>(sizeof(CCmdTarget)), nullptr,
    []() -> const CRuntimeClass* { return CObject::GetThisClass(); }};
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const {
    return &classCCmdTarget;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    const bool command = message == WM_COMMAND || message == WM_NOTIFY ||
                         message == WM_REFLECT_BASE + WM_COMMAND ||
                         message == WM_REFLECT_BASE + WM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->handler != nullptr; ++entry) {
            if (entry->registered != nullptr) {
                // A registered message gets its number at run time, hence the read through the
                // pointer. The 0xC000 floor keeps a variable still at 0 from matching message 0.
                if (!command && *entry->registered == message && message >= 0xC000) {
                    return entry;
                }
                continue;
            }
            if (entry->nMessage != message) {
                continue;
            }
            if (!command) {
                return entry;
            }
            const bool reflected = message >= WM_REFLECT_BASE;
            // A reflected message has come back to the control it is about, so its id is not
            // compared. Otherwise the id must lie in the entry's range, ends included: 100 to 102
            // takes 102 but not 103.
            if (entry->nCode == code && (reflected || (id >= entry->nID && id <= entry->nLastID))) {
                return entry;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, AfxCall* call) {
    // Codes are compared unsigned, so a notification code of -2 is looked up as 0xFFFFFFFE.
    const UINT wanted = static_cast<UINT>(code);
    const UINT message = call != nullptr && call->message == WM_NOTIFY ? WM_NOTIFY : WM_COMMAND;
    const AFX_MSGMAP_ENTRY* entry = FindEntry(message, wanted, id);
    if (entry == nullptr) {
        return FALSE;
    }
    if (call != nullptr && call->probe) {
        return TRUE;
    }
    AfxCall local;
    AfxCall& used = call != nullptr ? *call : local;
    used.id = id;
    used.code = wanted;
    entry->handler(this, used);
    return TRUE;
}

void CCmdUI::Enable(BOOL on) {
    if (menu != nullptr) {
        EnableMenuItem(menu, m_nID, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    }
}

void CCmdUI::SetCheck(int check) {
    if (menu != nullptr) {
        CheckMenuItem(menu, m_nID, MF_BYCOMMAND | (check != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CCmdUI::SetRadio(BOOL on) {
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR text) {
    if (menu != nullptr) {
        // ModifyMenuA sets the item's flags anew, so the check and grey marks are read first and
        // handed back with the text.
        const UINT state = GetMenuState(menu, m_nID, MF_BYCOMMAND);
        ModifyMenuA(menu, m_nID, MF_BYCOMMAND | (state & (MF_CHECKED | MF_GRAYED)), m_nID, text);
    }
}

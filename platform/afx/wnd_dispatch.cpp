// CWnd's window procedure: the dispatch through message maps, notifications reflected to the
// control first, the walk of PreTranslateMessage, and the default handlers.
#include <vector>

#include "afx/control_classes.h"
#include "afx/control_color.h"
#include "afx/wnd.h"

namespace {

// The messages being handled on this thread, innermost last, for Default().
thread_local std::vector<MSG> currentMessages;

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    // Holds just the closing entry, so a search that reaches CWnd goes on to CCmdTarget's map. A
    // derived class has to list a message in its own map for the On... handlers below to run.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

// Every message of a subclassed window enters here. The object is found by handle, its WindowProc
// tries the message map, and what the map leaves goes to DefWindowProc.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (object == nullptr) {
        // A window of the library's own class: attached at its first message, so WM_CREATE
        // reaches the object's map (frames and views make their children there).
        AfxAttachPendingWindow(window);
        object = CWnd::FromHandlePermanent(window);
    }
    if (object == nullptr) {
        // Reached by messages that come when no object is pending, and by those sent while a CWnd
        // destructor destroys a window of the library's class.
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Default() reads this entry. Handling a message can send others, which push and pop above it,
    // so the last element is the innermost message. Time and point are just zeros.
    currentMessages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    currentMessages.pop_back();
    // A handler may have detached or deleted the object already. Both remove it from the map, so
    // comparing the pointer tells without dereferencing it.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object) {
        // Detaching first leaves m_hWnd null, so a PostNcDestroy that deletes the object does not
        // make the destructor destroy the window a second time. PostNcDestroy comes last because
        // the object may not exist after it.
        object->Detach();
        object->m_pfnSuper = nullptr;
        object->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) {
        // The saved value can be a handle rather than a plain address, for instance when the
        // window is a Unicode one, so it must go through CallWindowProcA and not be called
        // directly.
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the innermost message with its original parameters, whichever handler calls it. Values
// that an override changed before calling its base handler therefore have no effect here. Outside
// message handling it returns 0.
LRESULT CWnd::Default() {
    if (currentMessages.empty()) {
        return 0;
    }
    const MSG current = currentMessages.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::DispatchEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Plain messages carry no notification code or control id, so both are looked up as 0. The
    // result is written only when an entry is found.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(message, 0, 0);
    if (entry == nullptr) {
        return FALSE;
    }
    AfxCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    entry->handler(this, call);
    *result = call.result;
    return TRUE;
}

// FALSE means that nobody took the message, and WindowProc then gives it to the default procedure.
// Commands and notifications leave early because they are looked up by id and code, not by message
// alone.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT answer = 0;
        if (OnNotify(wParam, lParam, &answer)) {
            *result = answer;
            return TRUE;
        }
        return FALSE;
    }
    // The colour messages have consecutive numbers, so one range test catches them all.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        return DispatchCtlColor(message, wParam, lParam, result);
    }
    if (DispatchEntry(message, wParam, lParam, result)) {
        return TRUE;
    }
    // An owner-drawn control draws itself (DrawItem) unless its parent's map took the message.
    return message == WM_DRAWITEM && ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))
               ? TRUE
               : FALSE;
}

BOOL CWnd::DispatchCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    AfxCall call;
    call.message = WM_CTLCOLOR;
    call.wParam = wParam;
    call.lParam = lParam;
    // The distance from the first message is the CTLCOLOR_ code: WM_CTLCOLORSTATIC, 0x138, minus
    // 0x132 gives 6, which is CTLCOLOR_STATIC.
    call.code = message - WM_CTLCOLORMSGBOX;
    // An entry in the window's own map replaces the call of OnCtlColor, so the control gets its
    // say only if that handler calls OnCtlColor itself.
    if (const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_CTLCOLOR, 0, 0)) {
        entry->handler(this, call);
    } else {
        call.result = reinterpret_cast<LRESULT>(
            OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                       FromHandle(reinterpret_cast<HWND>(lParam)), call.code));
    }
    *result = call.result;
    // A null brush counts as not handled, and the default procedure then chooses the colours.
    return call.result != 0;
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    // The argument can be a temporary object, which has no map of the application's. The permanent
    // lookup finds the object whose class may handle its own colour.
    CWnd* own = FromHandlePermanent(AfxHwndOf(control));
    const AFX_MSGMAP_ENTRY* entry =
        own != nullptr ? own->FindEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0) : nullptr;
    if (entry == nullptr) {
        return nullptr;
    }
    AfxCall call;
    call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
    call.wParam = reinterpret_cast<WPARAM>(dc != nullptr ? dc->m_hDC : nullptr);
    call.code = ctlColor;
    entry->handler(own, call);
    return reinterpret_cast<HBRUSH>(call.result);
}

// Runs on the control, with a message its parent received. `result` may be null, as OnCommand
// passes it.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    AfxCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    UINT code = 0;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    } else {
        return FALSE;
    }
    // The id is 0 because the map belongs to the control itself; the shifted message number keeps
    // these entries apart from those for the control's own children.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (entry == nullptr) {
        return FALSE;
    }
    entry->handler(this, call);
    if (result != nullptr) {
        *result = call.result;
    }
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    // For an edit control with id 1001 whose text changed, wParam is 0x030003E9: the low word is
    // 1001 and the high word 0x300, EN_CHANGE.
    UINT code = HIWORD(wParam);
    if (control != nullptr) {
        if (CWnd* child = FromHandlePermanent(control);
            child != nullptr && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) {
            return TRUE;  // the control handled its own notification
        }
    } else {
        // Both get the same code, so one map entry serves the menu item and its shortcut.
        code = CN_COMMAND;  // menus (0) and accelerators (1)
    }
    AfxCall call;
    call.message = WM_COMMAND;
    call.wParam = wParam;
    call.lParam = lParam;
    return OnCmdMsg(id, static_cast<int>(code), &call);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    // The control is asked first, and when it handles the notification the parent's map never sees
    // it. The id comes from the header, not from wParam.
    if (CWnd* child = FromHandlePermanent(header->hwndFrom);
        child != nullptr && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, result)) {
        return TRUE;
    }
    AfxCall call;
    call.message = WM_NOTIFY;
    call.wParam = header->idFrom;
    call.lParam = lParam;
    if (!OnCmdMsg(static_cast<UINT>(header->idFrom), static_cast<int>(header->code), &call)) {
        return FALSE;
    }
    *result = call.result;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Offers a message to the window it is meant for, then to each parent up to and including `stop`,
// until one takes it. Windows without a permanent object are passed over. A thread message, whose
// window is null, is offered to nobody.
BOOL AfxWalkPreTranslate(HWND stop, MSG* message) {
    for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
        if (CWnd* object = CWnd::FromHandlePermanent(window)) {
            if (object->PreTranslateMessage(message)) {
                return TRUE;
            }
        }
        // GetParent returns the owner of a window that is not a child, so without the style test
        // the walk would leave a dialog and go on into the frame that owns it.
        if (window == stop || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return FALSE;
}

// Like the handlers below, ignores its arguments, because Default() uses the stored message. An
// answer of -1 makes Windows give up the creation.
int CWnd::OnCreate(CREATESTRUCTA*) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
// m_hWnd is still valid here; AfxWndProc detaches the object after this handler returns.
void CWnd::OnNcDestroy() {
    Default();
}
// DefWindowProcA destroys the window on WM_CLOSE, so an override that skips this call keeps the
// window open.
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
// The default procedure carries out moving, sizing and closing from the system menu; an override
// must pass on the commands it does not handle.
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
BOOL CWnd::OnQueryEndSession() {
    return static_cast<BOOL>(Default());
}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT draw) {
    if (!ReflectDrawItem(draw)) {
        Default();
    }
}

BOOL CWnd::ReflectDrawItem(LPDRAWITEMSTRUCT draw) {
    // For a menu, hwndItem holds a menu handle, which must not be looked up as a window.
    if (draw == nullptr || draw->CtlType == ODT_MENU) {
        return FALSE;
    }
    // Only permanent objects can have a DrawItem of the application's. A null result fails both
    // casts and ends in FALSE, as other kinds of control do.
    CWnd* control = FromHandlePermanent(draw->hwndItem);
    if (auto* button = dynamic_cast<CButton*>(control)) {
        button->DrawItem(draw);
        return TRUE;
    }
    if (auto* tabs = dynamic_cast<CTabCtrl*>(control)) {
        tabs->DrawItem(draw);
        return TRUE;
    }
    return FALSE;
}
UINT CWnd::OnPowerBroadcast(UINT, LPARAM) {
    return static_cast<UINT>(Default());
}

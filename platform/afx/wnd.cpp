// CWnd's calls on its window: each is the Win32 call on the object's handle.
#include "afx/wnd.h"

#include "afx/control_classes.h"
#include "afx/data_exchange.h"

// Passes each call on to the window in m_hWnd and turns window handles that come back into objects
// through FromHandle, so such a result may be a temporary object, not to be kept past the thread's
// idle time. Text travels through the A form of the calls. A few methods add steps of their own:
// the walk over descendants, reading text into a CString, changing style bits, searching a radio
// group and centring. UpdateData leaves the exchange itself to the virtual DoDataExchange and
// reports only its outcome.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return PostMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
    // The next sibling is looked up from the child after it has handled the message, so the walk
    // relies on that window still existing.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        SendMessageA(child, message, wParam, lParam);
        if (deep) {
            // FromHandle supplies an object even for a child with none attached, so the walk goes
            // on below such windows. Each window gets the message before its own children do.
            FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, TRUE);
        }
    }
}

void CWnd::SetWindowText(LPCTSTR text) {
    SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowText(LPTSTR text, int size) const {
    return GetWindowTextA(m_hWnd, text, size);
}

void CWnd::GetWindowText(CString& text) const {
    const int length = GetWindowTextLengthA(m_hWnd);
    // The string wants the length without the NUL and the window call wants the size with it: a
    // text of 5 characters asks for 5 here and passes 6 below.
    char* buffer = text.GetBufferSetLength(length);
    GetWindowTextA(m_hWnd, buffer, length + 1);
    // Sets the length by the NUL actually written, since the text copied can be shorter than the
    // length reported before.
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
    return GetWindowTextLengthA(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
CWnd* CWnd::SetFocus() {
    // The result is the window that had the focus before, not this one.
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::SetParent(CWnd* parent) {
    // A null parent is passed as a null handle, which makes the desktop the parent.
    return FromHandle(::SetParent(m_hWnd, AfxHwndOf(parent)));
}
CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}
CWnd* CWnd::GetTopLevelParent() const {
    // GA_ROOT climbs the chain of parents and does not go on to owners, so an owned dialog is its
    // own top-level parent.
    return FromHandle(GetAncestor(m_hWnd, GA_ROOT));
}
CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
void CWnd::GetDlgItem(int id, HWND* window) const {
    *window = ::GetDlgItem(m_hWnd, id);
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
int CWnd::SetDlgCtrlID(int id) {
    // Returns the id the window had before the change.
    return static_cast<int>(SetWindowLongPtrA(m_hWnd, GWLP_ID, id));
}
void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    SetDlgItemTextA(m_hWnd, id, text);
}
int CWnd::GetDlgItemText(int id, LPTSTR text, int size) const {
    return static_cast<int>(GetDlgItemTextA(m_hWnd, id, text, size));
}
int CWnd::GetDlgItemText(int id, CString& text) const {
    const HWND control = ::GetDlgItem(m_hWnd, id);
    // A missing control gives empty text and 0, the same result as a control with no text.
    if (control == nullptr) {
        text.Empty();
        return 0;
    }
    FromHandle(control)->GetWindowText(text);
    return text.GetLength();
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}
void CWnd::CheckDlgButton(int id, UINT check) {
    ::CheckDlgButton(m_hWnd, id, check);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id);
}
void CWnd::CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
}
int CWnd::GetCheckedRadioButton(int first, int last) {
    // Both ends belong to the group and the lowest checked id wins. The 0 after the loop means
    // that none is checked, so a group should not use 0 as an id.
    for (int id = first; id <= last; ++id) {
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}
CWnd* CWnd::GetWindow(UINT relation) const {
    return FromHandle(::GetWindow(m_hWnd, relation));
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, AfxHwndOf(control), previous));
}
BOOL CWnd::IsChild(const CWnd* window) const {
    return ::IsChild(m_hWnd, AfxHwndOf(window));
}
DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

namespace {

// Removes and adds style bits; FALSE when that changes nothing.
BOOL ModifyStyleBits(HWND window, int index, DWORD remove, DWORD add) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, index));
    // Removal comes before adding, so a bit named in both ends up set. Style 5 with remove 4 and
    // add 2 becomes 1, then 3.
    const DWORD changed = (style & ~remove) | add;
    // FALSE therefore means that the bits were already as wanted; the window is not written to and
    // gets no style messages.
    if (changed == style) {
        return FALSE;
    }
    SetWindowLongA(window, index, static_cast<LONG>(changed));
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add);
}
CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}
BOOL CWnd::SetMenu(CMenu* menu) {
    // A null menu takes the present one off the window.
    return ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr);
}
void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}
HICON CWnd::SetIcon(HICON icon, BOOL big) {
    // TRUE and FALSE equal ICON_BIG and ICON_SMALL, so the flag serves as wParam unchanged. The
    // answer is the icon used before.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, static_cast<WPARAM>(big), reinterpret_cast<LPARAM>(icon)));
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
// Win32 takes a size here, not the far edges: 10, 20, 110, 70 becomes 100 by 50 at 10, 20.
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
    // A null insertAfter equals HWND_TOP, so the window moves to the top of the order unless flags
    // hold SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y,
                          width, height, flags);
}
void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}
void CWnd::ClientToScreen(LPPOINT point) const {
    ::ClientToScreen(m_hWnd, point);
}
void CWnd::ClientToScreen(LPRECT rect) const {
    // A RECT is laid out as two POINTs, so both corners are mapped in one call. The null handle
    // stands for the screen.
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::ScreenToClient(LPPOINT point) const {
    ::ScreenToClient(m_hWnd, point);
}
void CWnd::ScreenToClient(LPRECT rect) const {
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    // The whole screen is the area for a window that is neither a child nor owned.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = alternateOwner != nullptr ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is placed in its parent's client coordinates, so it is centred in the parent's
    // client area and alternateOwner has no say. Other windows use screen coordinates, as the
    // owner's rectangle does.
    if ((GetStyle() & WS_CHILD) != 0) {
        owner = ::GetParent(m_hWnd);
        ::GetClientRect(owner, &area);
    } else if (owner != nullptr) {
        ::GetWindowRect(owner, &area);
    }
    // A window 200 wide over an area from 100 to 500 gets its left edge at 100 + (400 - 200) / 2 =
    // 200. One wider than the area starts to the left of it.
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}
void CWnd::SetRedraw(BOOL redraw) {
    SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw));
}
void CWnd::SetFont(void* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
void* CWnd::GetFont() const {
    return reinterpret_cast<void*>(SendMessage(WM_GETFONT));
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    return ::SetTimer(m_hWnd, id, elapse, procedure);
}
BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return MessageBoxA(m_hWnd, text, caption, type);
}

// Does nothing by itself; a derived class overrides it to move its values, and UpdateData calls
// it.
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // The exchange object carries the direction in and the outcome back: TRUE reads the controls
    // into the members, FALSE fills the controls from them. Failed has to be asked after
    // DoDataExchange, which is where a value can be refused.
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.Failed() ? FALSE : TRUE;
}

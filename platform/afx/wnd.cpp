// CCmdTarget and CWnd: the handle map, attaching during creation, the window procedure and the
// dispatch through message maps (with notifications reflected to the control first).
#include "afx/wnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "afx/control_classes.h"
#include "afx/controls/control_base.h"
#include "afx/controls/dialog_manager.h"
#include "afx/data_exchange.h"
#include "win32/window_text.h"

namespace {

std::mutex mapMutex;
std::map<HWND, CWnd*>& Permanent() {
    static auto* const map = new std::map<HWND, CWnd*>;
    return *map;
}
thread_local std::map<HWND, std::unique_ptr<CWnd>> temporary;
thread_local CWnd* pendingCreation = nullptr;
thread_local std::vector<MSG> currentMessages;

void Insert(HWND window, CWnd* object) {
    std::lock_guard lock(mapMutex);
    Permanent()[window] = object;
}

void Erase(HWND window) {
    std::lock_guard lock(mapMutex);
    Permanent().erase(window);
}

// A temporary object of the control's own class, so casts to it are real.
std::unique_ptr<CWnd> MakeTemporary(HWND window) {
    char name[64] = {0};
    GetClassNameA(window, name, sizeof name);
    const std::string folded = win32::FoldName(name);
    if (folded == "BUTTON") {
        return std::make_unique<CButton>();
    }
    if (folded == "EDIT") {
        return std::make_unique<CEdit>();
    }
    if (folded == "STATIC") {
        return std::make_unique<CStatic>();
    }
    if (folded == "COMBOBOX") {
        return std::make_unique<CComboBox>();
    }
    if (folded == "LISTBOX") {
        return std::make_unique<CListBox>();
    }
    if (folded == "SYSLISTVIEW32") {
        return std::make_unique<CListCtrl>();
    }
    if (folded == "SYSTABCONTROL32") {
        return std::make_unique<CTabCtrl>();
    }
    if (folded == "MSCTLS_PROGRESS32") {
        return std::make_unique<CProgressCtrl>();
    }
    if (folded == "MSCTLS_UPDOWN32") {
        return std::make_unique<CSpinButtonCtrl>();
    }
    return std::make_unique<CWnd>();
}

void CreationHook(HWND window) {
    CWnd* object = pendingCreation;
    if (object == nullptr) {
        return;
    }
    pendingCreation = nullptr;
    object->SubclassWindow(window);
}

struct Registration {
    Registration() { afx::SetCreationHook(&CreationHook); }
};

void EnsureHooks() {
    static Registration registration;
    afx::SetPreTranslateHook(
        [](MSG* message, HWND stop) { return AfxWalkPreTranslate(stop, message) != FALSE; });
    afx::RegisterControlClasses();
}

}  // namespace

void AfxAttachPendingWindow(HWND window) {
    CreationHook(window);
}

void AfxSetPendingWindow(CWnd* window) {
    EnsureHooks();
    pendingCreation = window;
}

// CCmdTarget.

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
            if (entry->nCode == code && (reflected || (id >= entry->nID && id <= entry->nLastID))) {
                return entry;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, AfxCall* call) {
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
        const UINT state = GetMenuState(menu, m_nID, MF_BYCOMMAND);
        ModifyMenuA(menu, m_nID, MF_BYCOMMAND | (state & (MF_CHECKED | MF_GRAYED)), m_nID, text);
    }
}

// CWnd.

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

CWnd::CWnd() {
    EnsureHooks();
}

CWnd::~CWnd() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        // A window object that goes first takes its window with it (on its own thread).
        const HWND window = m_hWnd;
        Erase(window);
        if (m_pfnSuper != nullptr) {
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
        m_hWnd = nullptr;
        ::DestroyWindow(window);
    } else if (m_hWnd != nullptr) {
        Erase(m_hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    std::lock_guard lock(mapMutex);
    const auto found = Permanent().find(window);
    return found == Permanent().end() ? nullptr : found->second;
}

CWnd* CWnd::FromHandle(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    if (CWnd* permanent = FromHandlePermanent(window)) {
        return permanent;
    }
    auto& slot = temporary[window];
    if (!slot) {
        slot = MakeTemporary(window);
        slot->m_hWnd = window;
    }
    return slot.get();
}

void AfxUnlockTempMaps() {
    for (auto& [window, object] : temporary) {
        object->m_hWnd = nullptr;  // a temporary never owns its window
    }
    temporary.clear();
}

BOOL CWnd::Attach(HWND window) {
    if (window == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    m_hWnd = window;
    Insert(window, this);
    if (auto found = temporary.find(window); found != temporary.end()) {
        found->second->m_hWnd = nullptr;
        temporary.erase(found);
    }
    return TRUE;
}

HWND CWnd::Detach() {
    const HWND window = m_hWnd;
    if (window != nullptr) {
        Erase(window);
    }
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
    if (!Attach(window)) {
        return FALSE;
    }
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    if (previous != &AfxWndProc) {
        m_pfnSuper = previous;
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    const HWND control = ::GetDlgItem(AfxHwndOf(parent), static_cast<int>(id));
    return control != nullptr ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper != nullptr) {
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static const bool registered = [&] {
        WNDCLASSA windowClass{};
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = &AfxWndProc;
        windowClass.hCursor = cursor;
        windowClass.hbrBackground = background;
        windowClass.hIcon = icon;
        windowClass.lpszClassName = "AfxWnd";
        RegisterClassA(&windowClass);
        return true;
    }();
    (void)registered;
    return "AfxWnd";
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& create) {
    if (create.lpszClass == nullptr) {
        create.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    EnsureHooks();
    CREATESTRUCTA create{};
    create.dwExStyle = exStyle;
    create.lpszClass = className;
    create.lpszName = windowName;
    create.style = static_cast<LONG>(style);
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.hwndParent = parent;
    create.hMenu = idOrMenu;
    create.lpCreateParams = param;
    if (!PreCreateWindow(create)) {
        PostNcDestroy();
        return FALSE;
    }
    pendingCreation = this;
    const HWND window =
        CreateWindowExA(create.dwExStyle, create.lpszClass, create.lpszName,
                        static_cast<DWORD>(create.style), create.x, create.y, create.cx, create.cy,
                        create.hwndParent, create.hMenu, nullptr, create.lpCreateParams);
    pendingCreation = nullptr;
    if (window == nullptr) {
        return FALSE;
    }
    if (m_hWnd == nullptr) {
        SubclassWindow(window);  // a class of another library's that did not call the hook
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, AfxHwndOf(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::PostNcDestroy() {}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (object == nullptr && pendingCreation != nullptr) {
        // A window of the library's own class: attached at its first message, so WM_CREATE
        // reaches the object's map (frames and views make their children there).
        CreationHook(window);
        object = CWnd::FromHandlePermanent(window);
    }
    if (object == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    currentMessages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    currentMessages.pop_back();
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object) {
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
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    if (currentMessages.empty()) {
        return 0;
    }
    const MSG current = currentMessages.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::DispatchEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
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
    if (DispatchEntry(message, wParam, lParam, result)) {
        return TRUE;
    }
    // An owner-drawn control draws itself (DrawItem) unless its parent's map took the message.
    return message == WM_DRAWITEM && ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))
               ? TRUE
               : FALSE;
}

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
    UINT code = HIWORD(wParam);
    if (control != nullptr) {
        if (CWnd* child = FromHandlePermanent(control);
            child != nullptr && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) {
            return TRUE;  // the control handled its own notification
        }
    } else {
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

BOOL AfxWalkPreTranslate(HWND stop, MSG* message) {
    for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
        if (CWnd* object = CWnd::FromHandlePermanent(window)) {
            if (object->PreTranslateMessage(message)) {
                return TRUE;
            }
        }
        if (window == stop || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0) {
            break;
        }
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return PostMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        SendMessageA(child, message, wParam, lParam);
        if (deep) {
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
    char* buffer = text.GetBufferSetLength(length);
    GetWindowTextA(m_hWnd, buffer, length + 1);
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
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::SetParent(CWnd* parent) {
    return FromHandle(::SetParent(m_hWnd, AfxHwndOf(parent)));
}
CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}
CWnd* CWnd::GetTopLevelParent() const {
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
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style) {
        return FALSE;
    }
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style) {
        return FALSE;
    }
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    return TRUE;
}
CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}
BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr);
}
void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}
HICON CWnd::SetIcon(HICON icon, BOOL big) {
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
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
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
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = alternateOwner != nullptr ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if ((GetStyle() & WS_CHILD) != 0) {
        owner = ::GetParent(m_hWnd);
        ::GetClientRect(owner, &area);
    } else if (owner != nullptr) {
        ::GetWindowRect(owner, &area);
    }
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

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.Failed() ? FALSE : TRUE;
}

int CWnd::OnCreate(CREATESTRUCTA*) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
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
    if (draw == nullptr || draw->CtlType == ODT_MENU) {
        return FALSE;
    }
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

// CWnd and its window: the handle map, temporary objects of the control's own class, attaching
// an object during its window's creation, subclassing, creating and destroying.
#include <map>
#include <memory>
#include <mutex>

#include "afx/control_classes.h"
#include "afx/controls/control_base.h"
#include "afx/controls/dialog_manager.h"
#include "afx/wnd.h"
#include "win32/window_text.h"

namespace {

// Guards the permanent map, which all threads share. It is held just for one lookup or change,
// never while a message is sent, because a nested window procedure looks objects up again and this
// mutex is not recursive.
std::mutex mapMutex;
// The map is allocated once and never freed, so a CWnd with static storage that is destroyed at
// exit can still erase its entry.
std::map<HWND, CWnd*>& Permanent() {
    static auto* const map = new std::map<HWND, CWnd*>;
    return *map;
}
// Each thread keeps its own temporaries, so this map needs no lock.
thread_local std::map<HWND, std::unique_ptr<CWnd>> temporary;
// The object waiting for the window now being created. Per thread, because a window's creation
// messages arrive on the thread that creates it.
thread_local CWnd* pendingCreation = nullptr;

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
    // If the call fails the buffer stays empty, and a name of more than 63 characters is cut;
    // either way no comparison matches and a plain CWnd results.
    char name[64] = {0};
    GetClassNameA(window, name, sizeof name);
    const std::string folded = win32::FoldName(name);
    // Window class names ignore case, hence the folded name. The match is on the whole name, so an
    // application's own class built on a button gets a plain CWnd.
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
    // Cleared before subclassing: windows that the object creates while handling its first
    // messages would otherwise be attached to it as well.
    pendingCreation = nullptr;
    object->SubclassWindow(window);
}

struct Registration {
    Registration() { afx::SetCreationHook(&CreationHook); }
};

void EnsureHooks() {
    // The static makes the creation hook register once, at the first call; the two calls below it
    // run every time.
    static Registration registration;
    afx::SetPreTranslateHook(
        [](MSG* message, HWND stop) { return AfxWalkPreTranslate(stop, message) != FALSE; });
    afx::RegisterControlClasses();
}

}  // namespace

void AfxAttachPendingWindow(HWND window) {
    CreationHook(window);
}

// For windows created other than through CreateEx: the next one on this thread to reach the hook
// takes the object. Null withdraws it.
void AfxSetPendingWindow(CWnd* window) {
    EnsureHooks();
    pendingCreation = window;
}

CWnd::CWnd() {
    EnsureHooks();
}

CWnd::~CWnd() {
    // Also destroys a window that was merely attached, so call Detach first if the window must
    // outlive the object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        // A window object that goes first takes its window with it (on its own thread).
        const HWND window = m_hWnd;
        // The map entry, the procedure and m_hWnd all go before DestroyWindow, because that call
        // sends WM_DESTROY and WM_NCDESTROY at once and they must not reach a half-destroyed
        // object.
        Erase(window);
        if (m_pfnSuper != nullptr) {
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
        m_hWnd = nullptr;
        ::DestroyWindow(window);
    } else if (m_hWnd != nullptr) {
        // The window is already gone. Its entry must still go, since Windows reuses handles and a
        // new window could find the dead object.
        Erase(m_hWnd);
    }
}

// The lock covers the lookup alone; it does not keep the returned object alive.
CWnd* CWnd::FromHandlePermanent(HWND window) {
    std::lock_guard lock(mapMutex);
    const auto found = Permanent().find(window);
    return found == Permanent().end() ? nullptr : found->second;
}

// A temporary is reused for the same handle until AfxUnlockTempMaps or Attach discards it, so
// callers must not store the pointer.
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
        // With a handle left in it, the destructor run by clear() would destroy the real window.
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
    // The permanent object replaces this thread's temporary one. Pointers to the temporary that
    // were handed out earlier become invalid here.
    if (auto found = temporary.find(window); found != temporary.end()) {
        found->second->m_hWnd = nullptr;
        temporary.erase(found);
    }
    return TRUE;
}

// Leaves the window procedure as it is; UnsubclassWindow is the call that also restores it.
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
    // A window of the library's own class already has AfxWndProc. Saving that as m_pfnSuper would
    // make DefWindowProc call back into AfxWndProc without end.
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
        // Must come before Detach, which clears the handle needed here.
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static const bool registered = [&] {
        WNDCLASSA windowClass{};
        windowClass.style = classStyle;
        // Windows of this class have no earlier procedure, so m_pfnSuper stays null and their
        // defaults go to DefWindowProcA.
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

// An override may change any field, since CreateEx passes on what the structure holds afterwards.
// FALSE cancels the creation.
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
    // If the class never called the hook, the object is still pending and the next window created
    // on this thread would take it.
    pendingCreation = nullptr;
    // No member is touched on this path: when WM_CREATE answers -1, WM_NCDESTROY has already run
    // PostNcDestroy, and an override may have deleted the object.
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
    // Turns corners into a size: left 10, top 20, right 110, bottom 45 gives 100 by 25. For a
    // child window Windows reads the menu argument as the control's id.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, AfxHwndOf(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

// For a subclassed window, PostNcDestroy runs inside this call, so an object that deletes itself
// there must not be used afterwards.
BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::PostNcDestroy() {}

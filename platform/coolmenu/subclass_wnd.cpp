// The hooks of each window: the window's procedure is replaced by one that runs the hooks,
// newest first, and then the procedure the window had.
#include "coolmenu/subclass_wnd.h"

#include <algorithm>
#include <map>
#include <mutex>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

namespace {

struct HookChain {
    WNDPROC original = nullptr;
    std::vector<CSubclassWnd*> hooks;  // newest first
};

std::mutex chainsMutex;
std::map<HWND, HookChain>& Chains() {
    static auto* const chains = new std::map<HWND, HookChain>;
    return *chains;
}

LRESULT HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hook after `hook` on the window (null: the window's own procedure), and that procedure.
CSubclassWnd* NextHook(HWND window, const CSubclassWnd* hook, WNDPROC* original) {
    std::lock_guard lock(chainsMutex);
    const auto found = Chains().find(window);
    if (found == Chains().end()) {
        *original = nullptr;
        return nullptr;
    }
    *original = found->second.original;
    const std::vector<CSubclassWnd*>& hooks = found->second.hooks;
    if (hook == nullptr) {
        return hooks.empty() ? nullptr : hooks.front();
    }
    const auto at = std::find(hooks.begin(), hooks.end(), hook);
    return at == hooks.end() || at + 1 == hooks.end() ? nullptr : *(at + 1);
}

void Unhook(CSubclassWnd* hook, HWND window) {
    std::lock_guard lock(chainsMutex);
    const auto found = Chains().find(window);
    if (found == Chains().end()) {
        return;
    }
    std::vector<CSubclassWnd*>& hooks = found->second.hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    // Give the window its procedure back unless someone subclassed it after us; then our
    // procedure stays in its chain and passes everything straight on.
    if (hooks.empty() &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == &HookProcedure) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.original));
        Chains().erase(found);
    }
}

}  // namespace

// Runs one hook's WindowProc with the message it may pass on.
struct SubclassDispatch {
    static LRESULT Run(CSubclassWnd* hook, UINT message, WPARAM wParam, LPARAM lParam) {
        hook->current.push_back({message, wParam, lParam});
        const LRESULT result = hook->WindowProc(message, wParam, lParam);
        hook->current.pop_back();
        return result;
    }
    static void Release(CSubclassWnd* hook) { hook->m_hWnd = nullptr; }
};

namespace {

LRESULT PassOn(HWND window, const CSubclassWnd* after, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC original = nullptr;
    if (CSubclassWnd* next = NextHook(window, after, &original)) {
        return SubclassDispatch::Run(next, message, wParam, lParam);
    }
    return original != nullptr ? CallWindowProcA(original, window, message, wParam, lParam)
                               : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = PassOn(window, nullptr, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is gone: every hook on it lets go.
        std::lock_guard lock(chainsMutex);
        const auto found = Chains().find(window);
        if (found != Chains().end()) {
            for (CSubclassWnd* hook : found->second.hooks) {
                SubclassDispatch::Release(hook);
            }
            Chains().erase(found);
        }
    }
    return result;
}

}  // namespace

CSubclassWnd::~CSubclassWnd() {
    HookWindow(static_cast<HWND>(nullptr));
}

BOOL CSubclassWnd::HookWindow(HWND window) {
    if (window != nullptr && !IsWindow(window)) {
        return FALSE;
    }
    if (m_hWnd != nullptr) {
        Unhook(this, m_hWnd);
        m_hWnd = nullptr;
    }
    if (window == nullptr) {
        return TRUE;
    }
    {
        std::lock_guard lock(chainsMutex);
        HookChain& chain = Chains()[window];
        if (chain.original == nullptr) {
            chain.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookProcedure));
        }
        chain.hooks.insert(chain.hooks.begin(), this);
    }
    m_hWnd = window;
    return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT, WPARAM, LPARAM) {
    return Default();
}

LRESULT CSubclassWnd::Default() {
    if (current.empty() || m_hWnd == nullptr) {
        return 0;
    }
    const Current message = current.back();
    return PassOn(m_hWnd, this, message.message, message.wParam, message.lParam);
}

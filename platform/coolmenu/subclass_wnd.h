// CSubclassWnd: an object that sees a window's messages before the window's own procedure (and
// before the class library's object for it), without owning the window. Several hooks may share
// one window; the newest sees a message first and passes it on with Default(). A hook lets go
// by itself when its window is destroyed.
#pragma once

#include <vector>

#include "afx/wnd.h"

class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
  public:
    CSubclassWnd() = default;
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // Hooks the window (null: unhooks); a hook already on a window moves. FALSE for a handle
    // that names no window.
    virtual BOOL HookWindow(HWND window);
    BOOL HookWindow(CWnd* window) { return HookWindow(AfxHwndOf(window)); }
    BOOL IsHooked() const { return m_hWnd != nullptr; }

    HWND m_hWnd = nullptr;

  protected:
    // Sees every message of the hooked window; the default passes it on.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Passes the message being handled to the next hook, or to the window's own procedure.
    LRESULT Default();

  private:
    friend struct SubclassDispatch;
    struct Current {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Current> current;  // nested: a handler may send the window another message
};

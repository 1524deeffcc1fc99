// The desktop: the top-level windows by title and class, the foreground window, and the atom
// table behind RegisterWindowMessage. For now each process has its own (InProcessDesktop); the
// simulated computer's desktop, shared by every process, plugs in behind the same interface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace win32 {

struct DesktopWindow {
    HWND window = nullptr;
    std::string title;      // UTF-8
    std::string className;  // UTF-8
    DWORD processId = 0;
    DWORD threadId = 0;
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // The registered message number of `name` (ASCII letters folded), made on first use;
    // 0 when every number of 0xC000 to 0xFFFF is taken.
    virtual UINT RegisterMessageName(std::string_view name) = 0;

    // Top-level windows, newest (topmost) first.
    virtual void AddTopLevel(const DesktopWindow& window) = 0;
    virtual void SetTitle(HWND window, std::string_view title) = 0;
    virtual void RemoveTopLevel(HWND window) = 0;
    // The topmost window with exactly this title and (when given) this class, folded.
    virtual HWND FindTopLevel(const std::optional<std::string>& className,
                              const std::optional<std::string>& title) = 0;
    virtual std::vector<DesktopWindow> TopLevelWindows() = 0;

    // False when the window is not a top-level window of the desktop.
    virtual bool SetForeground(HWND window) = 0;
    virtual HWND Foreground() = 0;
};

// The desktop of this process's windows. Never null.
Desktop& CurrentDesktop();

// Installs `desktop` for the scope's life, then restores the previous one. Install it before
// the first window is made and end it after the last one is gone.
class DesktopScope {
  public:
    explicit DesktopScope(std::shared_ptr<Desktop> desktop);
    ~DesktopScope();
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

  private:
    std::shared_ptr<Desktop> previous;
};

std::shared_ptr<Desktop> MakeInProcessDesktop();

}  // namespace win32

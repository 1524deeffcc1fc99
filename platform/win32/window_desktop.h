// The desktop: the top-level windows by title and class, the foreground window, the atom table
// behind RegisterWindowMessage and the notification area. By default each process has its own
// (InProcessDesktop); the simulated computer's desktop, shared by every process, plugs in behind
// the same interface (platform/simclient's SimDesktop), and then also carries messages to the
// windows of other processes.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/notify_area.h"
#include "win32/types.h"

namespace win32 {

class Waitable;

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

    // A window this process's own table does not know: another process's, which the shared
    // desktop routes there, or none at all (the default: ERROR_INVALID_WINDOW_HANDLE).
    virtual BOOL PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Waits at most `timeout` of the clock for the other side's result, running what other
    // threads send the caller meanwhile (WaitAnsweringSends). False with the last error set.
    virtual bool SendToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    std::chrono::nanoseconds timeout, LRESULT& result);

    // The notification area (Shell_NotifyIcon). FALSE as Win32 answers: an add of an icon that
    // exists, a change or delete of one that does not.
    virtual BOOL NotifyIcon(DWORD operation, const NotifyIconEntry& icon) = 0;
    virtual std::vector<NotifyIconEntry> NotifyIcons() = 0;
    // A click on an icon: its owner gets the callback message, the icon's id in wParam and the
    // mouse message in lParam. FALSE when there is no such icon.
    virtual BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage) = 0;
};

// Waits until `done` is signalled or `timeout` of the clock has passed (false, ERROR_TIMEOUT),
// running the messages other threads send to the calling thread meanwhile, as a thread waiting
// in SendMessage does; so two threads (or processes) sending to each other both get answers.
bool WaitAnsweringSends(Waitable& done, std::chrono::nanoseconds timeout);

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

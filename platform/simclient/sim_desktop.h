// The desktop of the simulated computer as this process's window code sees it: a win32::Desktop
// whose windows, atom table, foreground window and notification area live in simhost, shared by
// every process, and which carries messages to other processes' windows and theirs to ours.
//
// Handles: our own windows keep their own handles (below 2^31); another process's window is
// the desktop's handle of it, its process's tag in the high half (desktop_wire.h). A handle of
// ours in the desktop's form is recognised and used as our own.
//
// Install it (InstallProcessDesktop, or a win32::DesktopScope in tests) before the process
// makes its first window; windows made before are not on the shared desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simclient/connection.h"
#include "simclient/desktop_delivery.h"
#include "win32/window_desktop.h"

namespace simclient {

class SimDesktop final : public win32::Desktop {
  public:
    // Joins the desktop over `connection`; null with `why` set when simhost does not answer.
    static std::shared_ptr<SimDesktop> Attach(std::shared_ptr<Connection> connection,
                                              std::string* why);
    ~SimDesktop() override;

    UINT RegisterMessageName(std::string_view name) override;
    void AddTopLevel(const win32::DesktopWindow& window) override;
    void SetTitle(HWND window, std::string_view title) override;
    void RemoveTopLevel(HWND window) override;
    HWND FindTopLevel(const std::optional<std::string>& className,
                      const std::optional<std::string>& title) override;
    std::vector<win32::DesktopWindow> TopLevelWindows() override;
    bool SetForeground(HWND window) override;
    HWND Foreground() override;
    BOOL PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool SendToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            std::chrono::nanoseconds timeout, LRESULT& result) override;
    BOOL NotifyIcon(DWORD operation, const win32::NotifyIconEntry& icon) override;
    std::vector<win32::NotifyIconEntry> NotifyIcons() override;
    BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage) override;

    std::uint32_t Tag() const { return tag; }
    // The desktop's handle of a window (ours by its own handle, or already the desktop's).
    std::uint64_t DesktopHandle(HWND window) const;
    // A desktop handle as this process uses it: our own windows by their own handle.
    HWND LocalHandle(std::uint64_t window) const;

  private:
    SimDesktop(std::shared_ptr<Connection> connection, std::uint32_t tag);

    const std::shared_ptr<Connection> connection;
    const std::uint32_t tag;
    std::shared_ptr<DesktopDelivery> delivery;
};

// Joins this process's connection (ProcessConnection) to simhost's desktop and installs it for
// the rest of the process's life. False with `why` set when simhost cannot be reached; the
// process then keeps its own desktop. Idempotent.
bool InstallProcessDesktop(std::string* why);

}  // namespace simclient

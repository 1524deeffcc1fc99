// The desktop of the simulated computer, shared by every process: the top-level windows of all
// processes by title and class, the foreground window, messages sent and posted to another
// process's window, the atom table behind RegisterWindowMessage, the notification area, and
// power broadcasts.
//
// A process joins with Attach and gets its tag, which its window handles carry (desktop_wire.h).
// Messages reach a process through its DesktopPeer, which never blocks: a send becomes a
// DeliverSent event and ends when the process replies with the call's number (Reply), or when
// the process goes away (Detach): nobody waits on a process that has gone.
//
// Thread-safe. Peers and completions are called after the desktop's lock is released, so either
// may call back into the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/desktop/desktop_wire.h"
#include "win32/notify_area.h"
#include "win32/types.h"

namespace simhost {

class DesktopPeer {
  public:
    virtual ~DesktopPeer() = default;
    // Run message `call` on window `window` (the process's own handle) and Reply with it.
    virtual void DeliverSent(std::uint32_t call, std::uint32_t window, UINT message,
                             std::uint64_t wParam, std::uint64_t lParam) = 0;
    virtual void DeliverPosted(std::uint32_t window, UINT message, std::uint64_t wParam,
                               std::uint64_t lParam) = 0;
};

// How a send ended: error 0 and the window procedure's result, or a Win32 error.
using SendDone = std::function<void(DWORD error, std::uint64_t result)>;

struct DesktopLimits {
    std::size_t windowsPerProcess = 10000;  // as Win32's handle quota per process
    std::size_t iconsPerProcess = 100;
    std::size_t sendsPerProcess = 1024;  // sends of one process waiting for their answers
};

class DesktopService {
  public:
    explicit DesktopService(DesktopLimits limits = {});
    DesktopService(const DesktopService&) = delete;
    DesktopService& operator=(const DesktopService&) = delete;

    // A process joins; its tag (never 0, never reused).
    std::uint32_t Attach(std::shared_ptr<DesktopPeer> peer, std::uint32_t pid);
    // The process is gone: its windows and icons vanish, and sends waiting on it end with
    // ERROR_INVALID_WINDOW_HANDLE. Idempotent.
    void Detach(std::uint32_t tag);

    // The number of a registered message (ASCII letters folded), 0xC000 to 0xFFFF; 0 for a
    // name that is empty or longer than 255 bytes, or when every number is taken.
    UINT RegisterMessage(std::string_view name);

    // Top-level windows of process `tag`, by their own handles. Win32 errors: 0 when done.
    DWORD AddWindow(std::uint32_t tag, std::uint32_t own, std::uint32_t thread,
                    std::string_view className, std::string_view title);
    DWORD SetTitle(std::uint32_t tag, std::uint32_t own, std::string_view title);
    DWORD RemoveWindow(std::uint32_t tag, std::uint32_t own);

    // The topmost window with exactly this title and (when given) this class, folded; 0 if
    // there is none.
    std::uint64_t Find(const std::optional<std::string>& className,
                       const std::optional<std::string>& title);
    // Topmost first.
    std::vector<desktopwire::WindowEntry> Windows();
    DWORD SetForeground(std::uint64_t window);
    std::uint64_t Foreground();

    // Sends from process `fromTag` (0: simhost itself) to any process's window; `done` runs
    // exactly once, possibly before Send returns.
    void Send(std::uint32_t fromTag, std::uint64_t window, UINT message, std::uint64_t wParam,
              std::uint64_t lParam, SendDone done);
    DWORD Post(std::uint64_t window, UINT message, std::uint64_t wParam, std::uint64_t lParam);
    // Process `tag` ran `call`. A reply to a call that was not sent to it is ignored.
    void Reply(std::uint32_t tag, std::uint32_t call, DWORD error, std::uint64_t result);

    // Shell_NotifyIcon of process `tag`.
    DWORD NotifyIcon(std::uint32_t tag, DWORD operation, const desktopwire::IconEntry& icon);
    std::vector<desktopwire::IconEntry> Icons();
    // A person's click: the icon's callback message is posted to its owner with the icon's id
    // in wParam and `mouseMessage` in lParam.
    DWORD ClickIcon(std::uint64_t owner, std::uint32_t id, UINT mouseMessage);

    // A message sent to every top-level window; `done` gets how many windows ran it, once all
    // have answered or gone.
    void Broadcast(UINT message, std::uint64_t wParam, std::uint64_t lParam,
                   std::function<void(std::uint32_t reached)> done);
    // WM_POWERBROADCAST with PBT_APMRESUMESUSPEND, broadcast.
    void PowerResume(std::function<void(std::uint32_t reached)> done);

  private:
    struct Process {
        std::shared_ptr<DesktopPeer> peer;
        std::uint32_t pid = 0;
        std::size_t windows = 0;
        std::size_t sendsWaiting = 0;
    };
    struct Pending {
        std::uint32_t target = 0;
        std::uint32_t from = 0;
        SendDone done;
    };
    using Actions = std::vector<std::function<void()>>;

    std::vector<desktopwire::WindowEntry>::iterator FindEntry(std::uint64_t window);
    void FinishCall(std::map<std::uint32_t, Pending>::iterator call, DWORD error,
                    std::uint64_t result, Actions& actions);
    static void Run(Actions& actions);

    const DesktopLimits limits;
    std::mutex mutex;
    std::uint32_t nextTag = 1;
    std::map<std::uint32_t, Process> processes;
    std::vector<desktopwire::WindowEntry> windows;  // topmost first
    std::uint64_t foreground = 0;
    std::map<std::string, UINT> atoms;
    UINT nextAtom;
    std::uint32_t nextCall = 1;
    std::map<std::uint32_t, Pending> calls;
    win32::NotifyArea notifyArea;  // owners are global handles, processes are tags
};

}  // namespace simhost

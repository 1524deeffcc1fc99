/*
 * Keeps the state that all attached processes share (their windows, topmost first, the foreground
 * window, pending sends, message atoms and notification icons) behind one mutex. A process must
 * Attach before it can add windows or receive messages, because its tag is the key that routes a
 * global window handle to its peer. Send records a pending call and hands it to the target's peer;
 * Reply or Detach later removes that record through FinishCall. Completions are gathered into a
 * list under the lock and run after it is released, so they can call back in here.
 */
#include "simhost/desktop/desktop_service.h"

#include <algorithm>

#include "win32/errors.h"
#include "win32/message_ids.h"
#include "win32/window_text.h"

namespace simhost {

using desktopwire::CutText;
using desktopwire::GlobalWindow;
using desktopwire::IconEntry;
using desktopwire::OwnOf;
using desktopwire::TagOf;
using desktopwire::WindowEntry;

namespace {

// The tag sits in the upper 32 bits of a global handle, so the round trip through HWND keeps it
// only where pointers are 64 bits wide.
HWND AsHwnd(std::uint64_t window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

std::uint64_t FromHwnd(HWND window) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}

// A process's own handle as a window of the desktop: never 0, below 2^31 (desktop_wire.h).
bool ValidOwn(std::uint32_t own) {
    return own != 0 && own < 0x80000000u;
}

}  // namespace

DesktopService::DesktopService(DesktopLimits limits)
    : limits(limits), nextAtom(kFirstRegisteredMessage) {}

// Call this with the mutex released: the mutex is not recursive, so a completion that re-enters
// the desktop would deadlock otherwise.
void DesktopService::Run(Actions& actions) {
    for (auto& action : actions) {
        action();
    }
}

std::uint32_t DesktopService::Attach(std::shared_ptr<DesktopPeer> peer, std::uint32_t pid) {
    std::lock_guard lock(mutex);
    if (nextTag >= 0x80000000u) {
        return 0;  // tags are never reused; two billion processes is the end of this computer
    }
    const std::uint32_t tag = nextTag++;
    processes.emplace(tag, Process{std::move(peer), pid, 0, 0});
    return tag;
}

void DesktopService::Detach(std::uint32_t tag) {
    Actions actions;
    {
        std::lock_guard lock(mutex);
        // Erasing the process first makes a repeated Detach return here, and means FinishCall no
        // longer finds this process as a sender whose count needs lowering.
        if (processes.erase(tag) == 0) {
            return;
        }
        std::erase_if(windows,
                      [&](const WindowEntry& entry) { return TagOf(entry.window) == tag; });
        if (TagOf(foreground) == tag) {
            foreground = 0;
        }
        notifyArea.RemoveProcess(tag);
        for (auto call = calls.begin(); call != calls.end();) {
            // FinishCall erases the entry, which invalidates its iterator, so the successor is
            // taken beforehand.
            auto next = std::next(call);
            if (call->second.target == tag) {
                FinishCall(call, ERROR_INVALID_WINDOW_HANDLE, 0, actions);
            } else if (call->second.from == tag) {
                // Its answer has nowhere to go; the call still ends when its target replies.
                call->second.from = 0;
            }
            call = next;
        }
    }
    Run(actions);
}

UINT DesktopService::RegisterMessage(std::string_view name) {
    if (name.empty() || name.size() > 255) {
        return 0;
    }
    std::lock_guard lock(mutex);
    // The next free number is inserted tentatively, so one lookup serves both cases: a known name
    // keeps its old number and `nextAtom` stays put, while a new name takes the number and
    // advances it. Once the range is used up the tentative entry is taken out again, so a failed
    // name is not remembered, yet names registered earlier still resolve.
    const auto [it, added] = atoms.try_emplace(win32::FoldName(name), nextAtom);
    if (added) {
        if (nextAtom > kLastRegisteredMessage) {
            atoms.erase(it);
            return 0;
        }
        ++nextAtom;
    }
    return it->second;
}

std::vector<WindowEntry>::iterator DesktopService::FindEntry(std::uint64_t window) {
    return std::find_if(windows.begin(), windows.end(),
                        [&](const WindowEntry& entry) { return entry.window == window; });
}

DWORD DesktopService::AddWindow(std::uint32_t tag, std::uint32_t own, std::uint32_t thread,
                                std::string_view className, std::string_view title) {
    std::lock_guard lock(mutex);
    auto process = processes.find(tag);
    if (process == processes.end() || !ValidOwn(own)) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    const std::uint64_t window = GlobalWindow(tag, own);
    if (FindEntry(window) != windows.end()) {
        return ERROR_ALREADY_EXISTS;
    }
    // The count in the process record stands in for scanning `windows`; it has to move together
    // with the list, up here and down in RemoveWindow.
    if (process->second.windows >= limits.windowsPerProcess) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    ++process->second.windows;
    // A new window goes to the front, which makes it topmost, but `foreground` is left as it was.
    windows.insert(windows.begin(), WindowEntry{window, process->second.pid, thread,
                                                CutText(className), CutText(title)});
    return ERROR_SUCCESS;
}

DWORD DesktopService::SetTitle(std::uint32_t tag, std::uint32_t own, std::string_view title) {
    std::lock_guard lock(mutex);
    auto entry = FindEntry(GlobalWindow(tag, own));
    if (entry == windows.end()) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    entry->title = CutText(title);
    return ERROR_SUCCESS;
}

DWORD DesktopService::RemoveWindow(std::uint32_t tag, std::uint32_t own) {
    std::lock_guard lock(mutex);
    const std::uint64_t window = GlobalWindow(tag, own);
    auto entry = FindEntry(window);
    if (entry == windows.end()) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    windows.erase(entry);
    if (auto process = processes.find(tag); process != processes.end()) {
        --process->second.windows;
    }
    // No other window is promoted: the foreground stays 0 until the next SetForeground.
    if (foreground == window) {
        foreground = 0;
    }
    // Nobody is left to hear a click on its icons.
    notifyArea.RemoveOwner(AsHwnd(window));
    return ERROR_SUCCESS;
}

std::uint64_t DesktopService::Find(const std::optional<std::string>& className,
                                   const std::optional<std::string>& title) {
    std::lock_guard lock(mutex);
    // Class names compare folded, titles compare exactly. An absent argument matches anything, so
    // with both absent the topmost window is returned.
    const std::string folded = className ? win32::FoldName(*className) : std::string();
    for (const WindowEntry& entry : windows) {
        if ((!title || entry.title == *title) &&
            (!className || win32::FoldName(entry.className) == folded)) {
            return entry.window;
        }
    }
    return 0;
}

std::vector<WindowEntry> DesktopService::Windows() {
    std::lock_guard lock(mutex);
    // Returns a copy made under the lock, so the caller can walk it while other threads change the
    // desktop.
    return windows;
}

DWORD DesktopService::SetForeground(std::uint64_t window) {
    std::lock_guard lock(mutex);
    auto entry = FindEntry(window);
    if (entry == windows.end()) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    // The foreground window comes to the top of the z-order.
    std::rotate(windows.begin(), entry, entry + 1);
    foreground = window;
    return ERROR_SUCCESS;
}

std::uint64_t DesktopService::Foreground() {
    std::lock_guard lock(mutex);
    return foreground;
}

// Needs the mutex held. It gives the sender its quota slot back, queues the completion for Run and
// erases the call, so `call` is invalid afterwards. A sender of 0 matches no process, since tags
// start at 1, and so has no count to lower.
void DesktopService::FinishCall(std::map<std::uint32_t, Pending>::iterator call, DWORD error,
                                std::uint64_t result, Actions& actions) {
    if (auto from = processes.find(call->second.from); from != processes.end()) {
        --from->second.sendsWaiting;
    }
    actions.push_back(
        [done = std::move(call->second.done), error, result] { done(error, result); });
    calls.erase(call);
}

// Only the target's tag and the range of its own handle are checked here; the window is not looked
// up in `windows`. A refusal runs `done` before returning, and `done` is still intact then because
// it is moved only on the accepted path.
void DesktopService::Send(std::uint32_t fromTag, std::uint64_t window, UINT message,
                          std::uint64_t wParam, std::uint64_t lParam, SendDone done) {
    std::shared_ptr<DesktopPeer> peer;
    std::uint32_t call = 0;
    DWORD refused = ERROR_SUCCESS;
    {
        std::lock_guard lock(mutex);
        auto target = processes.find(TagOf(window));
        auto from = processes.find(fromTag);
        if (target == processes.end() || !ValidOwn(OwnOf(window))) {
            refused = ERROR_INVALID_WINDOW_HANDLE;
        } else if (!desktopwire::CrossesProcesses(message)) {
            refused = ERROR_INVALID_PARAMETER;
        } else if (from != processes.end() && from->second.sendsWaiting >= limits.sendsPerProcess) {
            refused = ERROR_NOT_ENOUGH_QUOTA;
        } else {
            // The counter can wrap, so 0 and numbers still pending are skipped; a reused number
            // would let a reply finish the wrong call.
            do {
                call = nextCall++;
            } while (call == 0 || calls.contains(call));
            // The call is recorded before delivery, so a reply that arrives during DeliverSent
            // already finds it.
            calls.emplace(call, Pending{target->first, from != processes.end() ? fromTag : 0,
                                        std::move(done)});
            if (from != processes.end()) {
                ++from->second.sendsWaiting;
            }
            // The shared pointer keeps the peer alive for the delivery below, even if Detach drops
            // the process once the lock is released.
            peer = target->second.peer;
        }
    }
    if (refused != ERROR_SUCCESS) {
        done(refused, 0);
        return;
    }
    peer->DeliverSent(call, OwnOf(window), message, wParam, lParam);
}

DWORD DesktopService::Post(std::uint64_t window, UINT message, std::uint64_t wParam,
                           std::uint64_t lParam) {
    std::shared_ptr<DesktopPeer> peer;
    {
        std::lock_guard lock(mutex);
        auto target = processes.find(TagOf(window));
        if (target == processes.end() || !ValidOwn(OwnOf(window))) {
            return ERROR_INVALID_WINDOW_HANDLE;
        }
        if (!desktopwire::CrossesProcesses(message)) {
            return ERROR_INVALID_PARAMETER;
        }
        peer = target->second.peer;
    }
    peer->DeliverPosted(OwnOf(window), message, wParam, lParam);
    return ERROR_SUCCESS;
}

void DesktopService::Reply(std::uint32_t tag, std::uint32_t call, DWORD error,
                           std::uint64_t result) {
    Actions actions;
    {
        std::lock_guard lock(mutex);
        auto found = calls.find(call);
        // Finished calls are gone from the map, so a second reply, or one arriving after Detach
        // ended the call, falls out here without running anything twice.
        if (found == calls.end() || found->second.target != tag) {
            return;
        }
        FinishCall(found, error, result, actions);
    }
    Run(actions);
}

DWORD DesktopService::NotifyIcon(std::uint32_t tag, DWORD operation, const IconEntry& icon) {
    std::lock_guard lock(mutex);
    if (!processes.contains(tag) || icon.owner == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The quota applies only to an icon that is not there yet. With the limit of 100 reached,
    // adding a known owner and id still goes on to Apply, which decides the outcome.
    if (operation == NIM_ADD && notifyArea.CountOf(tag) >= limits.iconsPerProcess &&
        notifyArea.Find(AsHwnd(icon.owner), icon.id) == nullptr) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    win32::NotifyIconEntry entry;
    entry.owner = AsHwnd(icon.owner);
    entry.id = icon.id;
    entry.flags = icon.flags;
    entry.callbackMessage = icon.callbackMessage;
    entry.icon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(icon.icon));
    entry.tip = CutText(icon.tip, 512);
    // Holds the desktop tag, not the system pid, so that Detach can remove icons by process; Icons
    // turns it back into a pid.
    entry.processId = tag;
    entry.picture = icon.picture;
    return notifyArea.Apply(operation, entry) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

std::vector<IconEntry> DesktopService::Icons() {
    std::lock_guard lock(mutex);
    std::vector<IconEntry> icons;
    for (const win32::NotifyIconEntry& entry : notifyArea.Icons()) {
        auto process = processes.find(entry.processId);
        icons.push_back(IconEntry{
            FromHwnd(entry.owner), entry.id, entry.flags, entry.callbackMessage,
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.icon)),
            process != processes.end() ? process->second.pid : 0, entry.tip, entry.picture});
    }
    return icons;
}

DWORD DesktopService::ClickIcon(std::uint64_t owner, std::uint32_t id, UINT mouseMessage) {
    UINT callback = 0;
    {
        std::lock_guard lock(mutex);
        const win32::NotifyIconEntry* icon = notifyArea.Find(AsHwnd(owner), id);
        if (icon == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        if ((icon->flags & NIF_MESSAGE) == 0) {
            return ERROR_SUCCESS;  // an icon without a callback message tells nobody
        }
        // The number is copied out because `icon` points into state guarded by the lock, and the
        // lock must be released before Post takes it again.
        callback = icon->callbackMessage;
    }
    // Posted, not sent: a busy program does not hold up the person clicking.
    return Post(owner, callback, id, mouseMessage);
}

void DesktopService::PowerResume(std::function<void(std::uint32_t reached)> done) {
    Broadcast(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, std::move(done));
}

void DesktopService::Broadcast(UINT message, std::uint64_t wParam, std::uint64_t lParam,
                               std::function<void(std::uint32_t reached)> done) {
    struct Count {
        std::mutex mutex;
        std::size_t left = 0;
        std::uint32_t reached = 0;
        std::function<void(std::uint32_t)> done;
    };
    // Works on a snapshot: windows added later are not reached, and one whose process has detached
    // meanwhile still counts as answered, with an error.
    const std::vector<WindowEntry> targets = Windows();
    if (targets.empty()) {
        done(0);
        return;
    }
    auto count = std::make_shared<Count>();
    // The full count is set before the first Send, because a refused send completes at once.
    // Counting up inside the loop could bring it to zero early and finish the broadcast too soon.
    count->left = targets.size();
    count->done = std::move(done);
    for (const WindowEntry& target : targets) {
        // Sender 0 means no process's send quota is charged, however many windows there are.
        Send(0, target.window, message, wParam, lParam, [count](DWORD error, std::uint64_t) {
            std::function<void(std::uint32_t)> finish;
            std::uint32_t reached = 0;
            {
                std::lock_guard lock(count->mutex);
                // Each completion lowers `left`, but only successes raise `reached`: with three
                // windows of which one has gone, `done` gets 2.
                count->reached += error == ERROR_SUCCESS ? 1 : 0;
                if (--count->left == 0) {
                    finish = std::move(count->done);
                    reached = count->reached;
                }
            }
            if (finish) {
                // Runs outside the count's lock, and only in the completion that brought `left` to
                // zero.
                finish(reached);
            }
        });
    }
}

}  // namespace simhost

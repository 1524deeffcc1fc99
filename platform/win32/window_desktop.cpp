/*
 * Keeps the desktop state of one process in memory and decides which desktop the rest of the
 * window code talks to. InProcessDesktop guards its atoms, z-order, foreground window and icons
 * with one mutex, which its public overrides take themselves. CurrentDesktop reads an atomic
 * pointer and takes scopeMutex only while that is still null. DesktopScope swaps the installed
 * desktop and republishes the pointer under the same lock, so nested scopes must end in reverse
 * order. The two Desktop methods defined here are the defaults for a desktop that reaches no other
 * process.
 */
#include "win32/window_desktop.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "win32/errors.h"
#include "win32/message_ids.h"
#include "win32/messages.h"
#include "win32/window_text.h"

namespace win32 {

namespace {

class InProcessDesktop final : public Desktop {
  public:
    UINT RegisterMessageName(std::string_view name) override {
        std::lock_guard lock(mutex);
        const auto [it, added] = atoms.try_emplace(FoldName(name), nextAtom);
        if (added) {
            // The name is inserted before the range is checked, so a full table must take it out
            // again; otherwise the next lookup would return a number out of range. Names
            // registered earlier still resolve.
            if (nextAtom > kLastRegisteredMessage) {
                atoms.erase(it);
                return 0;
            }
            ++nextAtom;
        }
        return it->second;
    }

    void AddTopLevel(const DesktopWindow& window) override {
        std::lock_guard lock(mutex);
        // Index 0 is the top of the z-order, which FindTopLevel relies on to return the topmost
        // match.
        windows.insert(windows.begin(), window);
    }

    void SetTitle(HWND window, std::string_view title) override {
        std::lock_guard lock(mutex);
        if (auto it = Find(window); it != windows.end()) {
            it->title = title;
        }
    }

    void RemoveTopLevel(HWND window) override {
        std::lock_guard lock(mutex);
        if (auto it = Find(window); it != windows.end()) {
            windows.erase(it);
        }
        // Cleared even when the window was not in the list. No other window is promoted to the
        // foreground.
        if (foreground == window) {
            foreground = nullptr;
        }
        // Nobody is left to hear a click on its icons.
        notifyArea.RemoveOwner(window);
    }

    HWND FindTopLevel(const std::optional<std::string>& className,
                      const std::optional<std::string>& title) override {
        std::lock_guard lock(mutex);
        // An absent title or class matches anything, while an empty title matches only windows
        // whose title is empty.
        const std::string foldedClass = className ? FoldName(*className) : std::string();
        for (const DesktopWindow& window : windows) {
            if ((!title || window.title == *title) &&
                (!className || FoldName(window.className) == foldedClass)) {
                return window.window;
            }
        }
        return nullptr;
    }

    std::vector<DesktopWindow> TopLevelWindows() override {
        std::lock_guard lock(mutex);
        return windows;
    }

    // With windows A, B, C, bringing C forward gives C, A, B; the others keep their order.
    bool SetForeground(HWND window) override {
        std::lock_guard lock(mutex);
        auto it = Find(window);
        if (it == windows.end()) {
            return false;
        }
        // The foreground window comes to the top of the z-order.
        std::rotate(windows.begin(), it, it + 1);
        foreground = window;
        return true;
    }

    HWND Foreground() override {
        std::lock_guard lock(mutex);
        return foreground;
    }

    BOOL NotifyIcon(DWORD operation, const NotifyIconEntry& icon) override {
        std::lock_guard lock(mutex);
        if (!notifyArea.Apply(operation, icon)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return TRUE;
    }

    std::vector<NotifyIconEntry> NotifyIcons() override {
        std::lock_guard lock(mutex);
        return notifyArea.Icons();
    }

    BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage) override {
        // Copied out under the lock, because the found pointer refers into notifyArea and the
        // message is posted after the mutex is released.
        NotifyIconEntry icon;
        {
            std::lock_guard lock(mutex);
            const NotifyIconEntry* found = notifyArea.Find(owner, id);
            if (found == nullptr) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            icon = *found;
        }
        // Posted, not sent: the shell does not wait for a program that is busy.
        if ((icon.flags & NIF_MESSAGE) != 0) {
            PostMessageA(owner, icon.callbackMessage, id, static_cast<LPARAM>(mouseMessage));
        }
        // TRUE means the icon exists, even if it asked for no callback message.
        return TRUE;
    }

  private:
    // The caller must hold the mutex, which is not recursive.
    std::vector<DesktopWindow>::iterator Find(HWND window) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const DesktopWindow& entry) { return entry.window == window; });
    }

    std::mutex mutex;
    std::map<std::string, UINT> atoms;
    UINT nextAtom = kFirstRegisteredMessage;
    std::vector<DesktopWindow> windows;
    HWND foreground = nullptr;
    NotifyArea notifyArea;
};

std::mutex scopeMutex;
// Never destroyed: threads still running at exit may look a window up.
std::shared_ptr<Desktop>& Installed() {
    static auto* const installed = new std::shared_ptr<Desktop>(MakeInProcessDesktop());
    return *installed;
}
// A raw copy of Installed() for lookups without a lock. It owns nothing; the shared_ptr keeps the
// desktop alive.
std::atomic<Desktop*> current{nullptr};

}  // namespace

BOOL Desktop::PostToOtherProcess(HWND, UINT, WPARAM, LPARAM) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

bool Desktop::SendToOtherProcess(HWND, UINT, WPARAM, LPARAM, std::chrono::nanoseconds,
                                 LRESULT& result) {
    // Gives the caller a defined value on failure too.
    result = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

std::shared_ptr<Desktop> MakeInProcessDesktop() {
    return std::make_shared<InProcessDesktop>();
}

Desktop& CurrentDesktop() {
    Desktop* desktop = current.load(std::memory_order_acquire);
    if (desktop != nullptr) {
        return *desktop;
    }
    std::lock_guard lock(scopeMutex);
    current.store(Installed().get(), std::memory_order_release);
    return *Installed();
}

DesktopScope::DesktopScope(std::shared_ptr<Desktop> desktop) {
    std::lock_guard lock(scopeMutex);
    // Installed() makes the default desktop on first use, so previous is that default even if
    // nobody asked for a desktop before.
    previous = std::exchange(Installed(), std::move(desktop));
    current.store(Installed().get(), std::memory_order_release);
}

DesktopScope::~DesktopScope() {
    std::lock_guard lock(scopeMutex);
    Installed() = std::move(previous);
    current.store(Installed().get(), std::memory_order_release);
}

}  // namespace win32

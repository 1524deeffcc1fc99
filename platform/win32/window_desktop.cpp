#include "win32/window_desktop.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "win32/message_ids.h"
#include "win32/window_text.h"

namespace win32 {

namespace {

class InProcessDesktop final : public Desktop {
  public:
    UINT RegisterMessageName(std::string_view name) override {
        std::lock_guard lock(mutex);
        const auto [it, added] = atoms.try_emplace(FoldName(name), nextAtom);
        if (added) {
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
        if (foreground == window) {
            foreground = nullptr;
        }
    }

    HWND FindTopLevel(const std::optional<std::string>& className,
                      const std::optional<std::string>& title) override {
        std::lock_guard lock(mutex);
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

  private:
    std::vector<DesktopWindow>::iterator Find(HWND window) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const DesktopWindow& entry) { return entry.window == window; });
    }

    std::mutex mutex;
    std::map<std::string, UINT> atoms;
    UINT nextAtom = kFirstRegisteredMessage;
    std::vector<DesktopWindow> windows;
    HWND foreground = nullptr;
};

std::mutex scopeMutex;
// Never destroyed: threads still running at exit may look a window up.
std::shared_ptr<Desktop>& Installed() {
    static auto* const installed = new std::shared_ptr<Desktop>(MakeInProcessDesktop());
    return *installed;
}
std::atomic<Desktop*> current{nullptr};

}  // namespace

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
    previous = std::exchange(Installed(), std::move(desktop));
    current.store(Installed().get(), std::memory_order_release);
}

DesktopScope::~DesktopScope() {
    std::lock_guard lock(scopeMutex);
    Installed() = std::move(previous);
    current.store(Installed().get(), std::memory_order_release);
}

}  // namespace win32

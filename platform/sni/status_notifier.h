// The program's notification-area icon in a real Linux panel: a StatusNotifierItem on the
// session bus (libsystemd's sd-bus), registered with the panel's StatusNotifierWatcher. It
// mirrors what the program gave Shell_NotifyIcon (its tip as the title, its icon's picture as
// the icon name), and a person's click in the panel reaches the owner window as the icon's
// callback message, as a click in the simulated notification area does. Without a session bus
// or a watcher the program has the simulated notification area alone, as before.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "win32/notify_area.h"

namespace sni {

class StatusNotifier {
  public:
    StatusNotifier();
    ~StatusNotifier();
    StatusNotifier(const StatusNotifier&) = delete;
    StatusNotifier& operator=(const StatusNotifier&) = delete;

    // Connects to the session bus ($DBUS_SESSION_BUS_ADDRESS) and serves the item from a
    // thread of its own. False with `why` set when there is no bus.
    bool Start(const std::string& program, std::string* why);
    void Stop();
    // What the program did to its icon (NIM_ADD, NIM_MODIFY, NIM_DELETE); any thread. The item
    // shows the first icon the program added.
    void Apply(DWORD operation, const win32::NotifyIconEntry& icon);
    // Whether a watcher has taken the item.
    bool Registered() const { return registered; }
    // The item's bus name ("org.kde.StatusNotifierItem-PID-1").
    std::string ServiceName() const;

    struct Bus;

  private:
    void Run();

    std::unique_ptr<Bus> bus;
    std::string program;
    std::atomic<bool> stopping{false};
    std::atomic<bool> registered{false};
    std::thread thread;
};

// The icon name the item shows for an icon: "<program>-icon-<its resource id>", the platform
// keeping pictures as models without pixels.
std::string IconNameOf(const std::string& program, HICON icon);

// Mirrors this process's icons on the session bus from its first Shell_NotifyIcon on, when a
// session bus is there. Programs call it at start; a second call does nothing.
void MirrorNotifyIconsOnSessionBus(const std::string& program);

}  // namespace sni

// A private session bus for tests: a dbus-daemon of the test's own in a temporary directory,
// and a panel's StatusNotifierWatcher that takes items and counts their NewIcon signals.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Starts a throwaway message bus for a test and plays the panel on it. PrivateSessionBus spawns
// the daemon and publishes its address once a connection succeeds; Connect opens further
// connections to that address, and Watcher uses one to record what items tell it. Waiting goes
// through Eventually, which polls a condition up to a time limit. The bus has to outlive the
// watchers and connections that use it.
extern char** environ;

namespace sni_test {

using namespace std::chrono_literals;

inline constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// The condition is tested before the clock, so it runs at least once even with a zero limit. It is
// called repeatedly, and its side effects, such as draining a queue, add up.
template <class Done>
bool Eventually(Done done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Gives a connection the caller must close and release, or null on failure.
inline sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
        return nullptr;
    }
    sd_bus_set_address(bus, address.c_str());
    // Makes sd-bus introduce itself to the daemon when it starts, which gives the connection the
    // unique name that calls and name requests depend on.
    sd_bus_set_bus_client(bus, 1);
    if (sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// A panel's watcher: takes items and counts their NewIcon signals, on a thread of its own.
class Watcher {
  public:
    // The object, the signal match and the name are set up before the thread starts; from then on
    // only that thread uses the connection, since sd-bus connections are not for concurrent use.
    explicit Watcher(const std::string& address) : bus(Connect(address)) {
        if (bus == nullptr) {
            return;
        }
        sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher",
                                 "org.kde.StatusNotifierWatcher", kTable, this);
        sd_bus_match_signal(bus, nullptr, nullptr, "/StatusNotifierItem",
                            "org.kde.StatusNotifierItem", "NewIcon", OnNewIcon, this);
        named = sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) >= 0;
        thread = std::thread([this] {
            while (!stopping) {
                while (sd_bus_process(bus, nullptr) > 0) {
                }
                // The wait is in microseconds: at most 20 ms pass before the loop looks at
                // `stopping` again.
                sd_bus_wait(bus, 20000);
            }
        });
    }
    ~Watcher() {
        stopping = true;
        // Without a connection no thread was started, so there is nothing to join. Otherwise the
        // join must precede closing the bus the thread uses.
        if (thread.joinable()) {
            thread.join();
        }
        sd_bus_flush_close_unref(bus);
    }
    std::vector<std::string> Items() {
        std::lock_guard lock(mutex);
        return items;
    }

    sd_bus* bus = nullptr;
    bool named = false;
    std::atomic<int> newIcons{0};

  private:
    static int Register(sd_bus_message* message, void* self, sd_bus_error*) {
        const char* service = nullptr;
        sd_bus_message_read(message, "s", &service);
        auto* watcher = static_cast<Watcher*>(self);
        std::lock_guard lock(watcher->mutex);
        // Stored before the reply is sent, so a caller that has its answer already finds its name
        // in Items().
        watcher->items.push_back(service != nullptr ? service : "");
        return sd_bus_reply_method_return(message, "");
    }
    static int OnNewIcon(sd_bus_message*, void* self, sd_bus_error*) {
        ++static_cast<Watcher*>(self)->newIcons;
        return 0;
    }
    static constexpr sd_bus_vtable kTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    // Guards `items`, which the bus thread fills and the test's thread copies.
    std::mutex mutex;
    std::vector<std::string> items;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// The daemon, started on a socket in `directory`; `address` is empty when it did not start.
class PrivateSessionBus {
  public:
    static bool Installed() { return ::access(kDaemon, X_OK) == 0; }
    explicit PrivateSessionBus(const std::string& directory) {
        const std::string socket = directory + "/bus";
        const std::string wanted = "unix:path=" + socket;
        const std::string addressOption = "--address=" + wanted;
        // With --nofork the spawned process is the daemon itself, so its pid is the one to end and
        // wait for.
        const char* argv[] = {kDaemon, "--session", "--nofork", addressOption.c_str(), nullptr};
        if (::posix_spawn(&daemon, kDaemon, nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            // Keeps the destructor from signalling: a pid of -1 given to kill would mean every
            // process it may reach.
            daemon = -1;
            return;
        }
        // The socket's file is there before the daemon listens on it: ready once it answers.
        if (Eventually([&] {
                sd_bus* probe = std::filesystem::exists(socket) ? Connect(wanted) : nullptr;
                const bool answers = probe != nullptr;
                // Each probe is closed before the next try; a null one is accepted.
                sd_bus_flush_close_unref(probe);
                return answers;
            })) {
            address = wanted;
        }
    }
    ~PrivateSessionBus() {
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    std::string address;

  private:
    pid_t daemon = -1;
};

}  // namespace sni_test

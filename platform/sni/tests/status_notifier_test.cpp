// The notification area's icon as a StatusNotifierItem, on a private session bus (a
// dbus-daemon of the test's own) with a watcher of the test's own standing in for a panel: the
// watcher is given the item, sees its icon change between two pictures, and a click in the
// panel reaches the owner window as the icon's callback message.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "sni/status_notifier.h"
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/shell_notify.h"
#include "win32/window.h"

extern char** environ;

namespace sni {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr UINT kCallback = WM_APP + 7;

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

sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
        return nullptr;
    }
    sd_bus_set_address(bus, address.c_str());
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
                sd_bus_wait(bus, 20000);
            }
        });
    }
    ~Watcher() {
        stopping = true;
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

    std::mutex mutex;
    std::vector<std::string> items;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

class StatusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(kDaemon, X_OK) != 0) {
            GTEST_SKIP() << kDaemon << " is not installed (scripts/install-deps installs it)";
        }
        char pattern[] = "/tmp/sni_test_XXXXXX";
        directory = ::mkdtemp(pattern);
        const std::string socket = directory + "/bus";
        address = "unix:path=" + socket;
        const std::string addressOption = "--address=" + address;
        const char* argv[] = {kDaemon, "--session", "--nofork", addressOption.c_str(), nullptr};
        ASSERT_EQ(
            ::posix_spawn(&daemon, kDaemon, nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(socket); }))
            << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "Status Notifier Test";
        RegisterClassA(&windowClass);
        owner = CreateWindowExA(0, windowClass.lpszClassName, "tray", WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        if (owner != nullptr) {
            DestroyWindow(owner);
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    win32::NotifyIconEntry Icon(LPCSTR picture) const {
        win32::NotifyIconEntry icon;
        icon.owner = owner;
        icon.id = 1;
        icon.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        icon.callbackMessage = kCallback;
        icon.icon = LoadIconA(nullptr, picture);
        icon.tip = "Halvo AX10: Lobby";
        return icon;
    }
    // The mouse messages the owner's callback received, in order.
    std::vector<LPARAM> Callbacks(std::size_t expected) const {
        std::vector<LPARAM> got;
        Eventually([&] {
            MSG message{};
            while (PeekMessageA(&message, owner, kCallback, kCallback, PM_REMOVE) != FALSE) {
                EXPECT_EQ(message.wParam, 1u);  // the icon's id
                got.push_back(message.lParam);
            }
            return got.size() >= expected;
        });
        return got;
    }

    std::string directory;
    std::string address;
    pid_t daemon = -1;
    HWND owner = nullptr;
};

std::string IconNameOnBus(sd_bus* bus, const std::string& service) {
    char* name = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string value;
    if (sd_bus_get_property_string(bus, service.c_str(), "/StatusNotifierItem",
                                   "org.kde.StatusNotifierItem", "IconName", &error, &name) >= 0) {
        value = name;
    }
    std::free(name);
    sd_bus_error_free(&error);
    return value;
}

TEST_F(StatusNotifierTest, APanelSeesTheIconItsChangesAndGivesItsClicksToTheOwner) {
    Watcher watcher(address);
    ASSERT_TRUE(watcher.named);
    StatusNotifier item;
    std::string why;
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    item.Apply(NIM_ADD, Icon(IDI_APPLICATION));
    ASSERT_TRUE(Eventually([&] { return item.Registered(); }));
    EXPECT_EQ(watcher.Items(), std::vector<std::string>{item.ServiceName()});

    sd_bus* panel = Connect(address);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(IconNameOnBus(panel, item.ServiceName()), "skylet-icon-32512");
    // The other state's picture: the panel is told, and reads the new one.
    win32::NotifyIconEntry changed = Icon(IDI_EXCLAMATION);
    changed.flags = NIF_ICON;
    item.Apply(NIM_MODIFY, changed);
    EXPECT_TRUE(Eventually([&] { return watcher.newIcons.load() == 1; }));
    EXPECT_EQ(IconNameOnBus(panel, item.ServiceName()), "skylet-icon-32515");

    // A click in the panel is a double click on the icon; the right button asks for its menu.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ASSERT_GE(
        sd_bus_call_method(panel, item.ServiceName().c_str(), "/StatusNotifierItem",
                           "org.kde.StatusNotifierItem", "Activate", &error, nullptr, "ii", 10, 10),
        0)
        << error.message;
    EXPECT_EQ(Callbacks(4),
              (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    ASSERT_GE(sd_bus_call_method(panel, item.ServiceName().c_str(), "/StatusNotifierItem",
                                 "org.kde.StatusNotifierItem", "ContextMenu", &error, nullptr, "ii",
                                 10, 10),
              0);
    EXPECT_EQ(Callbacks(2), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    sd_bus_error_free(&error);

    // The icon goes: so does the item's name from the bus.
    item.Apply(NIM_DELETE, Icon(IDI_APPLICATION));
    EXPECT_TRUE(Eventually([&] { return IconNameOnBus(panel, item.ServiceName()).empty(); }));
    sd_bus_flush_close_unref(panel);
}

TEST_F(StatusNotifierTest, WithoutAWatcherTheIconStaysInTheNotificationAreaAlone) {
    StatusNotifier item;
    std::string why;
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    item.Apply(NIM_ADD, Icon(IDI_APPLICATION));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(item.Registered());
    // A panel that starts later takes it at the next try.
    Watcher watcher(address);
    ASSERT_TRUE(watcher.named);
    EXPECT_TRUE(Eventually([&] { return item.Registered(); }, 5s));
}

TEST(StatusNotifierBus, NoSessionBusIsSaid) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    StatusNotifier item;
    std::string why;
    EXPECT_FALSE(item.Start("skylet", &why));
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
    if (saved != nullptr) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace
}  // namespace sni

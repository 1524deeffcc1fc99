/*
 * Shows one of the program's notification area icons as a StatusNotifierItem on the session bus.
 * The program's threads hand icon operations to Apply, which records the icon and what changed
 * under a mutex. A thread of its own runs the bus: it takes those changes, claims or releases the
 * item's name, registers with the panel's watcher, sends signals and answers calls. Clicks go the
 * other way, posted to the icon's owner as window messages. Start must succeed before anything is
 * served, and Stop joins the thread before the bus objects are released.
 */
#include "sni/status_notifier.h"

#include "sni/dbus_menu.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/image_pixels.h"
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/shell_notify.h"
#include "win32/window.h"

namespace sni {

namespace {

constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
// The shortest time between two attempts to register with the watcher.
constexpr auto kRegisterRetry = std::chrono::seconds(2);

}  // namespace

// Everything the bus callbacks need, reached through a plain pointer as their userdata, so it must
// stay at one address while the slot lives. Once Start has launched the thread, the name and
// registration state here is the thread's alone and takes no lock.
struct StatusNotifier::Bus {
    sd_bus* connection = nullptr;
    sd_bus_slot* slot = nullptr;
    std::string program;
    std::string service;
    bool named = false;
    // Starts at the clock's epoch, so the first attempt to register need not wait.
    std::chrono::steady_clock::time_point nextRegister{};
    // Guarded by `mutex`: what the program's threads gave, for the bus thread.
    std::mutex mutex;
    // The single icon the item stands for; empty means that no item should be on the bus.
    std::optional<win32::NotifyIconEntry> icon;
    // Apply sets these two flags and Run takes and clears them, so several changes within one pass
    // become one signal.
    bool iconChanged = false;
    bool tipChanged = false;
    DbusMenu menu;  // the bus thread's

    // Gives a copy, so callers can build replies or post messages without holding the lock against
    // the program's threads.
    std::optional<win32::NotifyIconEntry> Shown() {
        std::lock_guard lock(mutex);
        return icon;
    }
};

// Builds the theme name from the picture's resource id: program "app" with icon 101 gives
// "app-icon-101". Without an icon, or for one that cannot be described, the program's own name
// serves.
std::string IconNameOf(const std::string& program, HICON icon) {
    win32::ImageKind kind{};
    SIZE size{};
    UINT id = 0;
    if (icon == nullptr || !win32::DescribeImage(icon, &kind, &size, &id)) {
        return program;
    }
    return program + "-icon-" + std::to_string(id);
}

namespace {

// a(iiay): the icon's pixels for panels without our icon theme (all of them): width, height and
// ARGB32 in network byte order. Empty for a picture without pixels.
int AppendPixmaps(sd_bus_message* reply, HICON icon) {
    const std::shared_ptr<const win32::ImagePixels> pixels =
        icon != nullptr ? win32::ImagePixelsOf(icon) : nullptr;
    // The array is opened and closed even when there are no pixels, as the property must still
    // have its type.
    int result = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (result >= 0 && pixels && !pixels->argb.empty()) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(pixels->argb.size() * 4);
        for (const std::uint32_t argb : pixels->argb) {
            // Shifting the bytes out, highest first, gives the same order on any host: 0xFF102030
            // becomes FF 10 20 30.
            bytes.insert(
                bytes.end(),
                {static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                 static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)});
        }
        // The array holds a single struct, the picture in the one size it has.
        result = sd_bus_message_open_container(reply, 'r', "iiay");
        if (result >= 0) {
            result = sd_bus_message_append(reply, "ii", pixels->width, pixels->height);
        }
        if (result >= 0) {
            result = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(reply);
        }
    }
    return result < 0 ? result : sd_bus_message_close_container(reply);
}

// Serves all the item's properties by name. The icon is copied once at the top, so the values in
// one answer agree with each other even if a program thread changes the icon meanwhile. With no
// icon the tip is empty and the icon name is the program's.
int Property(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
             sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    auto* bus = static_cast<StatusNotifier::Bus*>(userdata);
    const std::optional<win32::NotifyIconEntry> icon = bus->Shown();
    const std::string name = property;
    const std::string tip = icon ? icon->tip : std::string();
    const std::string iconName = IconNameOf(bus->program, icon ? icon->icon : nullptr);
    if (name == "Category") {
        return sd_bus_message_append(reply, "s", "Hardware");
    }
    if (name == "Id") {
        return sd_bus_message_append(reply, "s", bus->program.c_str());
    }
    if (name == "Title") {
        return sd_bus_message_append(reply, "s", tip.c_str());
    }
    if (name == "Status") {
        return sd_bus_message_append(reply, "s", "Active");
    }
    if (name == "IconName") {
        return sd_bus_message_append(reply, "s", iconName.c_str());
    }
    if (name == "IconPixmap") {
        return AppendPixmaps(reply, icon ? icon->icon : nullptr);
    }
    if (name == "ItemIsMenu") {
        return sd_bus_message_append(reply, "b", 0);  // the primary click is Activate
    }
    if (name == "Menu") {
        // The menu is served by DbusMenu on this same connection, so its path alone is enough.
        return sd_bus_message_append(reply, "o", DbusMenu::kPath);
    }
    if (name == "ToolTip") {
        // (icon name, icon pixmaps, title, description)
        int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        // The fields are appended in the order of the struct's signature, and the first failure
        // skips the rest.
        if (result >= 0) {
            result = sd_bus_message_append(reply, "s", iconName.c_str());
        }
        if (result >= 0) {
            result = AppendPixmaps(reply, icon ? icon->icon : nullptr);
        }
        if (result >= 0) {
            result = sd_bus_message_append(reply, "ss", tip.c_str(), "");
        }
        return result < 0 ? result : sd_bus_message_close_container(reply);
    }
    return -EINVAL;
}

// A person's click in the panel, as the owner's callback message: what a click on the icon in
// the notification area sends (wParam the icon's id, lParam the mouse message).
void Click(StatusNotifier::Bus* bus, std::initializer_list<UINT> mouseMessages) {
    const std::optional<win32::NotifyIconEntry> icon = bus->Shown();
    // Without NIF_MESSAGE the owner gave no callback message, so there is nothing to post.
    if (!icon || (icon->flags & NIF_MESSAGE) == 0) {
        return;
    }
    for (const UINT message : mouseMessages) {
        // Posted, not sent, so the bus thread does not wait for the owner's window to handle the
        // click.
        PostMessageA(icon->owner, icon->callbackMessage, icon->id, static_cast<LPARAM>(message));
    }
}

// Activate: the panel's primary click. The notification area's icons act on a double click
// (Skylet opens Ravlan so), and a panel has no double click of its own: it is one.
int Activate(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    // A double click's own order: the second press comes as WM_LBUTTONDBLCLK in place of another
    // WM_LBUTTONDOWN. The position the panel passes is not read.
    Click(static_cast<StatusNotifier::Bus*>(userdata),
          {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    return sd_bus_reply_method_return(message, "");
}

// Posts a single left click, without the double click that Activate adds.
int SecondaryActivate(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    Click(static_cast<StatusNotifier::Bus*>(userdata), {WM_LBUTTONDOWN, WM_LBUTTONUP});
    return sd_bus_reply_method_return(message, "");
}

// The right button: the program opens its own menu on the callback, as in the notification area.
int ContextMenu(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    Click(static_cast<StatusNotifier::Bus*>(userdata), {WM_RBUTTONDOWN, WM_RBUTTONUP});
    // The reply goes out whether or not an icon was there to take the click.
    return sd_bus_reply_method_return(message, "");
}

// Acknowledges the call and posts nothing to the owner.
int Scroll(sd_bus_message* message, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(message, "");
}

// Properties marked CONST may be kept by a panel for good, so they must not depend on the icon.
// Title, icon and tooltip do, and Run announces their changes. The signatures must match what the
// handlers append.
const sd_bus_vtable kItemTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", Property, 0, 0),
    SD_BUS_PROPERTY("Status", "s", Property, 0, 0),
    SD_BUS_PROPERTY("IconName", "s", Property, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", Property, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", Property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", Property, 0, 0),
    SD_BUS_METHOD("Activate", "ii", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", SecondaryActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", ContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", Scroll, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Opens no connection. The shared state exists from here on, so Apply may record an icon before
// Start.
StatusNotifier::StatusNotifier() : bus(std::make_unique<Bus>()) {}

// The thread uses this object and must end first; destroying a joinable std::thread would also
// terminate the process.
StatusNotifier::~StatusNotifier() {
    Stop();
}

// Empty until Start has built the name.
std::string StatusNotifier::ServiceName() const {
    return bus->service;
}

// Opens the bus, adds the item, then its menu, and launches the thread last, when nothing is left
// to set up. While running, a further call returns true and keeps the first name. `why` is written
// on failure without a check, so it must not be null.
bool StatusNotifier::Start(const std::string& name, std::string* why) {
    if (thread.joinable()) {
        return true;
    }
    program = name;
    bus->program = name;
    // The process id keeps programs apart on the bus: process 4321 asks for
    // org.kde.StatusNotifierItem-4321-1. The name is claimed later, by Run, once there is an icon.
    bus->service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    int result = sd_bus_open_user(&bus->connection);
    if (result < 0) {
        *why = std::string("no session bus: ") + std::strerror(-result);
        bus->connection = nullptr;
        return false;
    }
    result = sd_bus_add_object_vtable(bus->connection, &bus->slot, kPath, kInterface, kItemTable,
                                      bus.get());
    if (result >= 0) {
        // A command chosen in the panel's menu: what TrackPopupMenu sends for a choice.
        Bus* served = bus.get();
        // Runs on the bus thread when the panel's menu passes on a command. It looks up the icon
        // at that moment, so the command goes to the current owner, and is dropped when the icon
        // has gone.
        result = bus->menu.Attach(bus->connection, [served](UINT command) {
            if (const std::optional<win32::NotifyIconEntry> icon = served->Shown()) {
                PostMessageA(icon->owner, WM_COMMAND, command, 0);
            }
        });
    }
    if (result < 0) {
        *why = std::string("the item cannot be served: ") + std::strerror(-result);
        // Both registrations are undone before the connection they belong to is closed. The thread
        // has not started, so Start can be tried again.
        bus->menu.Detach();
        bus->slot = sd_bus_slot_unref(bus->slot);
        bus->connection = sd_bus_flush_close_unref(bus->connection);
        return false;
    }
    // Must be cleared before the thread starts, or after an earlier Stop the new thread would
    // leave its loop at once.
    stopping = false;
    thread = std::thread([this] { Run(); });
    return true;
}

// Does nothing when no thread runs. Must not be called on the bus thread, which would then join
// itself.
void StatusNotifier::Stop() {
    if (!thread.joinable()) {
        return;
    }
    stopping = true;
    // Run uses the connection and the menu without a lock, so they are released only after it has
    // ended. An idle thread sees `stopping` when its wait runs out, within about a tenth of a
    // second.
    thread.join();
    bus->menu.Detach();
    bus->slot = sd_bus_slot_unref(bus->slot);
    bus->connection = sd_bus_flush_close_unref(bus->connection);
    registered = false;
}

// Records the operation and returns, without touching the bus, so any thread may call it; Run acts
// on the change in its next pass.
void StatusNotifier::Apply(DWORD operation, const win32::NotifyIconEntry& icon) {
    std::lock_guard lock(bus->mutex);
    // The first icon added becomes the item. Adding the same icon again goes on below and is
    // treated as a modification.
    if (operation == NIM_ADD && !bus->icon) {
        bus->icon = icon;
        bus->iconChanged = bus->tipChanged = true;
        return;
    }
    // An icon is known by its owner window and its id together.
    if (!bus->icon || bus->icon->owner != icon.owner || bus->icon->id != icon.id) {
        return;  // another icon of the program's: the item shows its first
    }
    if (operation == NIM_DELETE) {
        bus->icon.reset();
        // Run takes the item off the bus because the icon is empty, not because of this flag.
        bus->iconChanged = true;
        return;
    }
    // The flags say which fields of the entry are filled in; the others must not overwrite what is
    // kept. Setting the same picture again raises no signal.
    if ((icon.flags & NIF_ICON) != 0 && icon.icon != bus->icon->icon) {
        bus->icon->icon = icon.icon;
        bus->iconChanged = true;
    }
    if ((icon.flags & NIF_TIP) != 0 && icon.tip != bus->icon->tip) {
        bus->icon->tip = icon.tip;
        bus->tipChanged = true;
    }
    if ((icon.flags & NIF_MESSAGE) != 0) {
        // No signal is needed: Click reads the callback message afresh for each click, and the
        // flag added below lets it post.
        bus->icon->callbackMessage = icon.callbackMessage;
        bus->icon->flags |= NIF_MESSAGE;
    }
}

// Each pass takes the changes, settles the name, then signals, registers, polls the menu and
// serves waiting calls. The name comes first, as the later steps depend on it.
void StatusNotifier::Run() {
    sd_bus* connection = bus->connection;
    while (!stopping) {
        bool shown = false;
        bool iconChanged = false;
        bool tipChanged = false;
        {
            std::lock_guard lock(bus->mutex);
            shown = bus->icon.has_value();
            // Swapping with false reads and clears the flag in one step under the lock, so a
            // change made right after is kept for the next pass.
            std::swap(iconChanged, bus->iconChanged);
            std::swap(tipChanged, bus->tipChanged);
        }
        if (shown && !bus->named) {
            // If the name is refused, `named` stays false and the next pass asks again.
            bus->named = sd_bus_request_name(connection, bus->service.c_str(), 0) >= 0;
        } else if (!shown && bus->named) {
            // The icon went: so does the item, as its name leaves the bus.
            sd_bus_release_name(connection, bus->service.c_str());
            bus->named = false;
            // Cleared with the name, so that an icon added later is registered anew.
            registered = false;
        }
        // Changes made before registration need no signal, because the properties are answered
        // from the current icon whenever a panel reads them.
        if (bus->named && registered) {
            if (iconChanged) {
                sd_bus_emit_signal(connection, kPath, kInterface, "NewIcon", "");
            }
            if (tipChanged) {
                sd_bus_emit_signal(connection, kPath, kInterface, "NewTitle", "");
                sd_bus_emit_signal(connection, kPath, kInterface, "NewToolTip", "");
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (bus->named && !registered && now >= bus->nextRegister) {
            // No watcher yet (no panel, or one that starts later): asked again now and then;
            // meanwhile the simulated notification area shows the icon alone.
            sd_bus_error error = SD_BUS_ERROR_NULL;
            registered = sd_bus_call_method(
                             connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem", &error,
                             nullptr, "s", bus->service.c_str()) >= 0;
            sd_bus_error_free(&error);
            // Set after a success as well: if the item registers at 10 s and the icon is removed
            // and added again at 11 s, the next registration waits until 12 s.
            bus->nextRegister = now + kRegisterRetry;
        }
        if (bus->named) {
            // While the item has no name the menu is not polled, but the change count is kept, so
            // the first poll afterwards still sees what was missed.
            bus->menu.Poll();
        }
        // Emptied before waiting, as sd-bus may hold messages it has already read, for which the
        // socket would not wake the wait.
        while (sd_bus_process(connection, nullptr) > 0) {
        }
        // Neither Apply nor Stop wakes this thread, so the timeout bounds how late their changes
        // are seen.
        sd_bus_wait(connection, 100000);  // µs: changes are looked at ten times a second
    }
}

// Installs the observer once for the process; later calls return early, so the first program name
// stays. The mutex makes the test and the set one step for callers on several threads.
void MirrorNotifyIconsOnSessionBus(const std::string& program) {
    static std::mutex mutex;
    static bool installed = false;
    std::lock_guard lock(mutex);
    if (installed) {
        return;
    }
    installed = true;
    win32::SetNotifyIconObserver([program](DWORD operation, const win32::NotifyIconEntry& icon) {
        // Started at the first icon: a program without one never touches the bus.
        static StatusNotifier* notifier = nullptr;
        static std::once_flag tried;
        // Start is tried once: if it fails, say for want of a session bus, `notifier` stays null
        // and later icons are passed over here. call_once makes other threads wait for the
        // outcome, so the pointer can be read afterwards without a lock.
        std::call_once(tried, [&program] {
            auto* started = new StatusNotifier();
            std::string why;
            if (started->Start(program, &why)) {
                notifier = started;  // serves for the process's life
            } else {
                delete started;
            }
        });
        if (notifier != nullptr) {
            // The operation that caused the start is applied too, so the first icon is not lost.
            notifier->Apply(operation, icon);
        }
    });
}

}  // namespace sni

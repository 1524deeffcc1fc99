// The notification area's icon as a StatusNotifierItem, on a private session bus (a
// dbus-daemon of the test's own) with a watcher of the test's own standing in for a panel: the
// watcher is given the item, sees its icon change between two pictures, and a click in the
// panel reaches the owner window as the icon's callback message.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "private_session_bus.h"
#include "sni/dbus_menu.h"
#include "sni/status_notifier.h"
#include "win32/image_pixels.h"
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/shell_notify.h"
#include "win32/window.h"

namespace sni {
namespace {

using namespace std::chrono_literals;
using sni_test::Connect;
using sni_test::Eventually;
using sni_test::PrivateSessionBus;
using sni_test::Watcher;

// Lies in the range Windows leaves to applications, so the owner's queue can be filtered for it
// without catching system messages.
constexpr UINT kCallback = WM_APP + 7;

// Gives each test its own bus and an owner window. The window belongs to the test's thread, so
// that thread must be the one to read its messages.
class StatusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateSessionBus::Installed()) {
            GTEST_SKIP() << sni_test::kDaemon
                         << " is not installed (scripts/install-deps installs it)";
        }
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X's.
        char pattern[] = "/tmp/sni_test_XXXXXX";
        directory = ::mkdtemp(pattern);
        daemon = std::make_unique<PrivateSessionBus>(directory);
        address = daemon->address;
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "Status Notifier Test";
        // The result is not checked: a later test in the same process finds the class already
        // registered, and the window creation below shows whether it is usable.
        RegisterClassA(&windowClass);
        owner = CreateWindowExA(0, windowClass.lpszClassName, "tray", WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // googletest calls TearDown after a skipped or failed SetUp too, so the window may be null
        // and the daemon absent.
        if (owner != nullptr) {
            DestroyWindow(owner);
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The daemon is ended and waited for before the directory holding its socket is removed.
        daemon.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    // Describes a complete icon, as for NIM_ADD. The id 1 is what Callbacks expects back in
    // wParam; a test of a partial change narrows `flags` afterwards.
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
    std::unique_ptr<PrivateSessionBus> daemon;
    HWND owner = nullptr;
};

// A failed read gives an empty string, which lets the caller also use it to see that the service
// has left the bus.
std::string IconNameOnBus(sd_bus* bus, const std::string& service) {
    char* name = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string value;
    if (sd_bus_get_property_string(bus, service.c_str(), "/StatusNotifierItem",
                                   "org.kde.StatusNotifierItem", "IconName", &error, &name) >= 0) {
        value = name;
    }
    // sd-bus allocates the string for the caller; after a failure the pointer is still null, which
    // free accepts.
    std::free(name);
    sd_bus_error_free(&error);
    return value;
}

TEST_F(StatusNotifierTest, APanelSeesTheIconItsChangesAndGivesItsClicksToTheOwner) {
    // Declared before the item, so it is destroyed after it and the item never outlives its panel
    // here.
    Watcher watcher(address);
    ASSERT_TRUE(watcher.named);
    StatusNotifier item;
    std::string why;
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    item.Apply(NIM_ADD, Icon(IDI_APPLICATION));
    ASSERT_TRUE(Eventually([&] { return item.Registered(); }));
    // Comparing the whole list also shows that the item registered once and not repeatedly.
    EXPECT_EQ(watcher.Items(), std::vector<std::string>{item.ServiceName()});

    sd_bus* panel = Connect(address);
    ASSERT_NE(panel, nullptr);
    // IDI_APPLICATION is resource 32512, so the program name \"skylet\" gives
    // \"skylet-icon-32512\"; IDI_EXCLAMATION, used below, is 32515.
    EXPECT_EQ(IconNameOnBus(panel, item.ServiceName()), "skylet-icon-32512");
    // The other state's picture: the panel is told, and reads the new one.
    win32::NotifyIconEntry changed = Icon(IDI_EXCLAMATION);
    // Only the picture is marked as valid, as in a program's NIM_MODIFY that leaves the tip and
    // callback alone.
    changed.flags = NIF_ICON;
    item.Apply(NIM_MODIFY, changed);
    // The signal is awaited before the name is read again. Exactly one is expected, so the earlier
    // NIM_ADD must not have raised any.
    EXPECT_TRUE(Eventually([&] { return watcher.newIcons.load() == 1; }));
    EXPECT_EQ(IconNameOnBus(panel, item.ServiceName()), "skylet-icon-32515");

    // A click in the panel is a double click on the icon; the right button asks for its menu.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ASSERT_GE(
        sd_bus_call_method(panel, item.ServiceName().c_str(), "/StatusNotifierItem",
                           "org.kde.StatusNotifierItem", "Activate", &error, nullptr, "ii", 10, 10),
        0)
        << error.message;
    // One Activate becomes the four messages Windows sends for a double click: the second press
    // arrives as WM_LBUTTONDBLCLK, not as another WM_LBUTTONDOWN.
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
    // The deletion takes effect on another thread, so the test polls until the property can no
    // longer be read.
    EXPECT_TRUE(Eventually([&] { return IconNameOnBus(panel, item.ServiceName()).empty(); }));
    sd_bus_flush_close_unref(panel);
}

TEST_F(StatusNotifierTest, WithoutAWatcherTheIconStaysInTheNotificationAreaAlone) {
    StatusNotifier item;
    std::string why;
    // A missing watcher is no failure: Start needs just the bus.
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    item.Apply(NIM_ADD, Icon(IDI_APPLICATION));
    // That something does not happen cannot be polled for, so the item gets a fixed time in which
    // it could wrongly report itself registered.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(item.Registered());
    // A panel that starts later takes it at the next try.
    Watcher watcher(address);
    ASSERT_TRUE(watcher.named);
    EXPECT_TRUE(Eventually([&] { return item.Registered(); }, 5s));
}

// A panel without our icon theme draws the icon from IconPixmap: the picture's own pixels,
// ARGB32 in network byte order.
TEST_F(StatusNotifierTest, APanelGetsTheIconsPixels) {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "SniPixels.exe";
    bundle->directory = ART_DIRECTORY;
    // Picture 121 of this bundle is what LoadIconA finds below through MAKEINTRESOURCEA(121) and
    // the bundle's module handle.
    bundle->images = {{win32::ImageKind::Icon, 121, "icon121_skylet_associated_32.png"}};
    const HINSTANCE module = win32::RegisterResourceBundle(bundle);
    Watcher watcher(address);
    StatusNotifier item;
    std::string why;
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    win32::NotifyIconEntry icon = Icon(IDI_APPLICATION);
    icon.icon = LoadIconA(module, MAKEINTRESOURCEA(121));
    item.Apply(NIM_ADD, icon);
    ASSERT_TRUE(Eventually([&] { return item.Registered(); }));

    sd_bus* panel = Connect(address);
    ASSERT_NE(panel, nullptr);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The type is an array of pictures, each with a width, a height and its bytes. The reader
    // below must enter the array, then the structure, before it can read the numbers.
    ASSERT_GE(
        sd_bus_get_property(panel, item.ServiceName().c_str(), "/StatusNotifierItem",
                            "org.kde.StatusNotifierItem", "IconPixmap", &error, &reply, "a(iiay)"),
        0)
        << error.name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const void* bytes = nullptr;
    std::size_t size = 0;
    // Entering gives 0 at the end of a container and a negative number on error, so \"greater than
    // 0\" also rejects an empty list of pictures.
    ASSERT_GT(sd_bus_message_enter_container(reply, 'a', "(iiay)"), 0);
    ASSERT_GT(sd_bus_message_enter_container(reply, 'r', "iiay"), 0);
    ASSERT_GE(sd_bus_message_read(reply, "ii", &width, &height), 0);
    // `bytes` points into the reply rather than to a copy, so the reply is released only after the
    // comparisons.
    ASSERT_GE(sd_bus_message_read_array(reply, 'y', &bytes, &size), 0);
    const auto pixels = win32::ImagePixelsOf(icon.icon);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, pixels->width);
    EXPECT_EQ(height, pixels->height);
    // Four bytes for each pixel: 1024 pixels must arrive as 4096 bytes. A mismatch ends the test
    // before any byte is indexed.
    ASSERT_EQ(size, pixels->argb.size() * 4);
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // A pixel of 0x80102030 must arrive as 80 10 20 30, so byte 0 is 0x80 and byte 3 is 0x30
    // whatever the machine's own byte order.
    EXPECT_EQ(first[0], pixels->argb[0] >> 24) << "alpha first";
    EXPECT_EQ(first[3], pixels->argb[0] & 0xFF) << "blue last";
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    // The item is stopped before the icon it was given is destroyed.
    item.Stop();
    sd_bus_flush_close_unref(panel);
    DestroyIcon(icon.icon);
}

// One item of the panel's menu as GetLayout gives it: properties as text ("true"/"false" for
// booleans), children in order.
struct PanelItem {
    // Stays -1 when no layout could be read, which tells such an item from the root, whose id is
    // 0.
    int id = -1;
    std::map<std::string, std::string> properties;
    std::vector<PanelItem> children;
};

// Reads one structure of id, properties and children, calling itself for each child. Each
// container entered is left again in reverse order, so on success the message stands just after
// the item and the caller can go on. False means the message had another shape.
bool ReadPanelItem(sd_bus_message* message, PanelItem& item) {
    if (sd_bus_message_enter_container(message, 'r', "ia{sv}av") <= 0 ||
        sd_bus_message_read(message, "i", &item.id) < 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
        return false;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* name = nullptr;
        char type = 0;
        const char* contents = nullptr;
        sd_bus_message_read(message, "s", &name);
        // A variant can be entered only with the signature of what it holds, so that is asked for
        // first.
        sd_bus_message_peek_type(message, &type, &contents);
        sd_bus_message_enter_container(message, 'v', contents);
        std::string value;
        if (std::string(contents) == "s") {
            const char* text = nullptr;
            sd_bus_message_read(message, "s", &text);
            value = text;
        } else if (std::string(contents) == "b") {
            // sd-bus stores a D-Bus boolean as an int; a bool would be too small for what it
            // writes.
            int flag = 0;
            sd_bus_message_read(message, "b", &flag);
            value = flag != 0 ? "true" : "false";
        } else {
            std::int32_t number = 0;
            sd_bus_message_read(message, "i", &number);
            value = std::to_string(number);
        }
        // Two levels are left here: the variant, then the dictionary entry around it.
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
        item.properties[name] = value;
    }
    sd_bus_message_exit_container(message);
    sd_bus_message_enter_container(message, 'a', "v");
    // Children arrive wrapped in variants, as a D-Bus signature cannot refer to itself; each
    // variant holds the same structure again.
    while (sd_bus_message_enter_container(message, 'v', "(ia{sv}av)") > 0) {
        PanelItem child;
        if (!ReadPanelItem(message, child)) {
            return false;
        }
        sd_bus_message_exit_container(message);
        item.children.push_back(std::move(child));
    }
    sd_bus_message_exit_container(message);
    return sd_bus_message_exit_container(message) >= 0;
}

// Windows marks the mnemonic with & and writes a literal one as &&; panels use _ and __ in the
// same way. So \"E&xit\" becomes \"E_xit\", while the plain underscore in \"my_file\" has to be
// doubled to stay visible.
TEST(DbusMenuModel, LabelsMarkTheMnemonicAsPanelsDo) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Launch Ravlan", "_Launch Ravlan"}, {"E&xit", "E_xit"},
        {"Save && Quit", "Save & Quit"},      {"my_file", "my__file"},
        {"trailing&", "trailing_"},           {"", ""},
    };
    for (const auto& [text, label] : cases) {
        EXPECT_EQ(LabelForPanel(text), label) << text;
    }
}

TEST(DbusMenuModel, TheTreeKeepsCommandIdsAndNumbersTheRest) {
    HMENU menu = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenuA(inner, MF_STRING | MF_CHECKED, 7, "&Inner\tCtrl+I");
    AppendMenuA(menu, MF_STRING, 5, "&First");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // For a popup the id argument carries the submenu's handle, so the entry has no command id of
    // its own.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "&More");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 6, "&Greyed");
    const MenuNode root = ReadMenuTree(menu);
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].id, 5);
    EXPECT_EQ(root.children[0].label, "_First");
    EXPECT_TRUE(root.children[1].separator);
    // The separator is the first entry without a command id and gets kFirstPlainId; the popup
    // after it gets the next number. Commands 5 and 6 keep theirs, so a click can be passed on by
    // id.
    EXPECT_EQ(root.children[1].id, MenuNode::kFirstPlainId);
    EXPECT_EQ(root.children[2].id, MenuNode::kFirstPlainId + 1);
    ASSERT_EQ(root.children[2].children.size(), 1u);
    // The text from the tab on is dropped: \"&Inner\\tCtrl+I\" is shown as \"_Inner\".
    EXPECT_EQ(root.children[2].children[0].label, "_Inner") << "the accelerator is the program's";
    EXPECT_TRUE(root.children[2].children[0].checked);
    EXPECT_FALSE(root.children[3].enabled);
    // Destroys the attached submenu as well, so `inner` needs no call of its own.
    DestroyMenu(menu);
    EXPECT_TRUE(ReadMenuTree(menu).children.empty()) << "a destroyed menu reads as empty";
}

// A panel that draws the item's menu itself: it finds it through the item's Menu property,
// reads its layout, clicks a command (which reaches the owner as WM_COMMAND) and is told when
// the program's menu changes.
TEST_F(StatusNotifierTest, APanelDrawsTheMenuAndItsClicksAreTheOwnersCommands) {
    HMENU first = CreatePopupMenu();
    AppendMenuA(first, MF_STRING, 32771, "&Launch Ravlan");
    AppendMenuA(first, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(first, MF_STRING | MF_GRAYED, 32773, "&Exit");
    HMENU second = CreatePopupMenu();
    AppendMenuA(second, MF_STRING, 32775, "&Start Tray Icon at Start Up");
    // Atomic because the item serves the panel from its own thread while the test switches menus.
    std::atomic<bool> offerSecond{false};
    // The function refers to this test's local variables, so it has to be withdrawn before they
    // go.
    SetNotifyIconMenu([&] { return offerSecond ? second : first; });

    Watcher watcher(address);
    StatusNotifier item;
    std::string why;
    ASSERT_TRUE(item.Start("skylet", &why)) << why;
    item.Apply(NIM_ADD, Icon(IDI_APPLICATION));
    ASSERT_TRUE(Eventually([&] { return item.Registered(); }));
    sd_bus* panel = Connect(address);
    ASSERT_NE(panel, nullptr);
    const std::string service = item.ServiceName();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* menuPath = nullptr;
    ASSERT_GE(sd_bus_get_property(panel, service.c_str(), "/StatusNotifierItem",
                                  "org.kde.StatusNotifierItem", "Menu", &error, &menuPath, "o"),
              0)
        << error.name << ": " << error.message;
    const char* path = nullptr;
    sd_bus_message_read(menuPath, "o", &path);
    EXPECT_STREQ(path, "/MenuBar");
    sd_bus_message_unref(menuPath);
    std::atomic<int> layoutUpdates{0};
    // This connection has no thread: the handler runs only when the test itself processes the bus
    // further down. The counter travels as the user pointer, since sd-bus takes a plain function
    // that cannot capture.
    sd_bus_match_signal(
        panel, nullptr, nullptr, "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated",
        [](sd_bus_message*, void* count, sd_bus_error*) {
            ++*static_cast<std::atomic<int>*>(count);
            return 0;
        },
        &layoutUpdates);

    // Asks for the root (0), to unlimited depth (-1), with an empty list of property names,
    // meaning all of them. The reply holds the revision first and the tree after it. On failure
    // the returned root has no children, which the size checks catch.
    auto layout = [&](std::uint32_t* revision) {
        PanelItem root;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(panel, service.c_str(), "/MenuBar", "com.canonical.dbusmenu",
                               "GetLayout", &error, &reply, "iias", 0, -1, 0) >= 0) {
            sd_bus_message_read(reply, "u", revision);
            ReadPanelItem(reply, root);
        }
        sd_bus_message_unref(reply);
        return root;
    };
    std::uint32_t revision = 0;
    const PanelItem root = layout(&revision);
    ASSERT_EQ(root.children.size(), 3u) << error.message;
    EXPECT_EQ(root.properties.at("children-display"), "submenu");
    EXPECT_EQ(root.children[0].id, 32771);
    EXPECT_EQ(root.children[0].properties.at("label"), "_Launch Ravlan");
    EXPECT_EQ(root.children[0].properties.at("enabled"), "true");
    EXPECT_EQ(root.children[1].properties.at("type"), "separator");
    EXPECT_EQ(root.children[2].properties.at("enabled"), "false");

    // The arguments after the id are the event's name, a variant given as its signature \"s\" and
    // its value, and a timestamp. The result is negative when the item answers with an error.
    auto click = [&](int id) {
        return sd_bus_call_method(panel, service.c_str(), "/MenuBar", "com.canonical.dbusmenu",
                                  "Event", &error, nullptr, "isvu", id, "clicked", "s", "", 0u);
    };
    // A command that can be chosen reaches the owner; a greyed one and a separator do nothing;
    // an id the menu does not have is refused.
    EXPECT_GE(click(32773), 0);
    // The separator is the only entry without a command id in this menu, so it has the first plain
    // number.
    EXPECT_GE(click(MenuNode::kFirstPlainId), 0);
    // Clicked last, so a command wrongly sent for the two entries before it would show up in the
    // list as well.
    EXPECT_GE(click(32771), 0);
    std::vector<WPARAM> commands;
    Eventually([&] {
        MSG message{};
        while (PeekMessageA(&message, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE) {
            commands.push_back(message.wParam);
        }
        return !commands.empty();
    });
    // The wait above ends with the first command; this pause lets any surplus one arrive before
    // the list is compared.
    std::this_thread::sleep_for(100ms);
    MSG late{};
    while (PeekMessageA(&late, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE) {
        commands.push_back(late.wParam);
    }
    EXPECT_EQ(commands, std::vector<WPARAM>{32771});
    // An sd_bus_error must be empty before it is handed to another call, so it is released between
    // the clicks that may fill it.
    sd_bus_error_free(&error);
    EXPECT_LT(click(4242), 0);
    EXPECT_STREQ(error.name, "com.canonical.dbusmenu.Error.UnknownId");
    sd_bus_error_free(&error);

    // The program chooses the other copy and says so: the panel is told and reads it.
    offerSecond = true;
    NotifyIconMenuChanged();
    // Processing handles one step at a time and gives a positive number while there is more, so
    // the inner loop empties the queue before the counter is read.
    EXPECT_TRUE(Eventually([&] {
        while (sd_bus_process(panel, nullptr) > 0) {
        }
        return layoutUpdates.load() > 0;
    }));
    std::uint32_t newer = 0;
    const PanelItem changed = layout(&newer);
    // The revision must grow with the change, since a panel uses it to tell a newer layout from
    // the one it has.
    EXPECT_GT(newer, revision);
    ASSERT_EQ(changed.children.size(), 1u);
    EXPECT_EQ(changed.children[0].id, 32775);
    // A command of the copy no longer offered is no longer chosen.
    EXPECT_LT(click(32771), 0);
    sd_bus_error_free(&error);

    // AboutToShow reads the menu again: a change nobody announced is found then.
    offerSecond = false;
    int needUpdate = 0;
    sd_bus_message* reply = nullptr;
    ASSERT_GE(sd_bus_call_method(panel, service.c_str(), "/MenuBar", "com.canonical.dbusmenu",
                                 "AboutToShow", &error, &reply, "i", 0),
              0);
    sd_bus_message_read(reply, "b", &needUpdate);
    sd_bus_message_unref(reply);
    // The last layout read was the second menu's and the function now offers the first again, so
    // the panel must be told to fetch it anew.
    EXPECT_EQ(needUpdate, 1);

    // Order matters: the function is withdrawn and the item stopped before the menus they could
    // still use are destroyed.
    SetNotifyIconMenu(nullptr);
    item.Stop();
    sd_bus_flush_close_unref(panel);
    DestroyMenu(first);
    DestroyMenu(second);
}

// Needs no daemon and so does not use the fixture: it runs even where dbus-daemon is not
// installed.
TEST(StatusNotifierBus, NoSessionBusIsSaid) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    StatusNotifier item;
    std::string why;
    EXPECT_FALSE(item.Start("skylet", &why));
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
    // A variable that was unset is removed again rather than left set to an empty text, so later
    // tests find the environment as it was.
    if (saved != nullptr) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace
}  // namespace sni

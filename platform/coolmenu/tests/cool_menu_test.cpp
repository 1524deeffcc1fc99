// Pictures beside a tray window's menu items by command, from a toolbar resource, on a window
// whose own message handling and menu keep working under the hook.
#include "coolmenu/cool_menu_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include "win32/resource_menu.h"
#include "win32/tests/thread_helpers.h"

namespace {

constexpr UINT kTrayDialog = 106;
constexpr UINT kMenu = 114;
constexpr UINT kToolbar = 115;
constexpr UINT kToolbarWithoutBitmap = 116;
constexpr UINT kLaunch = 32771, kHide = 32772, kExit = 32773, kExitNoStart = 32774,
               kStartUp = 32775;
constexpr UINT kTrayNotify = WM_USER + 1;

// A PNG header of the given size is all the picture model reads.
void WritePng(const std::string& path, int width, int height) {
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (const int value : {width, height}) {
        for (const int shift : {24, 16, 8, 0}) {
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    std::ofstream(path, std::ios::binary) << png;
}

// The tray program's menu: one popup of five commands and a separator. Its toolbar has a
// separator too, and a bitmap wide enough for four of its five buttons.
std::shared_ptr<win32::ResourceBundle> TrayBundle() {
    // A directory of this process's own: ctest runs the cases as parallel processes, and one
    // must not read the picture while another rewrites it.
    const std::string directory = ::testing::TempDir() + "coolmenu-" + std::to_string(getpid());
    mkdir(directory.c_str(), 0700);
    WritePng(directory + "/toolbar115.png", 4 * 24, 16);
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "MenuTest.exe";
    bundle->directory = directory;
    bundle->menus = {{kMenu,
                      {{"Popup Menu",
                        0,
                        0,
                        {{"&Launch Ravlan", kLaunch, 0, {}},
                         {"&Hide Tray Icon", kHide, 0, {}},
                         {"", 0, MF_SEPARATOR, {}},
                         {"&Exit", kExit, 0, {}},
                         {"E&xit and do not Launch at Start Up", kExitNoStart, 0, {}},
                         {"&Start Tray Icon at Start Up", kStartUp, 0, {}}}}}}};
    bundle->toolbars = {{kToolbar, 24, 16, {kLaunch, kHide, 0, kExit, kExitNoStart, kStartUp}},
                        {kToolbarWithoutBitmap, 24, 16, {kLaunch}}};
    bundle->images = {{win32::ImageKind::Bitmap, kToolbar, "toolbar115.png"}};
    win32::DialogResource tray;  // hidden: popup, caption and system menu, no controls
    tray.id = kTrayDialog;
    tray.caption = "Tray";
    tray.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tray.exStyle = WS_EX_APPWINDOW;
    tray.cx = 157;
    tray.cy = 89;
    bundle->dialogs = {tray};
    return bundle;
}

// The hidden dialog that owns the menu: the manager is installed as the window is created.
class CTrayWindow : public CDialog {
  public:
    CTrayWindow() : CDialog(kTrayDialog) {}
    CCoolMenuManager menus;
    BOOL toolbarLoaded = FALSE;
    std::vector<std::string> events;

    BOOL CreateHidden() { return Create(kTrayDialog); }

  protected:
    afx_msg int OnCreate(CREATESTRUCTA* create) {
        if (CWnd::OnCreate(create) == -1) {
            return -1;
        }
        menus.Install(this);
        toolbarLoaded = menus.LoadToolbar(kToolbar);
        return 0;
    }
    afx_msg void OnLaunch() { events.push_back("launch"); }
    afx_msg void OnExit() { events.push_back("exit"); }
    afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM lParam) {
        events.push_back("notify " + std::to_string(lParam));
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTrayWindow, CDialog)
ON_WM_CREATE()
ON_COMMAND(kLaunch, OnLaunch)
ON_COMMAND(kExit, OnExit)
ON_MESSAGE(kTrayNotify, OnTrayNotify)
END_MESSAGE_MAP()

std::vector<int> ImagesOf(HMENU menu) {
    std::vector<win32::MenuItemModel> items;
    win32::ReadMenu(menu, &items);
    std::vector<int> images;
    for (const win32::MenuItemModel& item : items) {
        images.push_back(item.image);
    }
    return images;
}

class CoolMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = win32::RegisterResourceBundle(TrayBundle());
        AfxSetResourceHandle(module);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
    }
    HINSTANCE module = nullptr;
};

TEST_F(CoolMenuTest, PicturesFollowTheToolbarsButtonsByCommand) {
    CTrayWindow tray;
    ASSERT_TRUE(tray.CreateHidden());
    ASSERT_TRUE(tray.toolbarLoaded);
    // The separator takes no picture; the fifth button lies past the bitmap's right edge.
    const std::pair<UINT, int> expected[] = {{kLaunch, 0},      {kHide, 1},     {kExit, 2},
                                             {kExitNoStart, 3}, {kStartUp, -1}, {0, -1}};
    for (const auto& [command, picture] : expected) {
        EXPECT_EQ(tray.menus.GetButtonIndex(command), picture) << command;
    }
    EXPECT_EQ(tray.menus.GetImageCount(), 4);
    EXPECT_EQ(tray.menus.GetButtonSize().cx, 24);

    // A missing toolbar, or a toolbar without its bitmap, adds nothing.
    EXPECT_FALSE(tray.menus.LoadToolbar(999));
    EXPECT_FALSE(tray.menus.LoadToolbar(kToolbarWithoutBitmap));
    EXPECT_EQ(tray.menus.GetImageCount(), 4);
}

TEST_F(CoolMenuTest, APopupOpeningPutsThePicturesIntoTheMenuModel) {
    CTrayWindow tray;
    ASSERT_TRUE(tray.CreateHidden());
    // Two copies of the menu, each without one of the start-up commands.
    HMENU first = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu));
    HMENU second = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu));
    ASSERT_TRUE(DeleteMenu(first, kStartUp, MF_BYCOMMAND));
    ASSERT_TRUE(DeleteMenu(second, kExitNoStart, MF_BYCOMMAND));
    HMENU popup = GetSubMenu(first, 0);
    EXPECT_EQ(ImagesOf(popup), (std::vector<int>{-1, -1, -1, -1, -1}));

    tray.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ(ImagesOf(popup), (std::vector<int>{0, 1, -1, 2, 3}));
    tray.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(second, 0)), 0);
    EXPECT_EQ(ImagesOf(GetSubMenu(second, 0)), (std::vector<int>{0, 1, -1, 2, -1}));

    // With pictures switched off, the next opening takes them away.
    tray.menus.m_bShowButtons = FALSE;
    tray.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ(ImagesOf(popup), (std::vector<int>{-1, -1, -1, -1, -1}));
    DestroyMenu(first);
    DestroyMenu(second);
}

TEST_F(CoolMenuTest, TheHookedWindowStillGetsItsOwnMessagesAndCanBeUnhooked) {
    CTrayWindow tray;
    ASSERT_TRUE(tray.CreateHidden());
    const auto hooked = GetWindowLongPtrA(tray.m_hWnd, GWLP_WNDPROC);
    EXPECT_EQ(tray.SendMessage(kTrayNotify, 0, WM_RBUTTONUP), 7);
    tray.SendMessage(WM_COMMAND, kLaunch, 0);

    // A second hook on the same window sees messages first and passes them on.
    struct Counter : CSubclassWnd {
        int seen = 0;
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
            seen += message == kTrayNotify ? 1 : 0;
            return Default();
        }
    } counter;
    ASSERT_TRUE(counter.HookWindow(&tray));
    EXPECT_EQ(tray.SendMessage(kTrayNotify, 0, 1), 7);
    EXPECT_EQ(counter.seen, 1);
    counter.HookWindow(static_cast<HWND>(nullptr));

    tray.menus.Install(nullptr);
    EXPECT_FALSE(tray.menus.IsHooked());
    EXPECT_NE(GetWindowLongPtrA(tray.m_hWnd, GWLP_WNDPROC), hooked);  // its own procedure again
    EXPECT_EQ(tray.SendMessage(kTrayNotify, 0, 2), 7);
    EXPECT_EQ(tray.events,
              (std::vector<std::string>{"notify 517", "launch", "notify 1", "notify 2"}));

    // A hook lets go by itself when its window goes.
    tray.menus.Install(&tray);
    tray.DestroyWindow();
    EXPECT_FALSE(tray.menus.IsHooked());
}

// The whole path a person takes: the tray window opens its popup with TrackPopupMenu on its own
// thread; the automation reads the popup with its pictures and chooses a command, which reaches
// the window's handler.
TEST_F(CoolMenuTest, ThePopupShowsThePicturesAndItsCommandReachesTheWindow) {
    win32::ManualClockScope clock;
    std::atomic<bool> tracked{false};
    std::vector<std::string> events;
    HANDLE thread = win32::testing::StartThread([&] {
        CTrayWindow tray;
        if (!tray.CreateHidden()) {
            return;
        }
        HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu));
        ::TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, 10, 10, 0, tray.m_hWnd, nullptr);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        tracked = true;
        events = tray.events;
        DestroyMenu(menu);
    });
    ASSERT_TRUE(clock->RunUntilIdle());
    const HWND popup = FindWindowA(kPopupMenuClassName, nullptr);
    ASSERT_NE(popup, nullptr);
    const afx::ControlSnapshot snapshot = afx::DescribeWindow(popup);
    ASSERT_EQ(snapshot.items.size(), 6u);
    EXPECT_EQ(snapshot.items[0], (std::vector<std::string>{"&Launch Ravlan", "image 0"}));
    EXPECT_EQ(snapshot.items[2], (std::vector<std::string>{""}));
    EXPECT_EQ(snapshot.items[5], (std::vector<std::string>{"&Start Tray Icon at Start Up"}));

    ASSERT_TRUE(afx::SelectItem(popup, 3));  // "&Exit"
    clock->RunUntilIdle();
    win32::testing::Join(thread);
    EXPECT_TRUE(tracked);
    EXPECT_EQ(events, std::vector<std::string>{"exit"});
}

}  // namespace

// A CE-style frame: no menu bar, a command bar at the top holding the menu; the menu's commands
// and update handlers work through it as through a desktop frame's menu bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "win32/clock.h"
#include "win32/tests/thread_helpers.h"

namespace {

// Checks that a menu held by a command bar behaves like a frame's own menu. A user-interface
// thread creates the frame from an in-memory resource bundle and pumps messages, while the test
// thread chooses commands and looks at the results. The two share the frame handle, the thread id
// and the event list, so the test runs the manual clock to idle before it reads what the other
// thread did. Closing goes in order: the window, the message loop, the thread, then the resources.
constexpr UINT kFrameResource = 300;
constexpr UINT kBarMenu = 128;
constexpr UINT kSelectCard = 32774;
constexpr UINT kProfile = 32776;

// Points at the running test's local vector: set before the frame's thread starts and cleared once
// that thread is joined.
std::vector<std::string>* events = nullptr;

class CCeFrame : public CFrameWnd {
  public:
    CCeCommandBar commandBar;

  protected:
    afx_msg int OnCreate(CREATESTRUCTA* create) {
        // The base class creates its part first; -1 from here makes the window's creation fail.
        if (CFrameWnd::OnCreate(create) == -1) {
            return -1;
        }
        // Order matters: the menu and the adornments go into a bar that must exist already, and
        // the first failure skips the rest.
        if (!commandBar.Create(this) || !commandBar.InsertMenuBar(kBarMenu) ||
            !commandBar.AddAdornments()) {
            return -1;
        }
        return 0;
    }
    afx_msg void OnSelectCard() { events->push_back("select card"); }
    afx_msg void OnUpdateProfile(CCmdUI* commandUI) { commandUI->Enable(FALSE); }
    afx_msg void OnProfile() { events->push_back("profile"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCeFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(kSelectCard, OnSelectCard)
ON_COMMAND(kProfile, OnProfile)
ON_UPDATE_COMMAND_UI(kProfile, OnUpdateProfile)
END_MESSAGE_MAP()

TEST(CommandBarTest, TheBarsMenuRoutesCommandsAndUpdatesLikeAMenuBar) {
    win32::ManualClockScope clock;
    std::vector<std::string> seen;
    events = &seen;
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "CeShell.exe";
    bundle->strings = {{kFrameResource, "CeShell"}};
    win32::MenuResource menu;
    menu.id = kBarMenu;
    menu.items = {{"&Profile", 0, MF_POPUP, {{"Profile Setting...", kProfile, 0, {}}}},
                  {"&Setup", 0, MF_POPUP, {{"Select WLAN Card...", kSelectCard, 0, {}}}}};
    bundle->menus = {menu};
    const HINSTANCE module = win32::RegisterResourceBundle(bundle);
    AfxSetResourceHandle(module);

    HWND frame = nullptr;
    DWORD threadId = 0;
    const HANDLE thread = win32::testing::StartThread(
        [&] {
            auto* window = new CCeFrame;  // deletes itself when its window goes
            // On failure the handle stays null, which the test thread's ASSERT_NE reports.
            if (!window->LoadFrame(kFrameResource, WS_CAPTION | WS_VISIBLE)) {
                return;
            }
            frame = window->m_hWnd;
            MSG message;
            // WM_QUIT gives 0 and an error gives -1; both end the loop.
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                if (!AfxWalkPreTranslate(nullptr, &message)) {
                    DispatchMessageA(&message);
                }
            }
        },
        0, &threadId);
    ASSERT_TRUE(clock->RunUntilIdle());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetMenu(frame), nullptr);
    const HWND bar = GetDlgItem(frame, static_cast<int>(AFX_IDW_TOOLBAR));
    ASSERT_NE(bar, nullptr);
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // The bar starts at the very top of the client area, compared in screen coordinates.
    EXPECT_EQ(barRect.top, origin.y);
    EXPECT_EQ(barRect.bottom - barRect.top, CCeCommandBar::kHeight);

    ASSERT_NE(afx::MenuOfWindow(frame), nullptr);
    EXPECT_TRUE(afx::ChooseMenuCommand(frame, kSelectCard));
    EXPECT_FALSE(afx::ChooseMenuCommand(frame, kProfile));  // its update handler greys it
    // The handler runs on the frame's thread, so its event is read only after idle.
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_EQ(seen, std::vector<std::string>{"select card"});

    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_FALSE(IsWindow(frame));
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);  // no application object: nobody else ends it
    ASSERT_TRUE(clock->RunUntilIdle());
    win32::testing::Join(thread);
    EXPECT_FALSE(IsWindow(frame));
    AfxSetResourceHandle(nullptr);
    win32::UnregisterResourceBundle(module);
    events = nullptr;
}

}  // namespace

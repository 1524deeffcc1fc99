// Ravlan's bundle as the program's code reads it: strings by number, the frame's menu and its
// accelerator, the device list's pictures from the art folder, and the version block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/controls/dialog_manager.h"
#include "afxwin.h"
#include "gradient_bar.h"
#include "gridkit/grid_window.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "win32/resource_menu.h"
#include "win32/resource_version.h"

namespace {

class RavlanResourcesTest : public ::testing::Test {
  protected:
    // The bundle is registered before each test and removed after it, so no test depends on what
    // another one left behind. The handle returned here is what the tests pass to the load calls.
    void SetUp() override { module = win32::RegisterResourceBundle(RavlanResources()); }
    void TearDown() override { win32::UnregisterResourceBundle(module); }

    // LoadStringA returns the number of characters copied, and 0 when the string is not there. The
    // marker makes a missing id stand out in a failure message instead of showing as an empty
    // text. Texts longer than 255 characters would be cut to fit the buffer.
    std::string String(UINT id) {
        char text[256] = {};
        return LoadStringA(module, id, text, sizeof text) > 0 ? text : "<missing>";
    }

    HINSTANCE module = nullptr;
};

TEST_F(RavlanResourcesTest, StringsAreExactSpacesIncluded) {
    // The rate strings are numbered consecutively from IDS_RATE_FIRST, so a few offsets sample the
    // run: 0 is 1 Mbps, 2 is 5.5 Mbps and 11 is 54 Mbps. The trailing spaces of the radio texts
    // are part of the comparison.
    const std::vector<std::pair<UINT, std::string>> expected = {
        {IDS_APP_TITLE, "Halvo Ravlan"},
        {IDS_DOCUMENT,
         "ControlSet\n\nContro\nContro Files (*.pro)\n.pro\nControlSet.Document\nContro Document"},
        {IDS_SKYLET_PROGRAM, "Skylet.exe"},
        {IDS_SKYLET_TITLE, "Skylet"},
        {IDS_WLAN_SERVICE, "WLANSVC"},
        {IDS_AUTO_RATE, "Auto Rate"},
        {IDS_RATE_FIRST, "1 Mbps"},
        {IDS_RATE_FIRST + 2, "5.5 Mbps"},
        {IDS_RATE_FIRST + 4, "6 Mbps"},
        {IDS_RATE_FIRST + 11, "54 Mbps"},
        {IDS_RADIO_ON, "Radio is ON    "},
        {IDS_RADIO_OFF, "Radio is OFF    "},
        {IDS_NETWORK_AUTO, "Auto"},
        {IDS_NETWORK_11B, "802.11b only"},
        {IDS_NETWORK_11G, "802.11g"},
        {IDS_NETWORK_11A, "802.11a"},
        {IDS_VERSION_BLOCK, "\\StringFileInfo\\040904b0\\"},
        {IDS_UNKNOWN_RATE, "Unknown Data Rate"},
        {IDS_DEVICE_PROFILE_PATH, "Software\\Halvo\\Ravlan\\Device\\"},
        {IDS_AUTO_CONNECT_PATH, "Software\\Halvo\\Ravlan\\AutoConnect"},
    };
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(String(id), text) << "string " << id;
    }
    // A null module is the program's own bundle, the first registered.
    char title[32] = {};
    // The result counts characters without the terminating null: "Halvo Ravlan" is 5 + 1 + 6 = 12.
    EXPECT_EQ(LoadStringA(nullptr, IDS_APP_TITLE, title, sizeof title), 12);
}

TEST_F(RavlanResourcesTest, FrameMenuHasItsFourCommandsAndCtrlPOpensTheProfile) {
    const HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(menu, nullptr);
    std::vector<win32::MenuItemModel> bar;
    // ReadMenu fills the model with the top level of the bar, whose titles are then compared in
    // order.
    ASSERT_TRUE(win32::ReadMenu(menu, &bar));
    std::vector<std::string> titles;
    for (const auto& item : bar) {
        titles.push_back(item.text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&Profile", "&View", "&Option", "&Help"}));
    // The first title is a command in its own right, so the bar entry itself carries the id.
    EXPECT_EQ(bar[0].id, static_cast<UINT>(ID_PROFILE));
    const std::vector<std::pair<UINT, std::string>> commands = {{ID_PROFILE, "&Profile"},
                                                                {ID_VIEW_STATUS_BAR, "&Status Bar"},
                                                                {ID_LAUNCH_SKYLET, "Launch Skylet"},
                                                                {ID_APP_ABOUT, "&About Ravlan..."}};
    // MF_BYCOMMAND also searches the submenus, so a command is found wherever it sits below the
    // bar. The buffer is zeroed for each command, so an id that is not found compares as an empty
    // text and fails.
    for (const auto& [id, text] : commands) {
        char found[64] = {};
        GetMenuStringA(menu, id, found, sizeof found, MF_BYCOMMAND);
        EXPECT_EQ(std::string(found), text) << "command " << id;
    }
    // A loaded menu that belongs to no window is not freed by the system, so the test destroys it.
    DestroyMenu(menu);

    const HACCEL accelerators = LoadAcceleratorsA(module, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(accelerators, nullptr);
    ACCEL entry{};
    ASSERT_EQ(CopyAcceleratorTableA(accelerators, &entry, 1), 1);
    EXPECT_EQ(entry.key, 'P');
    // With FVIRTKEY the key is a virtual-key code, and for letters that equals the capital letter,
    // hence 'P'. The exact comparison also rules out Shift and Alt.
    EXPECT_EQ(entry.fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entry.cmd, ID_PROFILE);
    DestroyAcceleratorTable(accelerators);
}

TEST_F(RavlanResourcesTest, DeviceListPicturesComeFromTheArtWithTwoImagesEach) {
    // Each bitmap is a strip of two square images side by side: 64 x 32 holds two of 32 x 32, and
    // 32 x 16 holds two of 16 x 16.
    const std::vector<std::pair<UINT, SIZE>> pictures = {{IDB_DEVICES_LARGE, SIZE{64, 32}},
                                                         {IDB_DEVICES_SMALL, SIZE{32, 16}}};
    for (const auto& [id, size] : pictures) {
        const HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
        // An assertion that stops the test is needed here, since the size check below has nothing
        // to read without a bitmap.
        ASSERT_NE(bitmap, nullptr) << "bitmap " << id;
        BITMAP info{};
        ASSERT_GT(GetObjectA(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, size.cx);
        EXPECT_EQ(info.bmHeight, size.cy);
        // A bitmap from LoadBitmapA belongs to the caller and must be deleted. The icon and cursor
        // below are shared resources, so they are not destroyed.
        DeleteObject(bitmap);
    }
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(IDI_RADIO_ON)), nullptr);
    EXPECT_NE(LoadCursorA(module, MAKEINTRESOURCEA(IDCUR_HAND)), nullptr);
}

TEST_F(RavlanResourcesTest, ProductVersionIsFoundUnderTheVersionBlockString) {
    DWORD handle = 0;
    // The version calls go in a fixed order: ask for the size, fill a block of that size, then
    // query the block. A size of 0 means there is no version data, so the test stops there.
    const DWORD size = GetFileVersionInfoSizeA("C:\\Program Files\\Halvo\\RAVLAN.EXE", &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA("C:\\Program Files\\Halvo\\RAVLAN.EXE", 0, size, block.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    // The version block string ends in a backslash, so the value name can be appended directly,
    // giving \StringFileInfo\040904b0\ProductVersion.
    const std::string query = String(IDS_VERSION_BLOCK) + "ProductVersion";
    ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), &value, &length));
    // The value points into the block and is not a copy, so the block must outlive this comparison
    // and nothing is freed separately.
    EXPECT_EQ(std::string(static_cast<const char*>(value)), "1, 52, 001");
}

// Window classes come first, then a parent window, then each dialog in turn. A control whose class
// is not registered cannot be created, so the two custom classes must be known before the loop
// starts.
TEST_F(RavlanResourcesTest, EveryDialogBuildsWithAllItsControls) {
    gridkit::RegisterGridClass();  // the site survey's grid is named by class in its template
    RegisterGradientBarClass();    // as are the Signal page's bars
    const auto bundle = win32::FindResourceBundle(module);
    ASSERT_EQ(bundle->dialogs.size(), 10u);  // the form view, five pages, 132, 191, 192, 100
    // The form view and the pages are child dialogs: they need a window to live in.
    win32::DialogResource frame;
    frame.style = WS_POPUP;
    frame.cx = 400;
    frame.cy = 250;
    const HWND parent = afx::CreateDialogWindow(module, frame, nullptr, false);
    ASSERT_NE(parent, nullptr);
    // Each dialog is built, checked and destroyed before the next one, so only one of them exists
    // under the parent at a time. The dialog and control numbers in the messages tell which
    // template failed.
    for (const win32::DialogResource& dialog : bundle->dialogs) {
        const HWND window = afx::CreateDialogWindow(module, dialog, parent, true);
        ASSERT_NE(window, nullptr) << "dialog " << dialog.id;
        for (const win32::DialogItemResource& item : dialog.items) {
            // Plain labels share IDC_STATIC, so a lookup by that number could not tell one from
            // another.
            if (item.id != IDC_STATIC) {
                EXPECT_NE(GetDlgItem(window, item.id), nullptr)
                    << "dialog " << dialog.id << " control " << item.id;
            }
        }
        DestroyWindow(window);
    }
    DestroyWindow(parent);
}

}  // namespace

// What the graphical renderer draws of a window, read from the models without a display: each
// shown control's kind and place, in drawing order, and a fingerprint that changes exactly when
// the picture would.
#include <gtest/gtest.h>

#include <algorithm>

#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"
#include "afx/controls/dialog_manager.h"
#include "render/gui_paint.h"
#include "render/gui_scene.h"
#include "win32/image_pixels.h"

namespace render {
namespace {

// Identifiers of the dialog's controls, by which the tests look them up in a scene.
enum : int { kEdit = 11, kCheck = 12, kHidden = 13, kApply = 14, kTabs = 15, kList = 16 };

// Gives each test a fresh "Settings" dialog with one control of several kinds, one of them hidden,
// and two tabs.
class GuiSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window classes must exist before the dialog is made, since its items name them.
        afx::RegisterControlClasses();
        win32::DialogResource resource;
        resource.caption = "Settings";
        resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        resource.cx = 200;
        resource.cy = 120;
        constexpr DWORD kShown = WS_TABSTOP | WS_VISIBLE;
        // Places and sizes are in dialog units. The "secret" edit box leaves out WS_VISIBLE, so a
        // scene has to skip it without disturbing the order of the others.
        resource.items = {
            {kTabs, "SysTabControl32", "", kShown, 0, 0, 0, 120, 40, {}},
            {kEdit, "EDIT", "abc", kShown, 0, 8, 48, 60, 12, {}},
            {kCheck, "BUTTON", "&Log", kShown | BS_AUTOCHECKBOX, 0, 8, 64, 60, 10, {}},
            {kHidden, "EDIT", "secret", WS_TABSTOP, 0, 8, 76, 60, 12, {}},
            {kApply, "BUTTON", "Apply", kShown | BS_DEFPUSHBUTTON, 0, 140, 100, 50, 14, {}},
            {kList, "SysListView32", "", kShown | LVS_REPORT, 0, 80, 48, 100, 40, {}},
        };
        dialog = afx::CreateDialogWindow(nullptr, resource, nullptr, false);
        ASSERT_NE(dialog, nullptr);
        // Index 9 lies past the end, so each tab is appended and the order stays Status, Config.
        for (const char* text : {"Status", "Config"}) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(text);
            SendMessageA(GetDlgItem(dialog, kTabs), TCM_INSERTITEMA, 9,
                         reinterpret_cast<LPARAM>(&item));
        }
    }
    void TearDown() override { DestroyWindow(dialog); }
    // Null when the scene has no such control. The pointer goes into `scene`, so callers keep the
    // scene in a variable for as long as they use the result.
    static const SceneControl* Find(const Scene& scene, int id) {
        const auto found = std::find_if(scene.controls.begin(), scene.controls.end(),
                                        [id](const SceneControl& c) { return c.control.id == id; });
        return found == scene.controls.end() ? nullptr : &*found;
    }

    HWND dialog = nullptr;
};

TEST_F(GuiSceneTest, ShownControlsInOrderWithTheirKindAndPlace) {
    const Scene scene = ReadScene(dialog);
    EXPECT_EQ(scene.title, "Settings");
    EXPECT_EQ(scene.width, 300);  // 200 dialog units at 6 pixels to 4 units
    EXPECT_TRUE(scene.menu.empty());
    std::vector<int> ids;
    for (const SceneControl& control : scene.controls) {
        ids.push_back(control.control.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{kTabs, kEdit, kCheck, kApply, kList}));  // not the hidden

    // Units become pixels by 6/4 across and 13/8 down, each edge converted on its own and rounded
    // down. For Apply, top 100 gives 162.5, so 162, and bottom 114 gives 185.25, so 185.
    // Converting the height alone (14 gives 22) would put the bottom at 184.
    const struct {
        int id;
        SceneKind kind;
        RECT rect;
    } cases[] = {
        {kEdit, SceneKind::Edit, {12, 78, 102, 97}},
        {kCheck, SceneKind::CheckBox, {12, 104, 102, 120}},
        {kApply, SceneKind::PushButton, {210, 162, 285, 185}},
        {kList, SceneKind::ReportList, {120, 78, 270, 143}},
        {kTabs, SceneKind::Tabs, {0, 0, 180, 65}},
    };
    for (const auto& c : cases) {
        const SceneControl* control = Find(scene, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->kind, c.kind) << c.id;
        // RECT has no comparison of its own; as vectors the four edges are compared and printed
        // together.
        EXPECT_EQ(std::vector<LONG>({control->rect.left, control->rect.top, control->rect.right,
                                     control->rect.bottom}),
                  std::vector<LONG>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
            << c.id;
    }
    EXPECT_TRUE(Find(scene, kApply)->defaultButton);
    // The tabs where the control's own layout puts them, which is where a click lands.
    const SceneControl* tabs = Find(scene, kTabs);
    // Stops the test here if a tab is missing, before the lines below index the list.
    ASSERT_EQ(tabs->tabs.size(), 2u);
    EXPECT_EQ(tabs->tabs[1].left, 50);
    EXPECT_EQ(tabs->tabs[1].right, 98);
}

// An unchanged window must give the same fingerprint twice. After that, each change is compared
// with the state just before it: measured against `before`, the disabled tab would pass on the
// strength of the typed text alone.
TEST_F(GuiSceneTest, TheFingerprintChangesExactlyWhenThePictureWould) {
    const std::string before = ReadScene(dialog).fingerprint;
    EXPECT_EQ(ReadScene(dialog).fingerprint, before);
    SetWindowTextA(GetDlgItem(dialog, kEdit), "abcd");
    const std::string typed = ReadScene(dialog).fingerprint;
    EXPECT_NE(typed, before);
    EXPECT_TRUE(afx::SetTabEnabled(GetDlgItem(dialog, kTabs), 1, false));
    EXPECT_NE(ReadScene(dialog).fingerprint, typed);
}

TEST_F(GuiSceneTest, APictureStaticCarriesItsPictureWhosePixelsThePlatformKeeps) {
    // For a child window the menu argument carries the control's id, here 21.
    const HWND picture =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 4, 4, 2, 1, dialog,
                        reinterpret_cast<HMENU>(21), nullptr, nullptr);
    // Each pixel is stored blue, green, red, alpha, so 00 00 FF FF reads back as 0xFFFF0000.
    const BYTE bits[] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF};  // red, blue
    const HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, bits);
    // Taken once the empty control exists, so that only the picture can account for the
    // difference.
    const std::string before = ReadScene(dialog).fingerprint;
    SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    const Scene scene = ReadScene(dialog);
    const SceneControl* drawn = Find(scene, 21);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->kind, SceneKind::Picture);
    EXPECT_EQ(drawn->image, bitmap);
    EXPECT_NE(scene.fingerprint, before) << "a new picture is drawn again";
    const auto pixels = win32::ImagePixelsOf(drawn->image);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->argb, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
    // The control goes first, so it is never left holding a deleted bitmap.
    DestroyWindow(picture);
    DeleteObject(bitmap);
}

// TrackPopupMenu's window: its items are the scene, not a menu bar, and it is as wide as its
// longest item (the model gives every popup one width) and as tall as its rows.
TEST_F(GuiSceneTest, APopupMenuIsDrawnAsItsItemsWideEnoughForTheLongest) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "&Launch Ravlan");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "E&xit and do not Launch at Start Up");
    // The menu reaches the window as its creation parameter. The window has room for three equal
    // rows, 3 * 19 + 4 = 61 pixels, while the height expected below counts the separator with its
    // own height.
    const HWND popup =
        CreateWindowExA(WS_EX_TOPMOST, kPopupMenuClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 150,
                        3 * 19 + 4, dialog, nullptr, nullptr, menu);
    ASSERT_NE(popup, nullptr);
    const Scene scene = ReadScene(popup);
    EXPECT_TRUE(scene.popupMenu);
    EXPECT_TRUE(scene.menu.empty()) << "no menu bar above its own items";
    ASSERT_EQ(scene.menuItems.size(), 3u);
    // 35 characters with the '&', which is counted although it only marks the mnemonic.
    const int longest = static_cast<int>(std::string("E&xit and do not Launch at Start Up").size());
    EXPECT_GE(scene.width, kMenuTextLeft + longest * kMenuCharWidth);
    EXPECT_EQ(scene.height, 4 + 2 * kMenuItemHeight + kMenuSeparatorHeight);
    DestroyWindow(popup);
    DestroyMenu(menu);
}

// FLTK reads '@' in a label as the start of a symbol, and a doubled one as a plain '@'.
TEST(GuiLabelTest, TextIsShownAsGivenNotAsFltkSymbols) {
    EXPECT_EQ(EscapeForLabel("Lobby"), "Lobby");
    EXPECT_EQ(EscapeForLabel("@home@"), "@@home@@");
    EXPECT_EQ(EscapeForLabel("E&xit"), "E&xit");  // '&' is the mnemonic in both
}

}  // namespace
}  // namespace render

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

namespace render {
namespace {

enum : int { kEdit = 11, kCheck = 12, kHidden = 13, kApply = 14, kTabs = 15, kList = 16 };

class GuiSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        afx::RegisterControlClasses();
        win32::DialogResource resource;
        resource.caption = "Settings";
        resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        resource.cx = 200;
        resource.cy = 120;
        constexpr DWORD kShown = WS_TABSTOP | WS_VISIBLE;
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
        for (const char* text : {"Status", "Config"}) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(text);
            SendMessageA(GetDlgItem(dialog, kTabs), TCM_INSERTITEMA, 9,
                         reinterpret_cast<LPARAM>(&item));
        }
    }
    void TearDown() override { DestroyWindow(dialog); }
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
        EXPECT_EQ(std::vector<LONG>({control->rect.left, control->rect.top, control->rect.right,
                                     control->rect.bottom}),
                  std::vector<LONG>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
            << c.id;
    }
    EXPECT_TRUE(Find(scene, kApply)->defaultButton);
    // The tabs where the control's own layout puts them, which is where a click lands.
    const SceneControl* tabs = Find(scene, kTabs);
    ASSERT_EQ(tabs->tabs.size(), 2u);
    EXPECT_EQ(tabs->tabs[1].left, 50);
    EXPECT_EQ(tabs->tabs[1].right, 98);
}

TEST_F(GuiSceneTest, TheFingerprintChangesExactlyWhenThePictureWould) {
    const std::string before = ReadScene(dialog).fingerprint;
    EXPECT_EQ(ReadScene(dialog).fingerprint, before);
    SetWindowTextA(GetDlgItem(dialog, kEdit), "abcd");
    const std::string typed = ReadScene(dialog).fingerprint;
    EXPECT_NE(typed, before);
    EXPECT_TRUE(afx::SetTabEnabled(GetDlgItem(dialog, kTabs), 1, false));
    EXPECT_NE(ReadScene(dialog).fingerprint, typed);
}

TEST(GuiLabelTest, TextIsShownAsGivenNotAsFltkSymbols) {
    EXPECT_EQ(EscapeForLabel("Lobby"), "Lobby");
    EXPECT_EQ(EscapeForLabel("@home@"), "@@home@@");
    EXPECT_EQ(EscapeForLabel("E&xit"), "E&xit");  // '&' is the mnemonic in both
}

}  // namespace
}  // namespace render

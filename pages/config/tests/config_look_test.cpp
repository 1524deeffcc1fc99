// How the Config page looks to a person beyond its settings: the radio switch's tooltip, the
// hand cursor over Apply and the radio switch, the hover highlight (none on Windows 95), and the
// controls kept at their fractions of the page when it is resized.
#include <gtest/gtest.h>

#include <cstdlib>

#include "button_face.h"
#include "config_page_fixture.h"
#include "ferrox.h"
#include "ravlan_ids.h"
#include "registry/registry.h"

namespace {

using namespace config_testing;

class ConfigLookTest : public ConfigApplyFixture {
  protected:
    afx::ControlSnapshot Describe(int id) { return afx::DescribeWindow(Control(id)); }
    // The pointer comes over the control, as a person moves it; what that changed is drawn.
    void Point(int id) {
        ASSERT_TRUE(afx::MovePointer(Control(id), POINT{4, 4}));
        clock->RunUntilIdle();
        ASSERT_TRUE(host->RunToEnd([] {}));
    }
    // The colour the button's text was drawn in at its latest paint.
    COLORREF TextColorOf(int id) {
        for (const afx::DrawnItem& item : afx::DrawnItems(Control(id))) {
            if (!item.text.empty()) {
                return item.color;
            }
        }
        return CLR_INVALID;
    }
    RECT PlaceOf(int id) {
        RECT rect{};
        GetWindowRect(Control(id), &rect);
        MapWindowPoints(nullptr, host->PageWindow(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

TEST_F(ConfigLookTest, TheRadioSwitchHasItsTipAndApplyAndTheSwitchTheHand) {
    Open(Computer("AX10"));
    EXPECT_EQ(Describe(IDC_CONFIG_RADIO_SWITCH).tooltip, "Turn ON/OF Radio");
    Point(IDOK);
    EXPECT_EQ(Describe(IDOK).cursor, static_cast<UINT>(IDCUR_HAND));
    EXPECT_EQ(TextColorOf(IDOK), ButtonHoverColor);
    // WEP config is highlighted but keeps the arrow; Apply goes back to its own look.
    Point(IDC_CONFIG_WEP);
    EXPECT_EQ(Describe(IDC_CONFIG_WEP).cursor, 0u);
    EXPECT_EQ(TextColorOf(IDC_CONFIG_WEP), ButtonHoverColor);
    EXPECT_EQ(TextColorOf(IDOK), 0u);
    Point(IDC_CONFIG_RADIO_SWITCH);
    EXPECT_EQ(Describe(IDC_CONFIG_RADIO_SWITCH).cursor, static_cast<UINT>(IDCUR_HAND));
    EXPECT_EQ(TextColorOf(IDC_CONFIG_RADIO_SWITCH), ButtonHoverColor);
    // Off the buttons: nothing is highlighted.
    Point(IDC_CONFIG_SSID);
    EXPECT_EQ(TextColorOf(IDC_CONFIG_RADIO_SWITCH), 0u);
}

TEST_F(ConfigLookTest, OnWindows95TheButtonsHaveNoHoverHighlight) {
    Open(Computer("AX10"));
    HKEY nt = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                            0, KEY_WRITE, &nt),
              ERROR_SUCCESS);
    RegDeleteValueA(nt, "CurrentVersion");
    RegCloseKey(nt);
    HKEY windows = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &windows, nullptr),
              ERROR_SUCCESS);
    const char version[] = "4.00.950";
    RegSetValueExA(windows, "VersionNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   sizeof version);
    RegCloseKey(windows);
    ASSERT_TRUE(W32N_IsWindows95());

    Point(IDOK);
    EXPECT_EQ(Describe(IDOK).cursor, static_cast<UINT>(IDCUR_HAND)) << "the cursor stays";
    EXPECT_EQ(TextColorOf(IDOK), 0u);
}

TEST_F(ConfigLookTest, AResizedPageKeepsEveryControlAtItsFraction) {
    Open(Computer("AX10"));
    RECT client{};
    GetClientRect(host->PageWindow(), &client);
    const RECT apply = PlaceOf(IDOK);
    const RECT ssid = PlaceOf(IDC_CONFIG_SSID);
    ASSERT_TRUE(host->RunToEnd([&] {
        ::SetWindowPos(host->PageWindow(), nullptr, 0, 0, client.right * 2, client.bottom * 2,
                       SWP_NOMOVE | SWP_NOZORDER);
    }));
    const auto doubled = [](const RECT& rect) {
        return RECT{rect.left * 2, rect.top * 2, rect.right * 2, rect.bottom * 2};
    };
    const auto near = [](const RECT& a, const RECT& b) {
        return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
               std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
    };
    EXPECT_TRUE(near(PlaceOf(IDOK), doubled(apply)));
    EXPECT_TRUE(near(PlaceOf(IDC_CONFIG_SSID), doubled(ssid)));
    // Back to the first size: every control is where it was.
    ASSERT_TRUE(host->RunToEnd([&] {
        ::SetWindowPos(host->PageWindow(), nullptr, 0, 0, client.right, client.bottom,
                       SWP_NOMOVE | SWP_NOZORDER);
    }));
    EXPECT_TRUE(near(PlaceOf(IDOK), apply));
}

}  // namespace

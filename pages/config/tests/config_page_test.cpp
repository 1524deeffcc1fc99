// The Config page on its dialog: the controls the shell and the zero-configuration handling
// touch, and a page that neither Enter nor Escape ends.
#include <gtest/gtest.h>

#include <memory>

#include "adapter_slot.h"
#include "config_page.h"
#include "page_host.h"

namespace {

class ConfigPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitializeAdapterSlots();
        host = std::make_unique<pages_testing::PageHost>(clock.clock(),
                                                         [] { return new CConfigPage; });
        ASSERT_TRUE(host->created);
    }
    void TearDown() override {
        host.reset();
        DeleteAdapterSlotLocks();
    }
    CConfigPage* Page() { return static_cast<CConfigPage*>(host->Page()); }
    afx::ControlSnapshot ZeroConfigBox() {
        return afx::DescribeWindow(host->Control(IDC_CONFIG_ZERO_CONFIG));
    }

    win32::ManualClockScope clock;
    std::unique_ptr<pages_testing::PageHost> host;
};

TEST_F(ConfigPageTest, ZeroConfigCheckBoxFollowsTheServicesAvailability) {
    EXPECT_EQ(ZeroConfigBox().text, "Windows Zero Config");
    EXPECT_EQ(AdapterSlots[0].Copy().zeroConfigWanted, 1u);

    // The plug monitor's thread says so, as the zero-configuration handling runs there.
    Page()->SetWzcAvailable(TRUE);
    EXPECT_TRUE(ZeroConfigBox().enabled);
    EXPECT_TRUE(Page()->WzcAvailable());
    ASSERT_TRUE(afx::CheckControl(host->Control(IDC_CONFIG_ZERO_CONFIG), true));
    clock->RunUntilIdle();

    // Without the service the box is cleared and unavailable and the slot's wish dropped.
    Page()->SetWzcAvailable(FALSE);
    EXPECT_FALSE(ZeroConfigBox().enabled);
    EXPECT_EQ(ZeroConfigBox().checked, BST_UNCHECKED);
    EXPECT_FALSE(Page()->WzcAvailable());
    EXPECT_EQ(AdapterSlots[0].Copy().zeroConfigWanted, 0u);
}

TEST_F(ConfigPageTest, ControlsOfTheTemplateAreThere) {
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDOK)).text, "Apply");
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_CONFIG_WEP)).text, "WEP config");
    // No adapter behind the slot: the radio shows as the slot starts, off.
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_CONFIG_RADIO_SWITCH)).text, "Radio is OFF    ");
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_CONFIG_POWER_SAVE)).items.size(), 3u);
    // Kept hidden: the network type and the zone follow other choices.
    EXPECT_FALSE(afx::DescribeWindow(host->Control(IDC_CONFIG_NETWORK_TYPE)).visible);
    EXPECT_FALSE(afx::DescribeWindow(host->Control(IDC_CONFIG_ZONE)).visible);
}

TEST_F(ConfigPageTest, EnterAndEscapeLeaveThePageUp) {
    ASSERT_TRUE(afx::FocusControl(host->Control(IDC_CONFIG_SSID)));
    ASSERT_TRUE(afx::PressKey(host->PageWindow(), VK_ESCAPE));
    ASSERT_TRUE(afx::PressKey(host->PageWindow(), VK_RETURN));
    clock->RunUntilIdle();
    EXPECT_TRUE(IsWindow(host->PageWindow()));
    EXPECT_TRUE(IsWindowVisible(host->PageWindow()));
}

}  // namespace

// The Statistic page on its dialog: two counter lists and two buttons that are never shown but
// switched with the site survey's.
#include <gtest/gtest.h>

#include "page_host.h"
#include "statistic_page.h"

namespace {

TEST(StatisticPageTest, CreatesWithItsListsAndSwitchesTheHiddenButtons) {
    win32::ManualClockScope clock;
    pages_testing::PageHost host(clock.clock(), [] { return new CStatisticPage; });
    ASSERT_TRUE(host.created);
    EXPECT_EQ(afx::DescribeWindow(host.Control(IDC_TRANSMIT_LIST)).className, "SysListView32");
    EXPECT_EQ(afx::DescribeWindow(host.Control(IDC_RECEIVE_LIST)).className, "SysListView32");
    const HWND reset = host.Control(IDC_STATISTIC_RESET);
    const HWND pause = host.Control(IDC_STATISTIC_PAUSE);
    EXPECT_EQ(afx::DescribeWindow(reset).text, "Reset      ");
    EXPECT_EQ(afx::DescribeWindow(pause).text, "Pause      ");

    auto* page = static_cast<CStatisticPage*>(host.Page());
    page->EnableZeroConfigButtons(false);
    EXPECT_FALSE(IsWindowEnabled(reset));
    EXPECT_FALSE(IsWindowEnabled(pause));
    page->EnableZeroConfigButtons(true);
    EXPECT_TRUE(IsWindowEnabled(reset));
    EXPECT_TRUE(IsWindowEnabled(pause));
    EXPECT_FALSE(afx::DescribeWindow(reset).visible);
    EXPECT_FALSE(afx::DescribeWindow(pause).visible);
}

}  // namespace

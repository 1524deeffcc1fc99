// The Site Survey page on its dialog: the grid and the two buttons the zero-configuration
// handling switches.
#include <gtest/gtest.h>

#include <memory>

#include "page_host.h"
#include "site_survey_page.h"

namespace {

TEST(SiteSurveyPageTest, CreatesWithItsGridAndSwitchesBothButtons) {
    win32::ManualClockScope clock;
    pages_testing::PageHost host(clock.clock(), [] { return new CSiteSurveyPage; });
    ASSERT_TRUE(host.created);
    EXPECT_EQ(afx::DescribeWindow(host.Control(IDC_SURVEY_GRID)).className, "MFCGridCtrl");
    const HWND join = host.Control(IDOK);
    const HWND rescan = host.Control(IDC_SURVEY_RESCAN);
    EXPECT_EQ(afx::DescribeWindow(join).text, "Join Network");
    EXPECT_EQ(afx::DescribeWindow(rescan).text, "Re-Scan it!");

    auto* page = static_cast<CSiteSurveyPage*>(host.Page());
    page->EnableZeroConfigButtons(false);
    EXPECT_FALSE(IsWindowEnabled(join));
    EXPECT_FALSE(IsWindowEnabled(rescan));
    page->EnableZeroConfigButtons(true);
    EXPECT_TRUE(IsWindowEnabled(join));
    EXPECT_TRUE(IsWindowEnabled(rescan));
}

}  // namespace

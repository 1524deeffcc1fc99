// The Signal page on its dialog: the bars and texts its timer will drive.
#include <gtest/gtest.h>

#include "page_host.h"
#include "signal_page.h"

namespace {

TEST(SignalPageTest, CreatesAsAChildOfTheTabControlWithItsBarsAndTexts) {
    win32::ManualClockScope clock;
    pages_testing::PageHost host(clock.clock(), [] { return new CSignalPage; });
    ASSERT_TRUE(host.created);
    EXPECT_EQ(GetParent(host.PageWindow()), host.TabsWindow());
    EXPECT_EQ(host.Page()->Tabs()->m_hWnd, host.TabsWindow());
    EXPECT_NE(host.Page()->View(), nullptr);
    EXPECT_NE(GetWindowLongA(host.PageWindow(), GWL_STYLE) & WS_CHILD, 0);
    for (const int bar : {IDC_SIGNAL_STRENGTH_BAR, IDC_SIGNAL_QUALITY_BAR}) {
        EXPECT_EQ(afx::DescribeWindow(host.Control(bar)).className, "msctls_progress32");
    }
    EXPECT_EQ(afx::DescribeWindow(host.Control(IDC_SIGNAL_STRENGTH_TEXT)).text, "0%");
    EXPECT_EQ(afx::DescribeWindow(host.Control(IDC_SIGNAL_QUALITY_TEXT)).text, "0%");
}

}  // namespace

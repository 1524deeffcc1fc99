// The Signal page on its dialog: the bars, texts and charts its 100 ms timer drives from the
// current slot, on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include "adapter_slot.h"
#include "page_host.h"
#include "signal_page.h"

namespace {

using std::chrono::milliseconds;

// Hosts a real page over slot 0 and a manual clock, so a test sets the slot's values, advances
// whole ticks and reads the controls back. The clock is declared before the host, which is built
// with it, and is therefore destroyed after it.
class SignalPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The slots are initialised before the host creates the page, because a tick takes a
        // slot's lock.
        InitializeAdapterSlots();
        host = std::make_unique<pages_testing::PageHost>(clock.clock(),
                                                         [] { return new CSignalPage; });
        ASSERT_TRUE(host->created);
    }
    void TearDown() override {
        // The page goes first: its timer uses the slot locks that the next call deletes.
        host.reset();
        DeleteAdapterSlotLocks();
    }

    // Writes slot 0 under the same lock the page reads it with, so a tick sees the values as one
    // set. The counters are totals, not increments, and the slot counts as associated unless a
    // test passes 0.
    void Slot(LONG rssi, ULONG transmitOk, ULONG transmitError, ULONG associated = 1) {
        SlotLock lock(AdapterSlots[0]);
        AdapterSlotState& s = AdapterSlots[0].state;
        s.open = 1;
        s.associated = associated;
        s.rssi = rssi;
        s.transmitCounters[0] = transmitOk;
        s.transmitCounters[1] = transmitError;
    }
    // The clock moves by 100 ms a tick, the page's timer period, so Ticks(3) completes one chart
    // point when no count has begun.
    void Ticks(int ticks) { clock->Advance(milliseconds(100 * ticks)); }
    afx::ControlSnapshot Read(int id) { return afx::DescribeWindow(host->Control(id)); }

    win32::ManualClockScope clock;
    std::unique_ptr<pages_testing::PageHost> host;
};

// The cases cover the middle (-60 + 110 = 50), both edges (-110 gives 0, -109 gives 1, -10 gives
// 100) and values beyond them. INT_MAX matters because adding 110 in 32 bits would overflow before
// the clamp.
TEST(SignalStrengthTest, RssiPlus110ClampedToAPercentage) {
    const struct {
        LONG rssi;
        int strength;
    } cases[] = {{-60, 50}, {-10, 100}, {0, 100},     {40, 100},     {-110, 0},
                 {-200, 0}, {-109, 1},  {INT_MIN, 0}, {INT_MAX, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(SignalStrength(c.rssi), c.strength) << c.rssi;
    }
}

TEST_F(SignalPageTest, ControlsAreTheUtilitysOwnBarsAndCharts) {
    EXPECT_EQ(GetParent(host->PageWindow()), host->TabsWindow());
    for (const int id : {IDC_SIGNAL_STRENGTH_BAR, IDC_SIGNAL_QUALITY_BAR}) {
        const auto bar = afx::ReadControlState<afx::GradientBarState>(host->Control(id));
        // The state is asserted before it is used, since reading it can come back empty.
        ASSERT_TRUE(bar);
        EXPECT_EQ(Read(id).className, "GradientBar");
        EXPECT_EQ(bar->low, 0);
        EXPECT_EQ(bar->high, 100);
        EXPECT_EQ(bar->position, 0);
        EXPECT_EQ(bar->step, 1);
        EXPECT_EQ(bar->startColor, 0x006400U);
        EXPECT_EQ(bar->endColor, 0x00FF00U);
        EXPECT_EQ(bar->backColor, 0U);
        EXPECT_FALSE(bar->showPercent);
    }
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_TEXT).text, "0%");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "0%");

    const auto strength =
        afx::ReadControlState<afx::StripChartState>(host->Control(IDC_SIGNAL_STRENGTH_HISTORY));
    const auto quality =
        afx::ReadControlState<afx::StripChartState>(host->Control(IDC_SIGNAL_QUALITY_HISTORY));
    ASSERT_TRUE(strength && quality);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_HISTORY).className, "StripChart");
    EXPECT_EQ(strength->high, 101);
    EXPECT_EQ(strength->yTitle, "RSSI");
    EXPECT_EQ(strength->topLabel, "11");
    EXPECT_EQ(strength->plotColor, 0x00FF00U);
    // The scale ends a little above the largest value, 102 against 100, so a full-quality point
    // lies below the chart's upper edge.
    EXPECT_EQ(quality->high, 102);
    EXPECT_EQ(quality->yTitle, "SQ");
    EXPECT_EQ(quality->topLabel, "100");
    EXPECT_EQ(quality->plotColor, 0x00FFFFU);
    for (const auto& chart : {*strength, *quality}) {
        EXPECT_EQ(chart.xTitle, "Samples");
        EXPECT_EQ(chart.bottomLabel, "0");
        EXPECT_EQ(chart.gridColor, 0x408000U);
        EXPECT_EQ(chart.horizontalLines, 6);
        EXPECT_EQ(chart.verticalLines, 22);
        EXPECT_TRUE(chart.points.empty());
    }
    // The chart took the static's place: one window with that number, where the static was.
    RECT placed{};
    GetWindowRect(host->Control(IDC_SIGNAL_STRENGTH_HISTORY), &placed);
    // In whole numbers 233 * 6 / 4 is 349 pixels: a width of 233 dialog units, where four units
    // make one average character of 6 pixels.
    EXPECT_EQ(placed.right - placed.left, 233 * 6 / 4);
    WNDCLASSA chartClass{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "StripChart", &chartClass));
    EXPECT_EQ(chartClass.style & (CS_HREDRAW | CS_VREDRAW), CS_HREDRAW | CS_VREDRAW);
    // The texts below the bars: green on black, the page's answer to WM_CTLCOLORSTATIC; the
    // other statics keep the standard look.
    for (const int id : {IDC_SIGNAL_STRENGTH_TEXT, IDC_SIGNAL_QUALITY_TEXT}) {
        EXPECT_EQ(Read(id).textColor, 0x00FF00U) << id;
        EXPECT_EQ(Read(id).backColor, 0x000000U) << id;
    }
    // Walks the page's other children, so a colour given to a wrong control would fail here with
    // that control's id.
    for (const afx::ControlSnapshot& other : afx::DescribeWindow(host->PageWindow()).children) {
        if (other.id != IDC_SIGNAL_STRENGTH_TEXT && other.id != IDC_SIGNAL_QUALITY_TEXT) {
            EXPECT_FALSE(other.textColor) << other.id;
        }
    }
}

TEST_F(SignalPageTest, StrengthBarAtOnceAndAChartPointOfTwoSamplesEveryThirdTick) {
    Slot(-60, 0, 0);
    Ticks(1);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_BAR).position, 50);
    Slot(-40, 0, 0);
    Ticks(1);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_BAR).position, 70);
    // Two samples have only reached the bar; the chart is still empty.
    EXPECT_TRUE(Read(IDC_SIGNAL_STRENGTH_HISTORY).samples.empty());
    Slot(-100, 0, 0);
    Ticks(1);
    // The mean of 50 and 70; the third sample (10) only reached the bar.
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_HISTORY).samples, std::vector<double>{60});
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_BAR).position, 10);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_TEXT).text, "-100dbm");

    // The slot no longer changes, yet six more ticks bring two more points, three in total. The
    // quality chart keeps step although its counters stay 0, because a point without transmissions
    // repeats the last quality.
    Ticks(6);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_HISTORY).samples.size(), 3U);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_HISTORY).samples.size(), 3U);
}

TEST_F(SignalPageTest, QualityIsTheShareOfGoodTransmissionsSinceTheLastPoint) {
    Slot(-60, 1000, 500);
    // 1000 / 1500 is 66.67 percent, and the fraction is dropped.
    Ticks(3);  // the first point: bases 0, so 1000 of 1500
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "66%");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_BAR).position, 66);

    // The page now counts from 1000 and 500, so these totals mean 90 of 100. Counted from 0 they
    // would give 1090 of 1600, or 68%.
    Slot(-60, 1090, 510);  // 90 OK and 10 errors since
    Ticks(3);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "90%");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_BAR).position, 90);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_HISTORY).samples.back(), 90);

    Ticks(3);  // nothing transmitted: the last quality stays
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "90%");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_HISTORY).samples.back(), 90);

    // The 20 errors alone would make 0%, but a point needs an OK difference before it changes the
    // quality.
    Slot(-60, 1090, 530);  // errors only: the OK difference is 0, so the last quality again
    Ticks(3);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "90%");

    // Counters that wrapped count forward in 32 bits: 20 OK, 0 errors.
    Slot(-60, 0xFFFFFFF6, 530);
    // This point moves the OK base to 0xFFFFFFF6, ten below the wrap. The next total of 10 is then
    // 20 further on in 32-bit arithmetic, and the errors stay at 530.
    Ticks(3);
    Slot(-60, 10, 530);
    Ticks(3);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "100%");
}

TEST_F(SignalPageTest, WithoutALinkTheBarsDropAndTextsAndChartsStay) {
    Slot(-60, 100, 0);
    Ticks(3);
    ASSERT_EQ(Read(IDC_SIGNAL_STRENGTH_TEXT).text, "-60dbm");
    ASSERT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "100%");
    // The last argument clears the association and leaves the RSSI and counters as they were, so
    // what changes below comes from the lost link.
    Slot(-60, 100, 0, 0);
    Ticks(3);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_BAR).position, 0);
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_BAR).position, 0);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_TEXT).text, "-60dbm");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "100%");
    // Three ticks without a link add no point: the page returns before it samples.
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_HISTORY).samples.size(), 1U);

    // With refreshing off, a linked slot at -20, which would set the bar to 90, leaves it at 0.
    host->Page()->SetRefresh(FALSE);
    Slot(-20, 100, 0);
    Ticks(3);
    EXPECT_EQ(Read(IDC_SIGNAL_STRENGTH_BAR).position, 0);
}

TEST_F(SignalPageTest, ResetQualityHistoryStartsTheCountsAndBasesAgain) {
    Slot(-60, 100, 0);
    // The third tick makes the point and sets the bases to 100 and 0; the fourth opens the next
    // count, so the reset has both bases and a partial count to clear.
    Ticks(4);  // one point, and one sample of the next
    host->Run([&] { static_cast<CSignalPage*>(host->Page())->ResetQualityHistory(); });
    // Without the reset these totals would be 50 OK and 50 errors since the last bases, and the
    // text would say 50%.
    Slot(-60, 150, 50);
    Ticks(3);
    // Bases 0 again: 150 of 200 since the reset, and a whole new count of three ticks.
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_TEXT).text, "75%");
    EXPECT_EQ(Read(IDC_SIGNAL_QUALITY_HISTORY).samples.size(), 2U);
}

}  // namespace

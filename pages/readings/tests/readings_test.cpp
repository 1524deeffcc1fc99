// The computations the pages and ravctl share, where ravctl uses them differently from the pages:
// a quality point from every sample, and a survey list without the grid's 41 rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "signal_history.h"
#include "survey_rows.h"
#include "win32/bssid_list.h"

namespace {

TEST(SignalHistoryTest, EachPointIsTheShareOfGoodTransmissionsSinceTheLast) {
    struct Step {
        ULONG ok;
        ULONG error;
        double quality;
    };
    // From bases of 0; each step measures, takes the point and rebases, as `watch` does.
    const std::vector<Step> steps = {
        {90, 10, 90},    // 90 of 100
        {90, 10, 90},    // nothing sent: the last quality stays
        {90, 30, 90},    // only errors: no OK difference, the last quality stays
        {190, 30, 100},  // 100 OK, no errors
        {199, 31, 90},   // 9 of 10
    };
    SignalHistory history;
    for (size_t i = 0; i < steps.size(); ++i) {
        history.Measure(steps[i].ok, steps[i].error);
        EXPECT_DOUBLE_EQ(history.QualityPoint(), steps[i].quality) << "step " << i;
        history.Rebase(steps[i].ok, steps[i].error);
    }
}

TEST(SignalHistoryTest, CountersThatWrapStillCountForward) {
    SignalHistory history;
    history.Rebase(0xFFFFFFF0u, 0xFFFFFFFFu);
    history.Measure(0x00000022u, 0x00000009u);  // 50 OK and 10 errors across the wrap
    EXPECT_NEAR(history.QualityPoint(), 50.0 / 60.0 * 100, 1e-9);
}

TEST(SignalHistoryTest, ThePagesThirdSampleMakesThePointFromTheSecondsDifferences) {
    SignalHistory history;
    EXPECT_FALSE(history.QualitySample(10, 0));
    EXPECT_FALSE(history.QualitySample(30, 10));
    EXPECT_TRUE(history.QualitySample(1000, 0));  // the third sample's counters are not measured
    EXPECT_DOUBLE_EQ(history.QualityPoint(), 75);
    EXPECT_FALSE(history.StrengthSample(40).has_value());
    EXPECT_FALSE(history.StrengthSample(60).has_value());
    EXPECT_DOUBLE_EQ(history.StrengthSample(100).value(), 50);  // the mean of the two before
    history.Reset();
    EXPECT_DOUBLE_EQ(history.LastQuality(), 0);
}

std::vector<BYTE> ListOf(int networks) {
    std::vector<BYTE> list(19996);
    BssidListWriter writer(list);
    for (int i = 0; i < networks; ++i) {
        NDIS_WLAN_BSSID_EX item{};
        item.MacAddress[5] = static_cast<BYTE>(i);
        item.Ssid.SsidLength = 1;
        item.Ssid.Ssid[0] = static_cast<BYTE>('A' + i % 26);
        EXPECT_TRUE(writer.Append(item));
    }
    return list;
}

TEST(SurveyRowsTest, EveryNetworkUpToTheLimitInTheListsOrder) {
    const std::vector<BYTE> list = ListOf(50);
    EXPECT_EQ(SurveyRowsOf(list, 41).size(), 41u);
    const std::vector<SurveyRow> all = SurveyRowsOf(list, SIZE_MAX);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all[49].cells[2], "00-00-00-00-00-31");
    EXPECT_EQ(all[27].cells[1], "B");
}

TEST(SurveyRowsTest, AnItemWithoutItsFixedPartEndsTheWalk) {
    std::vector<BYTE> list = ListOf(3);
    const ULONG zero = 0;
    NDIS_WLAN_BSSID_EX first{};
    std::memcpy(&first, list.data() + 4, sizeof first);
    std::memcpy(list.data() + 4 + first.Length, &zero, sizeof zero);  // the second's Length
    EXPECT_EQ(SurveyRowsOf(list, SIZE_MAX).size(), 1u);
}

}  // namespace

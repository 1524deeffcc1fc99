// The Statistic page on its dialog: the two counter lists refreshed every second from the
// current slot's counter blocks, the packet error ratio, and the hidden Reset and Pause buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "adapter_slot.h"
#include "page_host.h"
#include "statistic_page.h"

namespace {

using std::chrono::milliseconds;

// Runs the page on a manual clock, so a refresh happens when a test advances the time. TearDown
// destroys the host before the slot locks, because a refresh takes them.
class StatisticPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitializeAdapterSlots();
        host = std::make_unique<pages_testing::PageHost>(clock.clock(),
                                                         [] { return new CStatisticPage; });
        ASSERT_TRUE(host->created);
    }
    void TearDown() override {
        host.reset();
        DeleteAdapterSlotLocks();
    }

    // Changes the counters under the slot's lock, as RefreshCounters reads them under it. The
    // plain function pointer accepts only lambdas without captures.
    void Counters(void (*change)(AdapterSlotState&)) {
        SlotLock lock(AdapterSlots[0]);
        change(AdapterSlots[0].state);
    }
    std::vector<std::string> Column(int list, std::size_t column) {
        std::vector<std::string> values;
        for (const auto& row : afx::DescribeWindow(host->Control(list)).items) {
            values.push_back(row.size() > column ? row[column] : "<none>");
        }
        return values;
    }
    // The command goes straight to the page, since the buttons are hidden. It runs on the host,
    // and SendMessage returns once the handler is done.
    void Click(int id) {
        host->Run([&] {
            host->Page()->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(host->Control(id)));
        });
    }

    win32::ManualClockScope clock;
    std::unique_ptr<pages_testing::PageHost> host;
};

TEST_F(StatisticPageTest, ListsHaveTheirLabelsAndStartAtZero) {
    const std::vector<std::string> transmit = Column(IDC_TRANSMIT_LIST, 1);
    const std::vector<std::string> receive = Column(IDC_RECEIVE_LIST, 1);
    ASSERT_EQ(transmit.size(), 19U);
    ASSERT_EQ(receive.size(), 17U);
    EXPECT_EQ(transmit.front(), "Packets Transmitted OK");
    EXPECT_EQ(transmit[11], "Multicast Packets Transmitted");
    EXPECT_EQ(transmit.back(), "Tx TimeOut Count");
    EXPECT_EQ(receive.front(), "Packets Received OK");
    EXPECT_EQ(receive[15], "FCS Error Count");
    EXPECT_EQ(receive.back(), "Packet Error Ratio (%)");
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 0), transmit);  // the label in the hidden column too
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2), std::vector<std::string>(19, "0"));
    EXPECT_EQ(Column(IDC_RECEIVE_LIST, 2), std::vector<std::string>(17, "0"));
    const afx::ControlSnapshot list = afx::DescribeWindow(host->Control(IDC_TRANSMIT_LIST));
    ASSERT_EQ(list.columnWidths.size(), 3U);
    EXPECT_EQ(list.columnWidths[0], 0);
    // Both widths are rounded down, so the ratio isn't exact: a client width of 200 gives 133 and
    // 66, and 133 differs from twice 66 by 1.
    EXPECT_NEAR(list.columnWidths[1], 2 * list.columnWidths[2], 2);
}

// Each row gets a value of its own, row times 10, so a shifted or swapped row would show up. The
// ratio comes from rows 15 and 0: 10 x 100 / (990 + 10) = 1.00.
TEST_F(StatisticPageTest, CountersAreShownWithPercentDAndTheRatioIsComputed) {
    Counters([](AdapterSlotState& s) {
        for (ULONG row = 0; row < TransmitCounterCount; ++row) {
            s.transmitCounters[row] = row * 10;
        }
        s.transmitCounters[3] = 0x80000000;  // above 2147483647: shown negative
        s.receiveCounters[0] = 990;
        s.receiveCounters[15] = 10;
    });
    // At 999 ms no tick has come and the cells still show their initial text. The next millisecond
    // completes the interval.
    clock->Advance(milliseconds(999));
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2)[1], "0");
    clock->Advance(milliseconds(1));
    const std::vector<std::string> transmit = Column(IDC_TRANSMIT_LIST, 2);
    EXPECT_EQ(transmit[1], "10");
    EXPECT_EQ(transmit[3], "-2147483648");
    EXPECT_EQ(transmit[18], "180");
    const std::vector<std::string> receive = Column(IDC_RECEIVE_LIST, 2);
    EXPECT_EQ(receive[0], "990");
    EXPECT_EQ(receive[15], "10");
    EXPECT_EQ(receive[16], "1.00");

    // An adapter failing OID_GEN_XMIT_OK leaves zeroed blocks: every row reads 0 again.
    Counters([](AdapterSlotState& s) {
        std::fill(std::begin(s.transmitCounters), std::end(s.transmitCounters), 0);
        std::fill(std::begin(s.receiveCounters), std::end(s.receiveCounters), 0);
    });
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2), std::vector<std::string>(19, "0"));
    std::vector<std::string> zeros(17, "0");
    // The ratio row starts as "0" but reads "0.00" once a refresh has computed it, even with no
    // packets at all.
    zeros[16] = "0.00";
    EXPECT_EQ(Column(IDC_RECEIVE_LIST, 2), zeros);
}

// The errors come first, then the good packets: (1, 2) is 100 / 3, shown as 33.33. The last two
// cases pin down the 32-bit wrap, which wider arithmetic would change.
TEST(PacketErrorRatioTest, ProductAndSumWrapAsThirtyTwoBitCounters) {
    EXPECT_EQ(PacketErrorRatioText(10, 990), "1.00");
    EXPECT_EQ(PacketErrorRatioText(0, 0), "0.00");
    EXPECT_EQ(PacketErrorRatioText(1, 2), "33.33");
    EXPECT_EQ(PacketErrorRatioText(5, 0), "100.00");
    // 0x03000000 x 100 wraps to 738197504 in 32 bits: 738197504 / 50331648.
    EXPECT_EQ(PacketErrorRatioText(0x03000000, 0), "14.67");
    // The sum wraps to 0: no division, 0.
    EXPECT_EQ(PacketErrorRatioText(1, 0xFFFFFFFF), "0.00");
}

// Two intervals pass while paused and the new counter stays unseen. After the second click the
// next tick shows it, with no need to start the timer again. The captions' trailing spaces are
// part of the compared text.
TEST_F(StatisticPageTest, PauseStopsTheRefreshAndRenamesItself) {
    Click(IDC_STATISTIC_PAUSE);
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_STATISTIC_PAUSE)).text, "Resume     ");
    Counters([](AdapterSlotState& s) { s.transmitCounters[0] = 5; });
    clock->Advance(milliseconds(2000));
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2)[0], "0");

    Click(IDC_STATISTIC_PAUSE);
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_STATISTIC_PAUSE)).text, "Pause      ");
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2)[0], "5");
}

// The 7 shows both that the refresh still runs and that Reset didn't touch the slot's own
// counters.
TEST_F(StatisticPageTest, ResetWithoutAnAdapterChangesNothing) {
    Counters([](AdapterSlotState& s) { s.transmitCounters[0] = 7; });
    Click(IDC_STATISTIC_RESET);  // handle -1: the set fails before any request
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(Column(IDC_TRANSMIT_LIST, 2)[0], "7");
}

// Enabled and visible are separate states: enabling the buttons must not make them appear.
TEST_F(StatisticPageTest, HiddenButtonsAreSwitchedWithTheSiteSurveys) {
    const HWND reset = host->Control(IDC_STATISTIC_RESET);
    const HWND pause = host->Control(IDC_STATISTIC_PAUSE);
    EXPECT_EQ(afx::DescribeWindow(reset).text, "Reset      ");
    EXPECT_EQ(afx::DescribeWindow(pause).text, "Pause      ");

    auto* page = static_cast<CStatisticPage*>(host->Page());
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

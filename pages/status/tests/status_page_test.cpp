// The Status page on its dialog, refreshed by its timer on the manual clock from the current
// slot, as a poll thread leaves the slot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter_slot.h"
#include "kestrin_ids.h"
#include "page_host.h"
#include "status_page.h"

namespace {

using std::chrono::milliseconds;

// Row number and index in this list are the same: the tests below read Values()[4] as "Channel"
// and Values()[16] as "Device ID". Its size is also the row count that the first test requires, so
// a new row on the page has to be entered here at its own position.
const std::vector<std::string> kLabels = {"State",
                                          "SSID",
                                          "BSSID",
                                          "Operation Mode",
                                          "Channel",
                                          "Maximum Link Speed",
                                          "Current Data Rate",
                                          "Encryption Mode",
                                          "Authentication Mode",
                                          "Network Type",
                                          "Power Save Mode",
                                          "Fragment Threshold",
                                          "RTS Threshold",
                                          "Local MAC Address",
                                          "RX Antenna Selection",
                                          "Tx Antenna Selection",
                                          "Device ID"};

// Clears the whole structure before the copy, so a shorter name leaves no bytes of a longer one
// behind. The length leaves out the terminating NUL, and the text must fit the 32 bytes of Ssid
// because nothing here cuts it.
void SetSsid(NDIS_802_11_SSID& ssid, const char* text) {
    ssid = NDIS_802_11_SSID{};
    ssid.SsidLength = static_cast<ULONG>(std::strlen(text));
    std::memcpy(ssid.Ssid, text, ssid.SsidLength);
}

class StatusPageTest : public ::testing::Test {
  protected:
    // The slots are initialized before the page exists, since its refresh reads them. The host
    // gets the manual clock, so the page's timer moves only when a test calls Advance.
    void SetUp() override {
        InitializeAdapterSlots();
        host = std::make_unique<pages_testing::PageHost>(clock.clock(),
                                                         [] { return new CStatusPage; });
        ASSERT_TRUE(host->created);
    }
    // The page has to be gone before the slot locks are deleted, as a living page could still
    // refresh from a slot.
    void TearDown() override {
        host.reset();
        DeleteAdapterSlotLocks();
    }

    // What a poll thread writes: an open AX10 associated with `ssid`.
    void Associate(const char* ssid) {
        // Held across all the writes, so another holder of this lock cannot meet a half-filled
        // slot.
        SlotLock lock(AdapterSlots[0]);
        AdapterSlotState& state = AdapterSlots[0].state;
        state.open = 1;
        state.handle = 7;
        state.associated = 1;
        state.adapterId = AdapterIdAX10;
        SetSsid(state.ssid, ssid);
        state.channel = 6;
        // Link speed counts in units of 100 bit/s: 540000 * 100 = 54,000,000 bit/s, shown as "54
        // Mbps".
        state.linkSpeed = 540000;
        state.encryptionStatus = 1;
        state.infrastructureMode = 1;
        state.networkTypeInUse = 3;
        // All bits set is the value that the antenna rows show as "Diversity"; a plain number
        // would be shown as itself.
        state.rxAntenna = state.txAntenna = 0xFFFFFFFF;
    }
    // Takes a plain function pointer, so only lambdas without captures fit. The change reaches the
    // list at the next tick, not at once.
    void Change(void (*change)(AdapterSlotState&)) {
        SlotLock lock(AdapterSlots[0]);
        change(AdapterSlots[0].state);
    }
    std::vector<std::string> Values() {
        const afx::ControlSnapshot list = afx::DescribeWindow(host->Control(IDC_STATUS_LIST));
        std::vector<std::string> values;
        for (const auto& row : list.items) {
            // The value is the third cell. A row without one yields a text of its own, so a
            // missing cell is not mistaken for the single space of a blank value.
            values.push_back(row.size() > 2 ? row[2] : "<no value>");
        }
        return values;
    }
    std::string LastSsid() {
        NDIS_802_11_SSID last{};
        host->Run([&] { last = static_cast<CStatusPage*>(host->Page())->LastSsid(); });
        // Built from the length, because an SSID carries no terminating NUL.
        return std::string(reinterpret_cast<const char*>(last.Ssid), last.SsidLength);
    }

    // Declared before the host, so it is destroyed after it; the host was handed this clock.
    win32::ManualClockScope clock;
    std::unique_ptr<pages_testing::PageHost> host;
};

TEST_F(StatusPageTest, ListHasSeventeenLabelledRowsInThreeColumnsAndFillsThePage) {
    const HWND list = host->Control(IDC_STATUS_LIST);
    const afx::ControlSnapshot snapshot = afx::DescribeWindow(list);
    EXPECT_EQ(snapshot.columns, (std::vector<std::string>{" ", " ", " "}));
    ASSERT_EQ(snapshot.items.size(), kLabels.size());
    for (size_t row = 0; row < kLabels.size(); ++row) {
        // The label stands in both of the first two columns, and the value is a space until the
        // first tick. Since column 0 has width 0, the label a user sees is the one in column 1.
        EXPECT_EQ(snapshot.items[row], (std::vector<std::string>{kLabels[row], kLabels[row], " "}));
    }
    EXPECT_NE(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES, 0);

    RECT page{};
    RECT client{};
    GetClientRect(host->PageWindow(), &page);
    GetClientRect(list, &client);
    EXPECT_EQ(page.right, 431);
    EXPECT_EQ(page.bottom, 313);
    RECT placed{};
    GetWindowRect(list, &placed);
    EXPECT_EQ(placed.right - placed.left, page.right);
    EXPECT_EQ(placed.bottom - placed.top, page.bottom);
    // Widths from the list's client width when the page opened: 0, a third, the rest + 2.
    const int width0 = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    const int width1 = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0));
    const int width2 = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 2, 0));
    EXPECT_EQ(width0, 0);
    EXPECT_GT(width1, 0);
    // Solves the width rule for the client width W: columns W / 3 and W - W / 3 + 2 add up to W +
    // 2. With W = 427 they are 142 and 287, and 142 + 287 - 2 gives 427 again.
    const int clientWidth = width1 + width2 - 2;
    EXPECT_EQ(width1, clientWidth / 3);
    EXPECT_GT(clientWidth, 400);
}

TEST_F(StatusPageTest, ASlotCopyIsShownAfterOneTick) {
    Associate("Lobby");
    // One millisecond short of the period, which proves that opening the page starts no early
    // refresh; the next millisecond completes the 1000.
    clock->Advance(milliseconds(999));
    EXPECT_EQ(Values()[0], " ");
    clock->Advance(milliseconds(1));
    const std::vector<std::string> values = Values();
    EXPECT_EQ(values[0], "Associated with Lobby");
    EXPECT_EQ(values[1], "Lobby");
    EXPECT_EQ(values[4], "6");
    EXPECT_EQ(values[5], "54 Mbps");
    EXPECT_EQ(values[7], "WEP Disabled");
    EXPECT_EQ(values[8], "Open Mode");
    EXPECT_EQ(values[14], "Diversity");
    EXPECT_EQ(values[16], "3010");
    EXPECT_EQ(LastSsid(), "Lobby");
}

TEST_F(StatusPageTest, LinkStatesBlankTheRows) {
    Associate("Lobby");
    clock->Advance(milliseconds(1000));
    ASSERT_EQ(Values()[0], "Associated with Lobby");

    // Only the flag drops. SSID, channel and speed stay in the slot, so blank rows show that the
    // page goes by the flag and not by leftover values.
    Change([](AdapterSlotState& s) { s.associated = 0; });
    clock->Advance(milliseconds(1000));
    std::vector<std::string> expected(17, " ");
    expected[0] = "Disconnect";
    EXPECT_EQ(Values(), expected);

    // An access point has no BSSID of its own and still shows its rows.
    Change([](AdapterSlotState& s) { s.desired.desiredMode = 3; });
    clock->Advance(milliseconds(1000));
    // The desired mode decides here although associated is still 0. The SSID row then shows "ANY",
    // not the "Lobby" still held in the slot.
    EXPECT_EQ(Values()[0], "Operating in AP mode.");
    EXPECT_EQ(Values()[1], "ANY");

    // The desired mode is still 3, so this also checks that a closed slot takes precedence over
    // access point mode.
    Change([](AdapterSlotState& s) { s.open = 0; });
    clock->Advance(milliseconds(1000));
    expected[0] = "Device doesn't insert";
    EXPECT_EQ(Values(), expected);
}

TEST_F(StatusPageTest, LastSsidIsTakenWhenTheLinkIsFoundAgainOnly) {
    Associate("Lobby");
    clock->Advance(milliseconds(1000));
    // The name changes while associated stays 1, so the page sees no new link.
    Change([](AdapterSlotState& s) { SetSsid(s.ssid, "Roaming"); });
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(Values()[1], "Roaming");
    EXPECT_EQ(LastSsid(), "Lobby");  // still the one seen when the link was found

    Change([](AdapterSlotState& s) { s.associated = 0; });
    // This tick is needed: the page must see the link down once, or setting the flag back to 1
    // would look like an unbroken link.
    clock->Advance(milliseconds(1000));
    Change([](AdapterSlotState& s) { s.associated = 1; });
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(LastSsid(), "Roaming");
}

TEST_F(StatusPageTest, WithRefreshOffNothingChanges) {
    host->Page()->SetRefresh(FALSE);
    Associate("Lobby");
    // Three periods pass, so the blank rows cannot be explained by a tick that was not yet due.
    clock->Advance(milliseconds(3000));
    EXPECT_EQ(Values(), std::vector<std::string>(17, " "));

    host->Page()->SetRefresh(TRUE);
    clock->Advance(milliseconds(1000));
    EXPECT_EQ(Values()[0], "Associated with Lobby");
}

}  // namespace

// The Site Survey page on its dialog: the grid filled from the current slot's BSSID list (lying
// item Lengths included), the scan countdown, and "Join Network" with what it writes to the slot,
// the Config page, the registry and the view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapter_slot.h"
#include "afx/controls/message_box.h"
#include "config_page.h"
#include "page_host.h"
#include "profile_store.h"
#include "registry/registry.h"
#include "site_survey_page.h"
#include "slot_host.h"
#include "win32/bssid_list.h"
#include "win32/version.h"

namespace {

using std::chrono::milliseconds;

// Each field that varies comes from number, so a test can predict the cells: Network(7) gives SSID
// "Net7", a MAC address ending in 07 and an RSSI of -47. Length stays 0 here, so code that copies
// the item into a buffer by hand has to set it.
NDIS_WLAN_BSSID_EX Network(int number, ULONG privacy = 0, ULONG mode = 1) {
    NDIS_WLAN_BSSID_EX item{};
    const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, static_cast<BYTE>(number)};
    std::memcpy(item.MacAddress, mac, 6);
    const std::string ssid = "Net" + std::to_string(number);
    // The SSID is a counted string with no terminator, so SsidLength alone says where it ends.
    item.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(item.Ssid.Ssid, ssid.data(), ssid.size());
    item.Privacy = privacy;
    item.Rssi = -40 - number;
    item.NetworkTypeInUse = static_cast<NDIS_802_11_NETWORK_TYPE>(3);
    item.Configuration.BeaconPeriod = 100;
    item.Configuration.ATIMWindow = 7;
    item.Configuration.DSConfig = 2437000;
    item.InfrastructureMode = static_cast<NDIS_802_11_NETWORK_INFRASTRUCTURE>(mode);
    // Rates are in units of 500 kbit/s with the top bit as a flag: 0x8B without it is 11, shown as
    // 5.5M. The 0 ends the list.
    const BYTE rates[] = {0x82, 0x84, 0x8B, 0x96, 0};
    std::memcpy(item.SupportedRates, rates, sizeof rates);
    return item;
}

// What the view's Config page is asked by "Join Network".
class CRecordingConfigPage : public CConfigPage {
  public:
    // Both overrides only record the request, so a test can check what the survey page asked for
    // without the real Config page acting on it.
    void PutSsidText(const std::string& text) override { ssidTexts.push_back(text); }
    void ShowWepDialogOnNextApply() override { ++wepDialogRequests; }
    std::vector<std::string> ssidTexts;
    int wepDialogRequests = 0;
};

// These are globals because a window procedure is a plain function and can't reach the fixture.
// They outlive a test, so SetUp clears the notices.
std::vector<std::pair<WPARAM, LPARAM>> viewNotices;
WNDPROC viewProcedure = nullptr;
// Each message is passed on to the replaced procedure, notices included, so the view still does
// its own work.
LRESULT RecordingViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ADAPTER_NOTIFY) {
        viewNotices.emplace_back(wParam, lParam);
    }
    return CallWindowProcA(viewProcedure, window, message, wParam, lParam);
}

// The slot table asks the system for its clock tick; this process has no simulated computer.
class FixedVersion : public win32::VersionSource {
  public:
    std::optional<win32::SystemVersion> Version(DWORD*) override {
        win32::SystemVersion version;
        version.timeIncrement = 10000;  // 1 ms
        return version;
    }
};

// Every test gets its own registry database, freshly set up slots, a recording Config page and a
// dialog whose timers follow a manual clock. Tests write to slot 0 and read the result back from
// the grid, the slot, the registry or viewNotices.
class SiteSurveyPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The version source has to be in place before InitializeAdapterSlots, since the slot
        // table takes its clock tick from it.
        win32::SetVersionSource(std::make_shared<FixedVersion>());
        char pattern[] = "/tmp/site_survey_test.XXXXXX";
        // mkdtemp overwrites the X characters in place, so the pattern is a writable array and is
        // copied to directory only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
        InitializeAdapterSlots();
        // The factory hands over the Config page before the host gets the new page, so no join can
        // run without one.
        host = std::make_unique<pages_testing::PageHost>(clock.clock(), [this] {
            auto* page = new CSiteSurveyPage;
            page->SetConfigPage(&config);
            return page;
        });
        ASSERT_TRUE(host->created);
        viewNotices.clear();
        host->Run([&] {
            const HWND view = GetParent(host->TabsWindow());
            // SetWindowLongPtrA returns the procedure it replaces. That value must be stored
            // before the recorder receives a message, because the recorder forwards through it.
            viewProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingViewProcedure)));
            // The positions matter to the join tests: index 1 is the tab a join with privacy
            // switches to, and index 2 is where an open join stays.
            CTabCtrl* tabs = host->Page()->Tabs();
            tabs->InsertItem(0, "Status");
            tabs->InsertItem(1, "Config");
            tabs->InsertItem(2, "Site Survey");
            tabs->SetCurSel(2);
        });
    }
    // The page goes first, while the slot locks and the registry it uses still exist. The database
    // path is dropped before the directory that holds the file is removed.
    void TearDown() override {
        host.reset();
        DeleteAdapterSlotLocks();
        RegistrySetDatabasePath(nullptr);
        // The page thread's registry connection may still be closing its files (the journal
        // vanishing under the walk): a walk that met one is tried again, never thrown.
        std::error_code error;
        // With an error_code, remove_all reports failure as the largest uintmax_t instead of
        // throwing. Any other result ends the loop, and after three failures the directory is
        // simply left behind.
        for (int attempt = 0; attempt < 3 && std::filesystem::remove_all(directory, error) ==
                                                 static_cast<std::uintmax_t>(-1);
             ++attempt) {
        }
    }

    // The slot's list as a poll of the adapter leaves it, and the page's refresh.
    void ShowList(const std::vector<BYTE>& list) {
        {
            // The inner scope releases the lock before the page refreshes, so a refresh that needs
            // the same lock can't be left waiting for this thread.
            SlotLock lock(AdapterSlots[0]);
            // Clearing first keeps items of a longer, earlier list from surviving behind a shorter
            // one.
            std::memset(AdapterSlots[0].state.bssidList, 0, BssidListBytes);
            std::memcpy(AdapterSlots[0].state.bssidList, list.data(),
                        std::min<std::size_t>(list.size(), BssidListBytes));
        }
        host->Run([&] { Page()->RefreshList(); });
    }
    // Lays out the buffer as the page reads it: a 4-byte count, then the items from offset 4. The
    // count is written last and comes from the writer, so it matches what was really appended.
    static std::vector<BYTE> ListOf(const std::vector<NDIS_WLAN_BSSID_EX>& items) {
        std::vector<BYTE> list(BssidListBytes);
        BssidListWriter writer(list);
        for (const NDIS_WLAN_BSSID_EX& item : items) {
            writer.Append(item);
        }
        const ULONG count = writer.Count();
        std::memcpy(list.data(), &count, 4);
        return list;
    }
    // Row 0 holds the titles, so the first network is at index 1.
    std::vector<std::vector<std::string>> Rows() {
        return afx::DescribeWindow(host->Control(IDC_SURVEY_GRID)).items;
    }
    CSiteSurveyPage* Page() { return static_cast<CSiteSurveyPage*>(host->Page()); }
    // A negative row leaves the selection as it is. A failed selection ends only this helper, not
    // the test that called it.
    void Join(int row) {
        if (row >= 0) {
            ASSERT_TRUE(afx::SelectItem(host->Control(IDC_SURVEY_GRID), row));
        }
        host->Run([&] {
            // SendMessage returns only after the command handler has finished, so the effects of
            // the join can be checked right after this.
            Page()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(host->Control(IDOK)));
        });
    }
    DesiredSettings Desired() { return AdapterSlots[0].Copy().desired; }

    std::string directory;
    win32::ManualClockScope clock;
    CRecordingConfigPage config;
    // Declared last so that it is destroyed first: the page keeps a pointer to config, and the
    // host runs on clock.
    std::unique_ptr<pages_testing::PageHost> host;
};

TEST_F(SiteSurveyPageTest, GridHasItsTitlesRowNumbersAndHiddenColumns) {
    const afx::ControlSnapshot grid = afx::DescribeWindow(host->Control(IDC_SURVEY_GRID));
    EXPECT_EQ(grid.className, "MFCGridCtrl");
    ASSERT_EQ(grid.items.size(), 42U);
    EXPECT_EQ(grid.items[0],
              (std::vector<std::string>{"", "        SSID      ", "  MAC Address  ", " Ch.", "RSSI",
                                        "Privacy", "           BSS      ", "Bcn Period", "ATIM",
                                        "    Supported Rates       "}));
    EXPECT_EQ(grid.items[1][0], "1");
    EXPECT_EQ(grid.items[41][0], "41");
    EXPECT_EQ(grid.items[41][1], "");
    ASSERT_EQ(grid.columnWidths.size(), 10U);
    // The row number and ATIM columns are hidden by a width of zero. Their cells still hold text,
    // which is why the other checks can read them.
    for (int column = 0; column < 10; ++column) {
        const bool hidden = column == 0 || column == 8;
        EXPECT_EQ(grid.columnWidths[static_cast<std::size_t>(column)] == 0, hidden) << column;
    }
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDOK)).text, "Join Network");
    EXPECT_EQ(afx::DescribeWindow(host->Control(IDC_SURVEY_RESCAN)).text, "Re-Scan it!");
}

// The remainders walk through the privacy and mode values: Net3 has privacy 0 ("NO") and mode 3
// ("Unknown"), Net4 has mode 0 ("AdHoc"). Networks 42 to 50 have no row left and are dropped.
TEST_F(SiteSurveyPageTest, FiftyNetworksFillTheFortyOneRowsWithTheirCells) {
    std::vector<NDIS_WLAN_BSSID_EX> items;
    for (int number = 1; number <= 50; ++number) {
        items.push_back(Network(number, number % 3, number % 4));
    }
    // items[1] is Net2 in row 2. Frequencies are in kHz: 5180000 is channel 36 in the 5 GHz band,
    // while 2413000 lies 1 MHz above channel 1 and matches no channel.
    items[1].Configuration.DSConfig = 5180000;
    items[2].Configuration.DSConfig = 2413000;
    // The other 15 bytes are zero, so the copy also wipes the rates Network put there and only "1M
    // " remains.
    const BYTE basicOnly[16] = {0x82};
    std::memcpy(items[3].SupportedRates, basicOnly, 16);
    ShowList(ListOf(items));
    const std::vector<std::vector<std::string>> rows = Rows();
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"1", "Net1", "00-0A-1B-2C-3D-01", "6", "-41", "YES",
                                        "Infrastructure", "100", "7", "1M 2M 5.5M 11M "}));
    EXPECT_EQ(rows[2][3], "36@5GHz");
    EXPECT_EQ(rows[2][5], "Unknown");  // privacy 2
    EXPECT_EQ(rows[2][6], "Auto Mode");
    EXPECT_EQ(rows[3][3], "Unknown");
    EXPECT_EQ(rows[3][5], "NO");
    EXPECT_EQ(rows[3][6], "Unknown");
    EXPECT_EQ(rows[4][9], "1M ");
    EXPECT_EQ(rows[4][6], "AdHoc");
    EXPECT_EQ(rows[41][1], "Net41");

    // A shorter list empties the rows it no longer fills.
    ShowList(ListOf({Network(7)}));
    EXPECT_EQ(Rows()[1][1], "Net7");
    EXPECT_EQ(Rows()[2], (std::vector<std::string>{"2", "", "", "", "", "", "", "", "", ""}));
}

// A byte without a rate ends the text even if known ones follow: in {2, 5, 4} the 5 hides the 4.
// Sixteen times 0xEC has no terminator, so there the end of the array must stop the loop.
TEST(SupportedRatesTest, RatesUpToTheFirstUnknownByte) {
    const struct {
        std::vector<BYTE> rates;
        const char* text;
    } cases[] = {
        {{0x82}, "1M "},
        {{2, 4, 11, 22, 0}, "1M 2M 5.5M 11M "},
        {{12, 18, 24, 36, 48, 72, 96, 108}, "6M 9M 12M 18M 24M 36M 48M 54M "},
        {{2, 5, 4}, "1M "},
        {{0}, ""},
        {std::vector<BYTE>(16, 0xEC),
         "54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M 54M "},
    };
    for (const auto& c : cases) {
        BYTE rates[16] = {};
        std::memcpy(rates, c.rates.data(), c.rates.size());
        EXPECT_EQ(SupportedRatesText(rates), c.text);
    }
}

// An item's Length is the only way to find the next item. When the second one is wrong, the third
// can't be reached though it is intact, so only Net1 is shown. In 32 bits, adding 0xFFFFFFF0 to an
// offset would wrap and step 16 bytes back, which a plain end check could miss.
TEST_F(SiteSurveyPageTest, LyingLengthsShowWhatFitsAndNeverReadPastTheBuffer) {
    const struct {
        const char* name;
        ULONG secondLength;
        std::size_t expectedRows;
    } cases[] = {
        {"zero", 0, 1},
        {"shorter than an item", 20, 1},
        {"huge", 0xFFFFFFF0, 1},
        {"past the buffer", BssidListBytes, 1},
        {"honest", NDIS_WLAN_BSSID_EX_FIXED_SIZE, 3},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> list = ListOf({Network(1), Network(2), Network(3)});
        // Length is the item's first field, so this skips the count and the first item and
        // overwrites the second item's Length.
        std::memcpy(list.data() + 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE, &c.secondLength, 4);
        ShowList(list);
        std::size_t filled = 0;
        for (const auto& row : Rows()) {
            // Only a prefix match counts, so the title row and empty rows add nothing.
            filled += row[1].rfind("Net", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(filled, c.expectedRows) << c.name;
    }
    // The last item reaching exactly to the buffer's end is shown; one byte further is not.
    for (const ULONG spare : {0U, 4U}) {
        std::vector<BYTE> list(BssidListBytes);
        const ULONG count = 1;
        std::memcpy(list.data(), &count, 4);
        NDIS_WLAN_BSSID_EX item = Network(9);
        // The item starts at offset 4, so with spare 0 it ends exactly at BssidListBytes, and with
        // spare 4 it claims four bytes more than there are.
        item.Length = BssidListBytes - 4 + spare;
        std::memcpy(list.data() + 4, &item, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
        ShowList(list);
        EXPECT_EQ(Rows()[1][1], spare == 0 ? "Net9" : "") << spare;
    }
}

// The click leaves the countdown at 1, the tick at 3 seconds brings it to 0 and the one at 6
// seconds to -1. The button comes back only with -1, not with 0.
TEST_F(SiteSurveyPageTest, RescanCountsDownTwoTicksBeforeTheButtonReturns) {
    const HWND rescan = host->Control(IDC_SURVEY_RESCAN);
    ASSERT_TRUE(afx::ClickControl(rescan));
    EXPECT_FALSE(IsWindowEnabled(rescan));
    EXPECT_EQ(Page()->ScanCountdown(), 1);
    clock->Advance(milliseconds(3000));
    EXPECT_EQ(Page()->ScanCountdown(), 0);
    EXPECT_FALSE(IsWindowEnabled(rescan));
    clock->Advance(milliseconds(3000));
    EXPECT_EQ(Page()->ScanCountdown(), -1);
    EXPECT_TRUE(IsWindowEnabled(rescan));
}

TEST_F(SiteSurveyPageTest, JoiningAnOpenNetworkWritesTheSlotAndAsksTheConfigPageToApply) {
    ShowList(ListOf({Network(1, 0, 0), Network(2)}));
    // Set to 1 first, so that the 0 read below proves the join switched it off.
    ASSERT_TRUE(WriteAutoConnect(1));
    Join(1);
    const DesiredSettings desired = Desired();
    EXPECT_EQ(desired.desiredMode, 0);
    EXPECT_EQ(desired.desiredNetworkType, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(desired.desiredSsid.Ssid),
                          desired.desiredSsid.SsidLength),
              "Net1");
    // The NDIS values run against intuition: 1 is WEP disabled, which fits privacy 0, and 0 is WEP
    // enabled.
    EXPECT_EQ(desired.wepStatus, 1U);
    EXPECT_EQ(desired.authMode, 0U);
    EXPECT_EQ(config.ssidTexts, std::vector<std::string>{"Net1"});
    EXPECT_EQ(config.wepDialogRequests, 0);
    EXPECT_EQ(ReadAutoConnect(), 0);
    EXPECT_EQ(viewNotices, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}}));
    EXPECT_EQ(afx::DescribeWindow(host->TabsWindow()).selection, std::vector<int>{2});
    EXPECT_TRUE(host->Page()->Refresh());
}

// Compared with the open network, wepStatus is 0 instead of 1, the WEP dialog is requested once
// and the Config tab is selected. The notice to the view is the same.
TEST_F(SiteSurveyPageTest, JoiningANetworkWithPrivacyAsksForTheWepDialogOnTheConfigTab) {
    ShowList(ListOf({Network(1), Network(2, 1)}));
    Join(2);
    EXPECT_EQ(Desired().wepStatus, 0U);
    EXPECT_EQ(Desired().authMode, 0U);
    EXPECT_EQ(Desired().desiredMode, 1);
    EXPECT_EQ(config.ssidTexts, std::vector<std::string>{"Net2"});
    EXPECT_EQ(config.wepDialogRequests, 1);
    EXPECT_EQ(afx::DescribeWindow(host->TabsWindow()).selection, std::vector<int>{1});
    EXPECT_EQ(viewNotices, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}}));
}

// Without a network the join skips the slot's SSID and the Config page's text, yet it still turns
// auto connect off and notifies the view.
TEST_F(SiteSurveyPageTest, JoiningWithoutANetworkRowSaysSoAndStillApplies) {
    ShowList(ListOf({Network(1)}));
    for (const int row : {-1, 2}) {  // nothing selected yet; an empty row
        std::vector<std::string> boxes;
        // The hook answers the box at once, so the join doesn't wait for a user. It is declared
        // after boxes and so is gone before the vector it writes to.
        afx::MessageBoxHookScope hook([&](const afx::MessageBoxRequest& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        ASSERT_TRUE(WriteAutoConnect(1));
        // Both rounds share one page and one notice list, so each starts from an empty list to
        // prove its own notice.
        viewNotices.clear();
        Join(row);
        EXPECT_EQ(boxes, std::vector<std::string>{"No SSID is selected."}) << row;
        EXPECT_EQ(ReadAutoConnect(), 0);
        EXPECT_EQ(viewNotices, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}}));
    }
    EXPECT_TRUE(config.ssidTexts.empty());
    EXPECT_EQ(Desired().desiredSsid.SsidLength, 3U);  // "ANY" still
}

}  // namespace

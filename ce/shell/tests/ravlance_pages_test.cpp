// RavlanCE's Status and Statistic pages and its profiles in the running program on a CE device:
// the link and, once the network hands out an address, the IP data; an adapter pulled out; the
// Statistic page's pause kept across tabs; the per-adapter profile kept per slot across device
// changes; the profile command applying the chosen profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/control_input.h"
#include "ce_adapter_slot.h"
#include "ce_pages.h"
#include "control_set_form_view.h"
#include "ravlance_ids.h"
#include "ravlance_program.h"
#include "win32/ndis_oids.h"

namespace {

using namespace ravlance_testing;
using namespace std::chrono_literals;

// Drives the pages from the test thread while the program runs on its own: helpers post or click,
// advance the manual clock, then settle before anything is read.
class RavlanCePagesTest : public RavlanCeShellTest {
  protected:
    // Starts the program and lets it choose the only adapter, or `choice` of several.
    CControlSetFormView* Running(const std::string& scenario, int choice = -1) {
        Start(scenario);
        // Start returns with the device dialog open but its list not yet filled; this second of
        // clock time fires the enumeration. A sole adapter is then chosen without a click, so
        // `choice` stays -1.
        NextEnumeration();
        if (choice >= 0) {
            EXPECT_TRUE(
                afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), choice));
        }
        // Settle gives up at its limit without failing the test, so the result can be null and
        // callers assert on it.
        Settle([this] { return View() != nullptr; });
        return View();
    }
    // The Status grid's value column.
    std::vector<std::string> StatusValues(CControlSetFormView* view) {
        std::vector<std::string> values;
        const HWND grid = afx::FindControl(view->StatusPage()->m_hWnd, IDC_STATUS_GRID);
        for (const auto& row : afx::DescribeWindow(grid).items) {
            // A row without a second column still adds an empty string, so an index into the
            // result stays the grid's row number.
            values.push_back(row.size() > 1 ? row[1] : "");
        }
        return values;
    }
    void Seconds(int count) {
        // Advances in single seconds, each followed by a short settle, so the program's thread can
        // handle one second's timers before the next begins. The predicate never holds because
        // there is no condition to wait for, only work to let through.
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(clock->Advance(1000ms));
            Settle([] { return false; }, 5ms);
        }
    }
    int QueriesOf(NDIS_OID oid) {
        int count = 0;
        for (const TraceEntry& entry : TraceOf("AXCE1")) {
            // The conditional applies to the whole && expression: an entry adds 1 only when it has
            // this OID and is a query, so set requests for the same OID are left out.
            count += entry.oid == oid && entry.type == TraceRequestType::Query ? 1 : 0;
        }
        return count;
    }
    static std::string SsidOf(const CeAdapterSlot& slot) {
        // The SSID is counted by SsidLength, not ended by a null, so the length has to be passed.
        return std::string(reinterpret_cast<const char*>(slot.desiredSsid.Ssid),
                           slot.desiredSsid.SsidLength);
    }
    void ChooseDevice(CControlSetFormView* view, int index) {
        // Posted so that this thread stays free to work the dialog; a sent message would return
        // only after the command's handler had finished.
        view->PostMessage(WM_COMMAND, ID_SELECT_CARD, 0);
        Settle([this] { return DeviceDialog() != nullptr; });
        NextEnumeration();
        ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), index));
        Settle([this] { return DeviceDialog() == nullptr; });
        // The dialog's disappearance does not mean its result has been acted on yet; this wait
        // lets the program fill the slot before the caller reads it.
        Settle([] { return false; }, 10ms);
    }
};

TEST_F(RavlanCePagesTest, TheStatusPageShowsTheLinkAndThenTheAddressTheNetworkHandsOut) {
    CControlSetFormView* view =
        Running(CeScenario({Maker(1, "AX20", R"(, "parameters": {"DesiredSSID": "Lobby"})")}));
    ASSERT_NE(view, nullptr);
    std::vector<std::string> values;
    // The link and the address come some time after start-up, so the grid is read again after each
    // simulated second, for at most 20 of them.
    for (int second = 0; second < 20; ++second) {
        Seconds(1);
        values = StatusValues(view);
        // The size is tested first, so values[1] is not touched while the grid has fewer rows.
        if (values.size() == 15 && values[1] == "Connected with Lobby") {
            break;
        }
    }
    // An assertion rather than an expectation: the indexes up to 14 below need all 15 rows.
    ASSERT_EQ(values.size(), 15u);
    EXPECT_EQ(values[0], "Kestrin AX20 USB Wireless LAN Adapter");
    EXPECT_EQ(values[1], "Connected with Lobby");
    EXPECT_EQ(values[2], "Lobby");
    EXPECT_EQ(values[3], "02:10:00:00:00:01");
    EXPECT_EQ(values[4], "Infrastructure Mode");
    EXPECT_EQ(values[5], "6");
    EXPECT_EQ(values[9], "00:0a:1b:10:a1:b1");
    EXPECT_EQ(values[10], "Enable");
    // Maker(1) ends its MAC in 0xB0 + 1 = 0xB1, which is 177; adding 2 gives 179.
    EXPECT_EQ(values[11], "192.168.1.179") << "DHCP: 2 + the MAC's last byte";
    EXPECT_EQ(values[12], "255.255.255.0");
    // The signal figures are the simulation's, so only their units are checked here and in the
    // next row.
    EXPECT_NE(values[13].find(" dBm"), std::string::npos);
    EXPECT_EQ(values[14].back(), '%');
    const afx::ControlSnapshot grid =
        afx::DescribeWindow(afx::FindControl(view->StatusPage()->m_hWnd, IDC_STATUS_GRID));
    EXPECT_EQ(grid.items[0][0], "Device Description");
    EXPECT_EQ(grid.items[14][0], "Linking Quality");

    // Pulled out: within a second the page says so.
    ASSERT_TRUE(computer->Unplug("AXCE1"));
    Seconds(1);
    values = StatusValues(view);
    // The message takes the link row while the description goes blank; both rows still exist, so
    // the indexes hold.
    EXPECT_EQ(values[1], "The device is not inserted yet");
    EXPECT_EQ(values[0], "");
    EXPECT_EQ(CurrentCeSlot->present, 0u);
}

// Proves the pause by counting the adapter's OID_GEN_XMIT_OK queries in the trace: the count must
// stand still across a tab change and four seconds, then grow again after Resume.
TEST_F(RavlanCePagesTest, APausedStatisticPageStaysPausedAcrossTabs) {
    CControlSetFormView* view = Running(CeScenario({Maker(1)}));
    ASSERT_NE(view, nullptr);
    const HWND tabs = view->Tabs().m_hWnd;
    const HWND page = view->StatisticPage()->m_hWnd;
    ASSERT_TRUE(afx::SelectItem(tabs, 3));
    Seconds(2);
    const afx::ControlSnapshot transmit =
        afx::DescribeWindow(afx::FindControl(page, IDC_TRANSMIT_LIST));
    ASSERT_EQ(transmit.items.size(), 18u);
    EXPECT_EQ(transmit.items[0][1], "Packet Transmitted OK");
    EXPECT_EQ(transmit.items[17][1], "TX Timeout Count");
    EXPECT_NE(transmit.items[0][2], "N/A") << "the adapter answers its counters";
    const afx::ControlSnapshot receive =
        afx::DescribeWindow(afx::FindControl(page, IDC_RECEIVE_LIST));
    ASSERT_EQ(receive.items.size(), 17u);
    EXPECT_EQ(receive.items[16][1], "Packet Error Ratio");

    // Taken before the click: the manual clock stands still between the two lines, so no refresh
    // falls due in between.
    const int runningQueries = QueriesOf(OID_GEN_XMIT_OK);
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(page, IDC_STATISTIC_PAUSE)));
    Settle([] { return false; }, 5ms);
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(page, IDC_STATISTIC_PAUSE)), "Resume");
    // Leaving and returning hides and shows the page, which is what stops and starts its timers; a
    // pause kept only by a stopped timer would be lost here.
    ASSERT_TRUE(afx::SelectItem(tabs, 0));
    Seconds(1);
    ASSERT_TRUE(afx::SelectItem(tabs, 3));
    Seconds(4);
    EXPECT_TRUE(view->StatisticPage()->Paused());
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(page, IDC_STATISTIC_PAUSE)), "Resume");
    EXPECT_EQ(QueriesOf(OID_GEN_XMIT_OK), runningQueries) << "no refresh while paused";

    ASSERT_TRUE(afx::ClickControl(afx::FindControl(page, IDC_STATISTIC_PAUSE)));
    Seconds(2);
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(page, IDC_STATISTIC_PAUSE)), "Pause");
    // Only growth is checked, since the number of refreshes in two seconds is not what this test
    // fixes.
    EXPECT_GT(QueriesOf(OID_GEN_XMIT_OK), runningQueries);
}

TEST_F(RavlanCePagesTest, TheProfileCommandAppliesTheChosenProfileAndEachSlotKeepsItsOwn) {
    CControlSetFormView* view =
        Running(CeScenario({Maker(1), Maker(2, "AX20", R"(, "zeroConfig": false)")}), 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CurrentDeviceIndex(), 0);
    // The dialog: add the slot's settings as a profile named "Harbour", then apply it.
    view->PostMessage(WM_COMMAND, ID_PROFILE_SETTING, 0);
    Settle([this] { return TopWindowTitled("Profile Setting") != nullptr; });
    const HWND dialog = TopWindowTitled("Profile Setting");
    ASSERT_NE(dialog, nullptr);
    // Posted, so this thread does not wait for the click's handler, which opens the next dialog.
    PostMessageA(afx::FindControl(dialog, IDC_PROFILE_ADD), afx::AFXM_INPUT_CLICK, 0, 0);
    // Among the top-level windows: the profile dialog's button has the same text.
    Settle([] { return FindWindowA(nullptr, "Add...") != nullptr; });
    const HWND add = FindWindowA(nullptr, "Add...");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(afx::SetControlText(afx::FindControl(add, IDC_PROFILE_ADD_SSID), "Harbour"));
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(add, IDOK)));
    Settle([] { return FindWindowA(nullptr, "Add...") == nullptr; });
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(dialog, IDC_PROFILE_LIST), 0));
    // Choosing a device may already have run an apply, so the check below is made against this
    // count and not against zero.
    const int appliesBefore = view->ConfigPage()->AppliesRun();
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(dialog, IDOK)));
    Settle([this] { return TopWindowTitled("Profile Setting") == nullptr; });
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(SsidOf(CeAdapterSlots[0]), "Harbour");
    EXPECT_EQ(view->ConfigPage()->WepState(), 2);
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), appliesBefore + 1) << "OK posts the apply";

    // Another adapter: slot 0 is saved, its key with it; coming back loads it from the store,
    // and then the adapter's own settings are read over what the adapter reports (its SSID, mode
    // and security), so what only the store keeps (the keys) shows the restore.
    CeAdapterSlots[0].keyFormat[1] = 0;
    CeAdapterSlots[0].keySizes[1] = 5;
    // sizeof takes in the terminating null: 6 units of 2 bytes, 12 bytes in all, so the text reads
    // back as a complete string.
    std::memcpy(CeAdapterSlots[0].keyTexts[1], u"Quay1", sizeof u"Quay1");
    ChooseDevice(view, 1);
    ASSERT_EQ(view->CurrentDeviceIndex(), 1);
    // Slot 0 is wiped in memory while slot 1 is current. The key text found after switching back
    // can then come only from the store.
    std::memset(&CeAdapterSlots[0].desiredSsid, 0, sizeof CeAdapterSlots[0].desiredSsid);
    std::memset(CeAdapterSlots[0].keyTexts, 0, sizeof CeAdapterSlots[0].keyTexts);
    EXPECT_EQ(SsidOf(CeAdapterSlots[1]), "Lobby") << "read from the adapter, which is in Lobby";
    EXPECT_EQ(CeAdapterSlots[1].keySizes[1], 0) << "slot 1 has no profile yet";
    ChooseDevice(view, 0);
    ASSERT_EQ(view->CurrentDeviceIndex(), 0);
    EXPECT_EQ(std::u16string(CeAdapterSlots[0].keyTexts[1]), u"Quay1");
    EXPECT_EQ(CeAdapterSlots[0].keySizes[1], 5);
}

TEST_F(RavlanCePagesTest, StartUpAppliesTheDefaultProfileWhenAutoConnectIsOnAndNotAssociated) {
    // Boot without Launch leaves room to write the registry before the program reads it at
    // start-up. With zeroConfig off nothing steers the adapter away from "Nowhere", so it is not
    // associated.
    Boot(CeScenario({Maker(1, "AX10", R"(, "zeroConfig": false,
        "parameters": {"DesiredSSID": "Nowhere"})")}));
    // MFC builds the profile path from the SetRegistryKey name and the application name, so both
    // parts must match those in CRavlanCEApp.
    const std::string base = "Software\\Kestrin Wireless LAN CARD\\RavlanCE\\";
    auto write = [&](const std::string& section, const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (base + section).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A null name stands for the SSID string, and `value` is then ignored. Its size of 6 is
        // the five letters of "Lobby" plus the null.
        if (name == nullptr) {
            RegSetValueExA(key, "SSID", 0, REG_SZ, reinterpret_cast<const BYTE*>("Lobby"), 6);
        } else {
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        }
        RegCloseKey(key);
    };
    write("PROFILE0", nullptr, 0);
    write("PROFILE0", "ENCRY_MODE", 1);
    // One profile exists, the default is index 0 and its use is switched on, so start-up picks the
    // PROFILE0 section written above.
    write("PROFILE_MANAGER", "PROFILE_COUNT", 1);
    write("PROFILE_MANAGER", "PROFILE_DEFAULT", 0);
    write("PROFILE_MANAGER", "PROFILE_DEFAULT_USED", 1);
    Launch();
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(SsidOf(*CurrentCeSlot), "Lobby");
    // Exactly one apply: the default profile's, run because the adapter was not associated.
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 1);
}

}  // namespace

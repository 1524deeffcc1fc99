// RavlanCE on a CE device in the test process, on the manual clock: start-up with the device
// selection (one adapter chosen by itself, several listed by model and address, the fifth one
// refused), the slot filled from the binding and the private read, the stored parameters read,
// the wireless service let go, the tabs, the apply message, Winsock missing, the About box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about_dlg.h"
#include "afx/controls/automation.h"
#include "ce_adapter_slot.h"
#include "ce_pages.h"
#include "control_set_form_view.h"
#include "kestrin_ids.h"
#include "ravlance_ids.h"
#include "ravlance_program.h"
#include "win32/utf.h"
#include "wzc_control.h"

namespace {

using namespace ravlance_testing;
using namespace std::chrono_literals;

TEST_F(RavlanCeShellTest, OneAdapterIsChosenByItselfAboutASecondAfterStart) {
    Start(CeScenario({kForeign, Maker(1, "AX10", R"(, "parameters": {"OperationMode": "0",
        "Channel": "11", "ConnectionRate": "3", "RadioControl": "1", "FragThreshold": "512",
        "RTSThreshold": "1000"})")}));
    ASSERT_NE(DeviceDialog(), nullptr);
    EXPECT_EQ(View(), nullptr) << "the window shows after the selection";
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(DeviceDialog(), nullptr);
    EXPECT_EQ(view->CurrentDeviceIndex(), 0);

    // The slot: the binding record, the private read's MAC and the stored parameters.
    const CeAdapterSlot& slot = *CurrentCeSlot;
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[0]);
    EXPECT_EQ(slot.present, 1u);
    EXPECT_EQ(std::u16string(slot.deviceName), u"AXCE1");
    EXPECT_EQ(std::u16string(slot.deviceDescription), u"Halvo AX10 Wireless LAN Adapter");
    EXPECT_EQ(slot.adapterId, AdapterIdAX10);
    EXPECT_EQ(std::vector<BYTE>(slot.macAddress, slot.macAddress + 6),
              (std::vector<BYTE>{0x00, 0x0A, 0x1B, 0x10, 0xA1, 0xB1}));
    EXPECT_GT(std::strlen(slot.vendorDescription), 0u);
    EXPECT_EQ(slot.channel, 11);
    EXPECT_EQ(slot.dataRateIndex, 3);
    EXPECT_EQ(slot.radioOff, 1);
    // The settings read after the selection replaces the stored mode and thresholds with what
    // the adapter itself has: it takes neither from its parameters.
    EXPECT_EQ(slot.operationMode, 1);
    EXPECT_EQ(slot.fragThreshold, 2312u);
    EXPECT_EQ(slot.rtsThreshold, 2312u);
    // The other slots keep their start-up values.
    EXPECT_EQ(CeAdapterSlots[1].desiredSsid.SsidLength, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CeAdapterSlots[1].desiredSsid.Ssid), 3),
              "ANY");
    EXPECT_EQ(CeAdapterSlots[1].dataRateIndex, 4);

    // The start-up sequence: Winsock, the wireless service let go, the four pages in order.
    EXPECT_TRUE(view->WinsockReady());
    EXPECT_NE(view->WzcModule(), nullptr);
    BOOL managed = TRUE;
    ASSERT_EQ(WzcQueryEnabled(u"AXCE1", &managed), 0u);
    EXPECT_EQ(managed, FALSE);
    const afx::ControlSnapshot tabs = afx::DescribeWindow(view->Tabs().m_hWnd);
    ASSERT_EQ(tabs.items.size(), 4u);
    EXPECT_EQ(tabs.items[0][0], "Status");
    EXPECT_EQ(tabs.items[1][0], "Config");
    EXPECT_EQ(tabs.items[2][0], "Site Survey");
    EXPECT_EQ(tabs.items[3][0], "Statistic");
    EXPECT_TRUE(IsWindowVisible(view->StatusPage()->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(view->ConfigPage()->m_hWnd));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 0) << "the first selection applies nothing";
}

TEST_F(RavlanCeShellTest, SeveralAdaptersAreListedByModelAndAddressUntilOneIsClicked) {
    Start(CeScenario({Maker(1, "AX20"), kForeign, Maker(2, "AX10"), Maker(3, "11b")}));
    NextEnumeration();
    EXPECT_EQ(DeviceItems(),
              (std::vector<std::string>{"Kestrin AX20 USB Wireless LAN Adapter Addr:10-a1-b1",
                                        "Kestrin AX10 PCI Wireless LAN Adapter Addr:20-a2-b2",
                                        "Unknow Addr:30-a3-b3"}));
    NextEnumeration();
    EXPECT_EQ(DeviceItems().size(), 3u) << "rebuilt every second, not added to";
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 1));
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->CurrentDeviceIndex(), 1);
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[1]);
    EXPECT_EQ(std::u16string(CurrentCeSlot->deviceName), u"AXCE2");
    EXPECT_EQ(CurrentCeSlot->adapterId, AdapterIdAX10);
    EXPECT_EQ(CeAdapterSlots[0].present, 0u);
}

TEST_F(RavlanCeShellTest, TheFifthAdapterHasNoSlotAndTheChoiceIsRefused) {
    std::vector<std::string> adapters;
    for (int n = 1; n <= 5; ++n) {
        adapters.push_back(Maker(n, n % 2 ? "AX10" : "AX20"));
    }
    Start(CeScenario(adapters));
    NextEnumeration();
    ASSERT_EQ(DeviceItems().size(), 5u);
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 4));
    Settle([this] { return View() != nullptr; });
    // Start-up still reads the settings, of no adapter.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Selection Card Error: Too many devices!",
                                                 "RavlanCE: Query Zone code failed!"}));
    ASSERT_NE(View(), nullptr) << "the dialog ended with Cancel; start-up goes on";
    EXPECT_EQ(View()->CurrentDeviceIndex(), -1);
    EXPECT_EQ(CurrentCeSlot, &CeAdapterSlots[0]);
    EXPECT_EQ(CurrentCeSlot->present, 0u);
}

TEST_F(RavlanCeShellTest, WithoutAnAdapterTheListStaysEmptyAndClosingLeavesSlotZero) {
    Start(CeScenario({kForeign}));
    NextEnumeration();
    NextEnumeration();
    ASSERT_NE(DeviceDialog(), nullptr);
    EXPECT_TRUE(DeviceItems().empty());
    PostMessageA(DeviceDialog(), WM_COMMAND, IDCANCEL, 0);
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->CurrentDeviceIndex(), -1);
    EXPECT_EQ(CurrentCeSlot->deviceName[0], 0);
}

TEST_F(RavlanCeShellTest, WithoutWinsockStartUpSaysSoAndGoesOn) {
    Start(CeScenario({Maker(1)}, R"(, "files": [{"name": "wzcsapi.dll"}])"));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"RavlanCE Error: Failed to load Window Socket Dll 10091"}));
    EXPECT_FALSE(View()->WinsockReady());
}

TEST_F(RavlanCeShellTest, ADisabledTabCannotBeChosenAndAChangeTellsBothPages) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    const HWND tabs = view->Tabs().m_hWnd;
    view->Tabs().EnableTab(2, FALSE);
    EXPECT_FALSE(afx::SelectItem(tabs, 2) && view->Tabs().GetCurSel() == 2);
    Settle([] { return false; }, 5ms);
    EXPECT_EQ(view->Tabs().GetCurSel(), 0);
    ASSERT_TRUE(afx::SelectItem(tabs, 1));
    Settle([] { return false; }, 5ms);
    EXPECT_EQ(view->Tabs().GetCurSel(), 1);
    EXPECT_FALSE(IsWindowVisible(view->StatusPage()->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(view->ConfigPage()->m_hWnd));
}

TEST_F(RavlanCeShellTest, TheApplyMessageRunsTheConfigPagesApplyOnlyForItsValues) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    for (auto [wParam, lParam] :
         {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 1}, std::pair{0, 0}}) {
        view->PostMessage(WM_CE_APPLY_SETTINGS, wParam, lParam);
    }
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 2);
}

TEST_F(RavlanCeShellTest, ChoosingAgainRereadsAndAppliesWhenNotAssociated) {
    // AXCE2 looks for a network that is not there, and no wireless service steers it to Lobby.
    Start(CeScenario({Maker(1), Maker(2, "AX20", R"(, "zeroConfig": false,
        "parameters": {"DesiredSSID": "Nowhere"})")}));
    NextEnumeration();
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 0));
    Settle([this] { return View() != nullptr; });
    CControlSetFormView* view = View();
    ASSERT_NE(view, nullptr);
    view->PostMessage(WM_COMMAND, ID_SELECT_CARD, 0);
    Settle([this] { return DeviceDialog() != nullptr; });
    NextEnumeration();
    ASSERT_TRUE(afx::ClickControl(afx::FindControl(DeviceDialog(), IDC_DEVICE_LIST), 1));
    Settle([this] { return DeviceDialog() == nullptr; });
    Settle([] { return false; }, 10ms);
    EXPECT_EQ(view->CurrentDeviceIndex(), 1);
    EXPECT_EQ(std::u16string(CurrentCeSlot->deviceName), u"AXCE2");
    EXPECT_EQ(view->ConfigPage()->WepState(), 2);
    EXPECT_EQ(view->ConfigPage()->AppliesRun(), 1) << "AXCE2 is not associated";
}

TEST_F(RavlanCeShellTest, TheAboutBoxShowsTheUtilitysAndTheDriversVersions) {
    Start(CeScenario({Maker(1)}));
    NextEnumeration();
    Settle([this] { return View() != nullptr; });
    ASSERT_NE(View(), nullptr);
    PostMessageA(application.load()->m_pMainWnd->m_hWnd, WM_COMMAND, ID_APP_ABOUT, 0);
    Settle([this] { return TopWindowTitled("About RavlanCE") != nullptr; });
    const HWND about = TopWindowTitled("About RavlanCE");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(about, IDC_ABOUT_VERSION)), "1.03");
    EXPECT_EQ(win32::WindowTextOf(afx::FindControl(about, IDC_ABOUT_DRIVER_VERSION)), "2.1.015");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    Settle([this] { return TopWindowTitled("About RavlanCE") == nullptr; });
}

}  // namespace

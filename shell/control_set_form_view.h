// The tabbed view (a form view on dialog 130): the "Device Lists" group with the list of the
// maker's adapters, and the tab control holding the five pages. It owns the four adapter slots
// and the plug monitor, serves the slot operations and the zero-configuration handling (they
// run on the plug monitor's thread and reach the windows through it), and carries out the
// workers' WM_ADAPTER_NOTIFY requests on the user-interface thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "adapter/zeroconfig/zero_config_coexistence.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "config_page_neighbours.h"
#include "page_tab_ctrl.h"
#include "slot_host.h"

class CPlugThread;
class CStatusPage;
class CConfigPage;
class CSiteSurveyPage;
class CStatisticPage;
class CSignalPage;

class CControlSetFormView : public CFormView,
                            public SlotHost,
                            public ZeroConfigHost,
                            public ConfigPageNeighbours {
    DECLARE_DYNCREATE(CControlSetFormView)
  public:
    enum { IDD = 130 };
    static constexpr int PageCount = 5;

    CControlSetFormView();
    ~CControlSetFormView() override;

    // SlotHost: called on the plug monitor's thread.
    void ClearDeviceList() override;
    void AddDeviceItem(int item, const std::string& text, int slotNumber) override;
    void EnablePages(bool enable) override;
    void PostAdapterNotify(WPARAM wParam, LPARAM lParam) override;
    void AfterSlotOpened(AdapterSlot& slot) override;

    // ZeroConfigHost: called on the plug monitor's thread.
    void SetWzcAvailable(BOOL available) override;
    void EnableZeroConfigButtons(bool enable) override;
    void ShowMessage(const std::string& text) override;

    // ConfigPageNeighbours: called on the user-interface thread.
    void EnableRadioTabs(bool enable) override;
    void EnableJoinNetwork(bool enable) override;
    NDIS_802_11_SSID RememberedSsid() override;
    void RememberSsid(const NDIS_802_11_SSID& ssid) override;
    void EnableProfileCommand(bool enable) override;

    // The slot number of device-list item `item` (-1 when there is no such item).
    int DeviceSlotIndex(int item) const;
    int DeviceItemCount() const { return deviceItemCount.load(); }
    CWnd* MainWindow() const { return mainWindow; }
    ZeroConfigSupervisor* Supervisor() const { return supervisor.get(); }
    // Passes of the plug monitor so far; 0 before it runs.
    ULONG PlugPasses() const;
    // Plug monitor, at the end of each pass: asks for the utility's close if the pass closed the
    // last open slot and opened none after it (a swap closes and reopens within one pass).
    void EndOfPlugPass();

    CPageTabCtrl& Tabs() { return tabs; }
    CListCtrl& DeviceList() { return deviceList; }
    CStatusPage* StatusPage() const { return statusPage; }
    CConfigPage* ConfigPage() const { return configPage; }

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void OnInitialUpdate() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAdapterNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDeviceListClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    void CreatePages();
    void CreateImageLists();
    void StartPlugMonitor();
    void StopPlugMonitor();
    void CloseOpenSlots();
    void DestroyPages();
    void RefreshFromCurrentSlot();
    void ForwardLinkStateToSkylet();
    void CloseTheUtility();

    CImageList largeImages;  // 32 x 32, bitmap 132
    CImageList smallImages;  // 16 x 16, bitmap 133
    CButton deviceGroup;
    BOOL firstUpdate = TRUE;
    CPlugThread* plugThread = nullptr;
    CStatusPage* statusPage = nullptr;
    CConfigPage* configPage = nullptr;
    CSiteSurveyPage* siteSurveyPage = nullptr;
    CStatisticPage* statisticPage = nullptr;
    CSignalPage* signalPage = nullptr;
    CPageTabCtrl tabs;
    CListCtrl deviceList;
    std::atomic<int> deviceSlotIndex[4];
    std::atomic<int> deviceItemCount{0};
    std::atomic<bool> lastSlotClosed{false};
    CWnd* mainWindow = nullptr;
    std::unique_ptr<ZeroConfigSupervisor> supervisor;
};

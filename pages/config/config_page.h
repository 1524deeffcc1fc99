// The "Config" tab (dialog 131): the desired wireless settings of the current slot. The page keeps
// no settings of its own: every change goes into the slot's DesiredSettings at once, under the
// slot's lock, and Apply sends a snapshot of them (config_apply.cpp). It also switches the
// radio, opens the WEP key dialog, switches auto-connect and records the zero-configuration wish.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "adapter_slot.h"
#include "button_face.h"
#include "config_lists.h"
#include "config_page_neighbours.h"
#include "page_dialog.h"

class CConfigPage : public CPageDialog {
    DECLARE_DYNAMIC(CConfigPage)
  public:
    enum { IDD = 131 };
    static constexpr UINT_PTR RadioTimer = 9999;
    static constexpr UINT RadioTimerMs = 500;

    CConfigPage();

    // The form view, once: who answers for the other tabs and the frame.
    void SetNeighbours(ConfigPageNeighbours* neighbours) { this->neighbours = neighbours; }

    // Refills every control from the current slot.
    virtual void ReloadFromSlot();
    // The "Windows Zero Config" check box is available (1) or not (0). Any thread.
    virtual void SetWzcAvailable(BOOL available);
    // Takes desiredMode of the current slot into the mode choice and applies the slot's
    // DesiredSettings (the site survey's "Join Network", the profile dialog).
    virtual void TakeDesiredModeAndApply();
    // The site survey's "Join Network": the joined network's SSID text goes into the SSID field
    // (the slot's desiredSsid is set by the caller), and a network with privacy asks for the WEP
    // key dialog with the next Apply.
    virtual void PutSsidText(const std::string& ssidText);
    virtual void ShowWepDialogOnNextApply();
    // What the last SetWzcAvailable said: the system service may manage the adapter.
    BOOL WzcAvailable() const { return wzcAvailable; }

    // Sends the slot's settings to the adapter, in their fixed order (the Apply button).
    void ApplyDesiredSettings();

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    afx_msg void OnApply();
    afx_msg void OnAdHoc();
    afx_msg void OnInfrastructure();
    afx_msg void OnAccessPoint();
    afx_msg void OnSsidKillFocus();
    afx_msg void OnFragThresholdKillFocus();
    afx_msg void OnRtsThresholdKillFocus();
    afx_msg void OnChannelChange();
    afx_msg void OnRateChange();
    afx_msg void OnPowerSaveChange();
    afx_msg void OnTxPowerChange();
    afx_msg void OnNetworkTypeChange();
    afx_msg void OnZoneChange();
    afx_msg void OnAutoConnect();
    afx_msg void OnZeroConfig();
    afx_msg void OnRadioSwitch();
    afx_msg void OnWepConfig();
    // How the page looks and follows the pointer (config_page_look.cpp).
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

  private:
    // Lists (config_page.cpp).
    void RebuildNetworkTypeList();
    void RebuildRateList();
    void RebuildChannelList();
    // Fills a list, selects `position` and writes the selected value into the slot's field.
    void ShowCorrectedChoice(AdapterSlot& slot, int listId, const std::vector<ListEntry>& entries,
                             int position, BYTE DesiredSettings::*field);
    void OnSideMode(int index);  // Ad Hoc and Access Point
    // A list's selection into a slot field: the value behind the entry, or the position itself.
    void StoreSelection(int listId, BYTE DesiredSettings::*field,
                        const std::vector<ListEntry>* values);
    void ThresholdKillFocus(int editId, UINT minimum, NDIS_OID oid, ULONG DesiredSettings::*field,
                            UINT& value);
    void ShowRadioIndex();
    void SetRadioSwitchOff(bool off);
    // Display and enabling (config_page_state.cpp).
    void RunRadioStatusDisplay();
    void RunButtonRule(ULONG zeroConfigWanted, BOOL radioOff, int autoConnectOn);
    int RunAutoConnectState();
    void Enable(int id, BOOL enable);
    void ShowWepDialogModally();
    void SendWepSettingsSilently();
    // The look (config_page_look.cpp): the radio switch's tooltip, the controls' places as
    // fractions of the page, the button under the pointer.
    void SetUpLook();
    ButtonHover HoverOf(int id) const;

    struct ControlFraction {
        int id = 0;
        double left = 0, top = 0, right = 0, bottom = 0;  // of the page's client size
    };
    std::vector<ControlFraction> fractions;
    CToolTipCtrl radioTip;
    int hoveredButton = 0;  // the owner-drawn button under the pointer, 0 for none

    ConfigPageNeighbours* neighbours = nullptr;
    int radioIndex = 1;  // 0 Ad Hoc, 1 Infrastructure, 2 Access Point
    CString ssidText;
    UINT fragValue = 2312;
    UINT rtsValue = 2312;
    int autoConnect = 0;
    bool radioSwitchOff = false;
    bool reloading = false;  // ReloadFromSlot is filling the controls  // the radio switch's check:
                             // checked means off
    std::atomic<BOOL> wzcAvailable{FALSE};
    bool wepDialogOnApply = false;
    bool networkTypesBuilt = false;
    std::vector<ListEntry> networkTypes;
    std::vector<ListEntry> rates;
    std::vector<ListEntry> channels;
};

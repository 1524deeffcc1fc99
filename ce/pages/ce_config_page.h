// RavlanCE's Config page (dialog 133): the current slot's wireless settings, read from the adapter
// into the slot, shown and edited in the controls, and sent to the adapter in a fixed order that
// stops at the first failure with a message of its own. The shell, the profile dialog and the
// Site Survey page change the slot and post the form view's apply message, which runs
// ApplySettings here. The request sequences live in ce_config_page_adapter.cpp.
#pragma once

#include "ce_page.h"
#include "win32/types.h"

class PageTabCtrl;

class CCeConfigPage : public CCePage {
  public:
    enum { IDD = 133 };
    // Channel-table positions 1 to 56 and "Default" (position 0).
    static constexpr int MaxChannelEntries = 57;

    CCeConfigPage();
    // 0 no WEP wanted, 1 ask for keys at the next apply, 2 keys configured.
    void SetWepState(int state) { wepState = state; }
    int WepState() const { return wepState; }
    // Reads the adapter's present settings into the current slot: -1 after a failure message,
    // 0 when the adapter is associated, 1 when it is not. An adapter found in a WPA mode or with
    // TKIP or AES is set back to open and unencrypted: this edition knows WEP only.
    int ReadAdapterSettings();
    // Shows the current slot in the controls.
    void RefreshConfigPage();
    // Copies the controls into the current slot.
    void GatherConfigPage();
    // Sends the current slot's settings to the adapter; the first failure shows its message and
    // ends the apply (what was sent before it stays).
    void ApplySettings();
    // Authentication mode, encryption status and the default key of the current slot; FALSE
    // after a failure message.
    BOOL SendEncryptionSettings();
    // The SSID text as the Site Survey page's join puts it; UpdateData(FALSE) shows it.
    void SetSsidText(LPCWSTR text);
    // Applies run so far (the form view's private message runs them).
    int AppliesRun() const { return appliesRun; }

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnAdHoc();
    afx_msg void OnInfrastructure();
    afx_msg void OnApMode();
    afx_msg void OnNetworkTypeChange();
    afx_msg void OnThresholdKillFocus();
    afx_msg void OnRadioSwitch();
    afx_msg void OnWepConfig();
    afx_msg void OnApply();
    DECLARE_MESSAGE_MAP()

  private:
    // Lists and enabling (ce_config_page.cpp).
    void FillNetworkTypeList();
    void BuildRateList();
    void BuildChannelList();
    void Enable(int id, BOOL enable);
    // Tabs 2 and 3, "WEP Config...", "Apply" (and, when switching off, "Auto connect").
    void EnableRadioDependents(BOOL radioOn);
    void EnableJoinNetwork(BOOL enable);
    void ShowRadioSwitch(BOOL radioOff);
    PageTabCtrl* PageTabs() const;
    // Request sequences (ce_config_page_adapter.cpp).
    void SwitchRadioOff();
    void SwitchRadioOn();
    // The WEP Config dialog on the current slot; on OK the encryption settings are sent.
    void RunWepConfig();
    // What WepState asks of the encryption settings after an apply or the radio's return.
    BOOL SendWepStateEncryption();
    void RefreshStatusPage();
    void Say(UINT messageId);

    int wepState = 0;
    int appliesRun = 0;
    CString ssidText;
    UINT fragThreshold = 2312;
    UINT rtsThreshold = 2312;
    int modeRadio = -1;  // 0 "Ad Hoc", 1 "Infrastructure", 2 "AP Mode"; -1 none checked
    int autoConnect = 0;
    int powerSave = 0;
    int networkType = 0;
    int dataRate = 0;
    int channelEntry = 0;
    int txPower = 0;
    BYTE channelPositions[MaxChannelEntries] = {};
    int channelCount = 0;
};

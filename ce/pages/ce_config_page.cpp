/*
 * Shows the current adapter slot's wireless settings on a page and carries a person's changes back
 * into it. RefreshConfigPage copies the slot into the members, rebuilds the rate and channel lists
 * and writes the controls; GatherConfigPage runs the other way, and OnApply calls it before
 * ApplySettings. Lists work by position, so the members hold list positions rather than rates or
 * channels, and `channelPositions` translates the channel list's entries. The network type decides
 * what the rate and channel lists offer, so it has to be in the slot before they are rebuilt.
 * Rebuilding may also correct the slot's rate and channel.
 */
#include "ce_config_page.h"

#include <algorithm>

#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "channel_table.h"
#include "kestrin_ids.h"
#include "page_tab_ctrl.h"
#include "ravlance_ids.h"

namespace {

// The first four rates hold the same positions in both lists. Position 4 is "Auto Rate" in the
// short list but "6 Mbps" in the full one, where "Auto Rate" is 12.
constexpr const char* kRateTexts[] = {"1 Mbps",  "2 Mbps",  "5.5 Mbps", "11 Mbps", "6 Mbps",
                                      "9 Mbps",  "12 Mbps", "18 Mbps",  "24 Mbps", "36 Mbps",
                                      "48 Mbps", "54 Mbps", "Auto Rate"};
// The 802.11b rates and "Auto Rate" in fifth place: the list an 11b-only choice offers.
constexpr int kRateCount11b = 5;
constexpr int kRateCountAll = 13;
constexpr ULONG kSsidCharacters = 32;
// The tabs the radio switch disables while the radio is off: Site Survey and Statistic.
constexpr int kSiteSurveyTab = 2;
constexpr int kStatisticTab = 3;
// The Site Survey page's "Join Network" is its dialog's OK button.
constexpr int kJoinNetworkId = IDOK;

// The characters of UTF-8 text (the class library's CString), not its bytes.
int CharacterCount(const CString& text) {
    // Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx): "é" is 0xC3 0xA9
    // and counts once.
    int count = 0;
    for (char c : text.str()) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCeConfigPage, CCePage)
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_CE_CONFIG_AD_HOC, OnAdHoc)
ON_BN_CLICKED(IDC_CE_CONFIG_INFRASTRUCTURE, OnInfrastructure)
ON_BN_CLICKED(IDC_CE_CONFIG_AP_MODE, OnApMode)
ON_CBN_SELCHANGE(IDC_CE_CONFIG_NETWORK_TYPE, OnNetworkTypeChange)
ON_EN_KILLFOCUS(IDC_CE_CONFIG_FRAG_THRESHOLD, OnThresholdKillFocus)
ON_EN_KILLFOCUS(IDC_CE_CONFIG_RTS_THRESHOLD, OnThresholdKillFocus)
ON_BN_CLICKED(IDC_CE_CONFIG_RADIO, OnRadioSwitch)
ON_BN_CLICKED(IDC_CE_CONFIG_WEP, OnWepConfig)
ON_BN_CLICKED(IDC_CE_CONFIG_APPLY, OnApply)
END_MESSAGE_MAP()

CCeConfigPage::CCeConfigPage() : CCePage(IDD_CONFIG_PAGE) {}

// Runs in both directions: UpdateData(TRUE) reads the controls into the members, UpdateData(FALSE)
// writes them out. Each range check has to follow the exchange of its own field.
void CCeConfigPage::DoDataExchange(CDataExchange* exchange) {
    CCePage::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_CE_CONFIG_SSID, ssidText);
    // The limit counts characters (SSID bytes widened one each), the text holds UTF-8.
    const int extraBytes = static_cast<int>(ssidText.str().size()) - CharacterCount(ssidText);
    // When reading, the limit grows by the continuation bytes: 32 times "é" is 64 bytes with 32
    // extra, so the limit becomes 64 and the text passes. When writing it stays at 32 characters.
    DDV_MaxChars(
        exchange, ssidText,
        static_cast<int>(kSsidCharacters) + (exchange->m_bSaveAndValidate ? extraBytes : 0));
    DDX_CBIndex(exchange, IDC_CE_CONFIG_POWER_SAVE, powerSave);
    DDX_CBIndex(exchange, IDC_CE_CONFIG_NETWORK_TYPE, networkType);
    DDX_CBIndex(exchange, IDC_CE_CONFIG_DATA_RATE, dataRate);
    DDX_CBIndex(exchange, IDC_CE_CONFIG_CHANNEL, channelEntry);
    DDX_CBIndex(exchange, IDC_CE_CONFIG_TX_POWER, txPower);
    DDX_Radio(exchange, IDC_CE_CONFIG_AD_HOC, modeRadio);
    DDX_Check(exchange, IDC_CE_CONFIG_AUTO_CONNECT, autoConnect);
    // The thresholds last: a refused one stops the exchange, and the rest is read by then.
    DDX_Text(exchange, IDC_CE_CONFIG_FRAG_THRESHOLD, fragThreshold);
    DDV_MinMaxUInt(exchange, fragThreshold, 256, 2346);
    DDX_Text(exchange, IDC_CE_CONFIG_RTS_THRESHOLD, rtsThreshold);
    DDV_MinMaxUInt(exchange, rtsThreshold, 0, 2347);
}

BOOL CCeConfigPage::OnInitDialog() {
    CCePage::OnInitDialog();
    // No transmit power level reaches the adapter and no zone can be chosen here; auto connect
    // is never read.
    for (int id : {IDC_CE_CONFIG_TX_POWER, IDC_CE_CONFIG_TX_POWER_LABEL, IDC_CE_CONFIG_ZONE,
                   IDC_CE_CONFIG_ZONE_LABEL}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(SW_HIDE);
            control->EnableWindow(FALSE);
        }
    }
    Enable(IDC_CE_CONFIG_AUTO_CONNECT, FALSE);
    return TRUE;
}

// Each showing reloads from the slot, so edits that were never gathered are replaced by the slot's
// values.
void CCeConfigPage::OnShowWindow(BOOL show, UINT status) {
    CCePage::OnShowWindow(show, status);
    if (show) {
        RefreshConfigPage();
    }
}

// Changes the member only: the edit shows it after the next UpdateData(FALSE), and a refresh or
// UpdateData(TRUE) before that overwrites it. Null counts as empty text.
void CCeConfigPage::SetSsidText(LPCWSTR text) {
    ssidText = CStringW(text != nullptr ? text : u"");
}

// Does nothing before the page has a window. The members are all set first and reach the controls
// together in the closing UpdateData(FALSE).
void CCeConfigPage::RefreshConfigPage() {
    if (m_hWnd == nullptr) {
        return;
    }
    CeAdapterSlot& slot = *CurrentCeSlot;
    const ULONG adapterId = slot.adapterId;
    const bool accessPointModel = adapterId == AdapterId11b || adapterId == AdapterIdAX10;
    // The stored length is capped at 32 so that a larger value cannot make the read run past the
    // SSID bytes.
    const ULONG ssidLength = std::min<ULONG>(slot.desiredSsid.SsidLength, kSsidCharacters);
    ssidText = afx::WidenBytes(slot.desiredSsid.Ssid, static_cast<int>(ssidLength));
    // Modes 0, 1 and 3 correspond to radios 0, 1 and 2; `kModeOfRadio` in GatherConfigPage is the
    // reverse and has to change together with this. An unlisted mode leaves the radios as they
    // were.
    switch (slot.operationMode) {
        case 0:
            modeRadio = 0;
            Enable(IDC_CE_CONFIG_CHANNEL, TRUE);
            Enable(IDC_CE_CONFIG_POWER_SAVE, FALSE);
            break;
        case 1:
            modeRadio = 1;
            Enable(IDC_CE_CONFIG_CHANNEL, FALSE);
            Enable(IDC_CE_CONFIG_POWER_SAVE, TRUE);
            break;
        case 3:
            // Only the two models that can act as an access point show it; for the others the
            // radios stay as they were.
            if (accessPointModel) {
                modeRadio = 2;
                Enable(IDC_CE_CONFIG_CHANNEL, TRUE);
                Enable(IDC_CE_CONFIG_POWER_SAVE, TRUE);
            }
            break;
        default:
            break;
    }
    powerSave = slot.powerSaveMode;
    if (CWnd* apMode = GetDlgItem(IDC_CE_CONFIG_AP_MODE);
        apMode != nullptr && !apMode->IsWindowEnabled()) {
        apMode->ShowWindow(SW_SHOW);
        apMode->EnableWindow(TRUE);
    }
    // For the 11b adapter the list shows its first entry whatever type the slot holds.
    networkType = adapterId == AdapterId11b ? 0 : slot.networkTypeIndex;
    // Both builders set members (`dataRate`, `channelEntry`) as well as filling their lists, so
    // they have to run before UpdateData(FALSE) below writes those members out.
    BuildRateList();
    BuildChannelList();
    fragThreshold = slot.fragThreshold;
    rtsThreshold = slot.rtsThreshold;
    ShowRadioSwitch(slot.radioOff);
    EnableRadioDependents(slot.radioOff == 0);
    txPower = slot.txPowerLevel;
    UpdateData(FALSE);
}

void CCeConfigPage::GatherConfigPage() {
    if (m_hWnd == nullptr) {
        return;
    }
    // A refused threshold has been reported and keeps its earlier value; the rest still goes in.
    UpdateData(TRUE);
    CeAdapterSlot& slot = *CurrentCeSlot;
    // Widened so that one character gives one SSID byte, the reverse of the refresh: byte 0xE9 is
    // shown as "é" and comes back as 0xE9, although it takes two bytes in the UTF-8 text.
    const CStringW ssid(ssidText);
    const ULONG length = std::min<ULONG>(static_cast<ULONG>(ssid.GetLength()), kSsidCharacters);
    // Cleared first so that a shorter SSID leaves no tail of the longer one before it.
    std::fill(std::begin(slot.desiredSsid.Ssid), std::end(slot.desiredSsid.Ssid), 0);
    for (ULONG i = 0; i < length; ++i) {
        slot.desiredSsid.Ssid[i] = static_cast<UCHAR>(ssid[static_cast<int>(i)] & 0xFF);
    }
    slot.desiredSsid.SsidLength = length;
    // A list without a selection leaves its slot field as it was.
    const auto store = [](int position, BYTE& field) {
        if (position >= 0) {
            field = static_cast<BYTE>(position);
        }
    };
    store(powerSave, slot.powerSaveMode);
    store(networkType, slot.networkTypeIndex);
    store(dataRate, slot.dataRateIndex);
    // The entry is a place in the list, not a channel. With channels 1, 6 and 11 available the
    // positions are 0, 1, 6, 11, so entry 2 stores 6.
    if (channelEntry >= 0 && channelEntry < channelCount) {
        slot.channel = channelPositions[channelEntry];
    }
    store(txPower, slot.txPowerLevel);
    slot.fragThreshold = fragThreshold;
    slot.rtsThreshold = rtsThreshold;
    static constexpr BYTE kModeOfRadio[] = {0, 1, 3};
    // Without a checked radio the value is -1 and the slot keeps its mode.
    if (modeRadio >= 0 && modeRadio <= 2) {
        slot.operationMode = kModeOfRadio[modeRadio];
    }
}

// The position chosen here is what `networkTypeIndex` stores, so its meaning depends on the band
// class: 2 is "Auto" in class 1 but "11a" from class 2 on. The list is left without a selection
// until the members are next written out.
void CCeConfigPage::FillNetworkTypeList() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    SendDlgItemMessage(IDC_CE_CONFIG_NETWORK_TYPE, CB_RESETCONTENT);
    std::vector<const char*> names;
    switch (slot.bandClass) {
        case 0:
            names = {"11b"};
            break;
        case 1:
            names = {"11b", "11g", "Auto"};
            break;
        default:
            names = {"11b", "11g", "11a", "Auto"};
            break;
    }
    for (const char* name : names) {
        SendDlgItemMessage(IDC_CE_CONFIG_NETWORK_TYPE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name));
    }
}

// Reads the type from the slot, not from the `networkType` member, so a new choice has to be
// stored there first.
void CCeConfigPage::BuildRateList() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    const bool only11b = slot.adapterId == AdapterId11b || slot.networkTypeIndex == 0;
    const int count = only11b ? kRateCount11b : kRateCountAll;
    SendDlgItemMessage(IDC_CE_CONFIG_DATA_RATE, CB_RESETCONTENT);
    for (int i = 0; i < count; ++i) {
        // "Auto Rate" closes both lists.
        const char* text = i == count - 1 ? kRateTexts[kRateCountAll - 1] : kRateTexts[i];
        SendDlgItemMessage(IDC_CE_CONFIG_DATA_RATE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(text));
    }
    // A position beyond the list falls back to its last entry: 11 ("54 Mbps") or 12 becomes 4,
    // "Auto Rate", in the short list.
    if (slot.dataRateIndex > count - 1) {
        slot.dataRateIndex = static_cast<BYTE>(count - 1);
    }
    dataRate = slot.dataRateIndex;
    // Selected directly because OnNetworkTypeChange does not write the members out afterwards.
    SendDlgItemMessage(IDC_CE_CONFIG_DATA_RATE, CB_SETCURSEL, static_cast<WPARAM>(dataRate));
}

void CCeConfigPage::BuildChannelList() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    const int type = slot.networkTypeIndex;
    int first = 1;
    int last = 14;
    // Type 2 means "11a" only when the band class offers it. In class 1 it is "Auto" and keeps
    // channels 1 to 14; type 3 is the four-entry list's "Auto" and spans the whole table.
    if (type == 2 && slot.bandClass >= 2) {
        first = 15;
        last = static_cast<int>(ChannelCount);
    } else if (type == 3) {
        last = static_cast<int>(ChannelCount);
    }
    SendDlgItemMessage(IDC_CE_CONFIG_CHANNEL, CB_RESETCONTENT);
    SendDlgItemMessage(IDC_CE_CONFIG_CHANNEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Default"));
    // Entry 0 stands for "Default" and maps to position 0, so the list has at least one entry even
    // when no channel is available.
    channelPositions[0] = 0;
    channelCount = 1;
    for (int position = first; position <= last; ++position) {
        // Positions count from 1 and the tables from 0, hence the minus one. Unavailable channels
        // are skipped, so list entries and channel positions drift apart.
        if (slot.channelAvailability[position - 1] != 1) {
            continue;
        }
        channelPositions[channelCount++] = static_cast<BYTE>(position);
        SendDlgItemMessage(IDC_CE_CONFIG_CHANNEL, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(ChannelTable[position - 1].name));
    }
    // Comparing with the first and last channel works because positions are added in ascending
    // order: with 1, 6 and 11 listed, 13 falls back to 0. With "Default" alone,
    // `channelPositions[1]` has not been filled by this run, so the count is tested first.
    if (channelCount > 1 &&
        (slot.channel > channelPositions[channelCount - 1] || slot.channel < channelPositions[1])) {
        slot.channel = 0;
    }
    // A channel inside the range but not listed, such as 7 among 1, 6 and 11, matches nothing;
    // entry 0 then stands and the slot is set to "Default" below.
    channelEntry = 0;
    for (int entry = 0; entry < channelCount; ++entry) {
        if (channelPositions[entry] == slot.channel) {
            channelEntry = entry;
            break;
        }
    }
    slot.channel = channelPositions[channelEntry];
    SendDlgItemMessage(IDC_CE_CONFIG_CHANNEL, CB_SETCURSEL, static_cast<WPARAM>(channelEntry));
}

// Like the other two mode handlers, it changes only the page and the Join Network button; the
// slot's mode waits for GatherConfigPage. The enabling matches mode 0 in RefreshConfigPage.
void CCeConfigPage::OnAdHoc() {
    modeRadio = 0;
    EnableJoinNetwork(TRUE);
    Enable(IDC_CE_CONFIG_POWER_SAVE, FALSE);
    Enable(IDC_CE_CONFIG_CHANNEL, TRUE);
}

void CCeConfigPage::OnInfrastructure() {
    // What a person typed elsewhere on the page is read first, so writing the members back
    // below does not undo it.
    UpdateData(TRUE);
    modeRadio = 1;
    EnableJoinNetwork(TRUE);
    Enable(IDC_CE_CONFIG_POWER_SAVE, TRUE);
    const ULONG adapterId = CurrentCeSlot->adapterId;
    // Choosing infrastructure moves these models to "Auto Rate", at position 4 in the short list
    // and 12 in the full one. Other adapters keep the rate just read.
    if (adapterId == AdapterId11b) {
        dataRate = kRateCount11b - 1;
    } else if (adapterId == AdapterIdAX10 || adapterId == AdapterIdAX20) {
        dataRate = kRateCountAll - 1;
    }
    Enable(IDC_CE_CONFIG_CHANNEL, FALSE);
    UpdateData(FALSE);
}

// The only mode that turns Join Network off; either of the other two radios turns it on again.
void CCeConfigPage::OnApMode() {
    modeRadio = 2;
    EnableJoinNetwork(FALSE);
    Enable(IDC_CE_CONFIG_POWER_SAVE, TRUE);
    Enable(IDC_CE_CONFIG_CHANNEL, TRUE);
}

void CCeConfigPage::OnNetworkTypeChange() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    // The 11b adapter has a fixed type, so a selection made here is not stored.
    if (slot.adapterId == AdapterId11b) {
        return;
    }
    const LRESULT position = SendDlgItemMessage(IDC_CE_CONFIG_NETWORK_TYPE, CB_GETCURSEL);
    if (position < 0) {
        return;
    }
    networkType = static_cast<int>(position);
    // Stored at once, without waiting for Apply, because both builders below read the type from
    // the slot.
    slot.networkTypeIndex = static_cast<BYTE>(position);
    BuildRateList();
    BuildChannelList();
}

void CCeConfigPage::OnThresholdKillFocus() {
    // The class library's range check reports a refused number; the edit's own number decides,
    // since a refused exchange put the member back.
    UpdateData(TRUE);
    const CeAdapterSlot& slot = *CurrentCeSlot;
    const auto typed = [this](int id, UINT minimum, UINT maximum, ULONG slotValue) {
        // `number` stays false for text that is no number, and the slot's value is then used, as
        // it is for one out of range: 100 typed as the fragmentation threshold is replaced, 256
        // and 2346 are kept.
        BOOL number = FALSE;
        const UINT value = GetDlgItemInt(id, &number, FALSE);
        return number && value >= minimum && value <= maximum ? value
                                                              : static_cast<UINT>(slotValue);
    };
    fragThreshold = typed(IDC_CE_CONFIG_FRAG_THRESHOLD, 256, 2346, slot.fragThreshold);
    rtsThreshold = typed(IDC_CE_CONFIG_RTS_THRESHOLD, 0, 2347, slot.rtsThreshold);
    // Puts the replaced number into the edit. The other controls keep their contents because they
    // were read into the members above.
    UpdateData(FALSE);
}

void CCeConfigPage::OnRadioSwitch() {
    if (CurrentCeSlot->radioOff != 0) {
        SwitchRadioOn();
    } else {
        SwitchRadioOff();
    }
}

void CCeConfigPage::OnWepConfig() {
    RunWepConfig();
}

void CCeConfigPage::OnApply() {
    // Gathered first, so that the slot holds what the page shows by the time ApplySettings runs.
    GatherConfigPage();
    ApplySettings();
}

void CCeConfigPage::Enable(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(enable);
    }
}

// The check mark means the radio is off, and the button's label changes along with it.
void CCeConfigPage::ShowRadioSwitch(BOOL radioOff) {
    CheckDlgButton(IDC_CE_CONFIG_RADIO, radioOff ? BST_CHECKED : BST_UNCHECKED);
    CString text;
    text.LoadString(radioOff ? IDS_CE_RADIO_OFF : IDS_CE_RADIO_ON);
    SetDlgItemText(IDC_CE_CONFIG_RADIO, text);
}

// The radio switch itself is not touched here, so the radio can be turned on again.
void CCeConfigPage::EnableRadioDependents(BOOL radioOn) {
    if (PageTabCtrl* pageTabs = PageTabs()) {
        pageTabs->EnableTab(kSiteSurveyTab, radioOn);
        pageTabs->EnableTab(kStatisticTab, radioOn);
    }
    Enable(IDC_CE_CONFIG_WEP, radioOn);
    Enable(IDC_CE_CONFIG_APPLY, radioOn);
    // Auto connect stays disabled: nothing turns it on again.
    if (!radioOn) {
        Enable(IDC_CE_CONFIG_AUTO_CONNECT, FALSE);
    }
}

// Does nothing when the tab control, the survey page or its window does not exist yet. The request
// is not remembered, so a page created later does not pick it up.
void CCeConfigPage::EnableJoinNetwork(BOOL enable) {
    PageTabCtrl* pageTabs = PageTabs();
    CWnd* survey = pageTabs != nullptr ? pageTabs->PageAt(kSiteSurveyTab) : nullptr;
    CWnd* join = survey != nullptr && survey->m_hWnd != nullptr ? survey->GetDlgItem(kJoinNetworkId)
                                                                : nullptr;
    if (join != nullptr) {
        join->EnableWindow(enable);
    }
}

// The form view gives every page its own tab control, a PageTabCtrl.
PageTabCtrl* CCeConfigPage::PageTabs() const {
    // The cast is unchecked and relies on Tabs() returning a PageTabCtrl. Null is returned until
    // the control has a window, so callers have to test for it.
    CTabCtrl* tabControl = Tabs();
    return tabControl != nullptr && tabControl->m_hWnd != nullptr
               ? static_cast<PageTabCtrl*>(tabControl)
               : nullptr;
}

/*
 * Keeps the Config page's controls and the current slot's desired settings in step. Showing the
 * page copies the slot into the controls; most handlers write one changed choice back under the
 * slot's lock, and the threshold handlers also send it to the adapter at once. The lists depend on
 * each other: the mode decides the network types, and the stored network type decides rates and
 * channels, so they are rebuilt in that order. The entry vectors kept in the page translate a list
 * position into its value, and while `reloading` is set the edits' focus handlers do nothing.
 */
#include "config_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "button_face.h"
#include "ndis_requests.h"
#include "ravlan_ids.h"
#include "win32/ndis_oids.h"
#include "zone_table.h"

namespace {

// These limits serve both the dialog's data exchange and ThresholdKillFocus, so the two agree on
// what is in range.
constexpr UINT kFragMinimum = 256;
constexpr UINT kRtsMinimum = 0;
constexpr UINT kThresholdMaximum = 2312;
constexpr ULONG kSsidBytes = 32;

// Emptying the list also drops its selection, so a caller that wants one sets it afterwards.
// StoreSelection looks values up by position in the same vector, which needs the control to keep
// the order of `entries`.
void FillList(CWnd* page, int id, const std::vector<ListEntry>& entries) {
    page->SendDlgItemMessage(id, CB_RESETCONTENT);
    for (const ListEntry& entry : entries) {
        CString text(entry.text.c_str());
        if (entry.textId != 0) {
            text.LoadString(entry.textId);
        }
        const LRESULT index =
            page->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(text)));
        page->SendDlgItemMessage(id, CB_SETITEMDATA, static_cast<WPARAM>(index), entry.value);
    }
}

// Gives -1 (CB_ERR) when nothing is selected; callers test for it before using it as an index.
int Selection(CWnd* page, int id) {
    return static_cast<int>(page->SendDlgItemMessage(id, CB_GETCURSEL));
}

}  // namespace

IMPLEMENT_DYNAMIC(CConfigPage, CPageDialog)

BEGIN_MESSAGE_MAP(CConfigPage, CPageDialog)
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_DRAWITEM()
ON_BN_CLICKED(IDOK, OnApply)
ON_BN_CLICKED(IDC_CONFIG_AD_HOC, OnAdHoc)
ON_BN_CLICKED(IDC_CONFIG_INFRASTRUCTURE, OnInfrastructure)
ON_BN_CLICKED(IDC_CONFIG_ACCESS_POINT, OnAccessPoint)
ON_EN_KILLFOCUS(IDC_CONFIG_SSID, OnSsidKillFocus)
ON_EN_KILLFOCUS(IDC_CONFIG_FRAG_THRESHOLD, OnFragThresholdKillFocus)
ON_EN_KILLFOCUS(IDC_CONFIG_RTS_THRESHOLD, OnRtsThresholdKillFocus)
ON_CBN_SELCHANGE(IDC_CONFIG_CHANNEL, OnChannelChange)
ON_CBN_SELCHANGE(IDC_CONFIG_DATA_RATE, OnRateChange)
ON_CBN_SELCHANGE(IDC_CONFIG_POWER_SAVE, OnPowerSaveChange)
ON_CBN_SELCHANGE(IDC_CONFIG_TX_POWER, OnTxPowerChange)
ON_CBN_SELCHANGE(IDC_CONFIG_NETWORK_TYPE, OnNetworkTypeChange)
ON_CBN_SELCHANGE(IDC_CONFIG_ZONE, OnZoneChange)
ON_BN_CLICKED(IDC_CONFIG_AUTO_CONNECT, OnAutoConnect)
ON_BN_CLICKED(IDC_CONFIG_ZERO_CONFIG, OnZeroConfig)
ON_BN_CLICKED(IDC_CONFIG_RADIO_SWITCH, OnRadioSwitch)
ON_BN_CLICKED(IDC_CONFIG_WEP, OnWepConfig)
ON_WM_SETCURSOR()
ON_WM_SIZE()
END_MESSAGE_MAP()

CConfigPage::CConfigPage() : CPageDialog(IDD) {}

// Each DDV check follows the DDX call of its own control, since it reports on the control
// exchanged last. A refused value ends the exchange there, so the fields after it are not read: a
// bad fragmentation threshold leaves rtsValue as it was.
void CConfigPage::DoDataExchange(CDataExchange* exchange) {
    CPageDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_CONFIG_SSID, ssidText);
    DDV_MaxChars(exchange, ssidText, static_cast<int>(kSsidBytes));
    DDX_Check(exchange, IDC_CONFIG_AUTO_CONNECT, autoConnect);
    DDX_Radio(exchange, IDC_CONFIG_AD_HOC, radioIndex);
    DDX_Text(exchange, IDC_CONFIG_FRAG_THRESHOLD, fragValue);
    DDV_MinMaxUInt(exchange, fragValue, kFragMinimum, kThresholdMaximum);
    DDX_Text(exchange, IDC_CONFIG_RTS_THRESHOLD, rtsValue);
    DDV_MinMaxUInt(exchange, rtsValue, kRtsMinimum, kThresholdMaximum);
}

BOOL CConfigPage::OnInitDialog() {
    CPageDialog::OnInitDialog();
    SendDlgItemMessage(IDC_CONFIG_SSID, EM_LIMITTEXT, kSsidBytes);
    // The transmit power cannot be chosen on these adapters: the list stays, unseen.
    SendDlgItemMessage(IDC_CONFIG_TX_POWER, CB_SETCURSEL, 0);
    Enable(IDC_CONFIG_TX_POWER, FALSE);
    GetDlgItem(IDC_CONFIG_TX_POWER)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_CONFIG_TX_POWER_LABEL)->ShowWindow(SW_HIDE);
    CString radioOn;
    radioOn.LoadString(IDS_RADIO_ON);
    SetDlgItemText(IDC_CONFIG_RADIO_SWITCH, radioOn);
    SetRadioSwitchOff(false);
    // Position n of the control stands for ZoneCodeFromListPosition(n); OnZoneChange and
    // ReloadFromSlot depend on this order.
    for (size_t position = 0; position < ZoneListCount; ++position) {
        const std::string name = ZoneName(ZoneCodeFromListPosition(position));
        SendDlgItemMessage(IDC_CONFIG_ZONE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
    }
    SetTimer(RadioTimer, RadioTimerMs, nullptr);
    SetUpLook();
    UpdateData(FALSE);
    return TRUE;
}

void CConfigPage::OnDestroy() {
    // This timer is the page's own: the base class kills only the one started through
    // StartRefreshTimer.
    KillTimer(RadioTimer);
    CPageDialog::OnDestroy();
}

void CConfigPage::OnShowWindow(BOOL show, UINT status) {
    CPageDialog::OnShowWindow(show, status);
    if (show) {
        // Reloading at each showing picks up what changed in the slot while the page was hidden.
        ReloadFromSlot();
    }
}

// Reads radioIndex, so that must be set first. Without a slot the supported types are all zero,
// and infrastructure then offers only "Auto". Nothing is selected here.
void CConfigPage::RebuildNetworkTypeList() {
    AdapterSlot* slot = CurrentSlot.load();
    BYTE supported[NetworkTypesSupportedBytes] = {};
    if (slot != nullptr) {
        SlotLock lock(*slot);
        std::memcpy(supported, slot->state.networkTypesSupported, sizeof supported);
    }
    networkTypes = NetworkTypeEntries(radioIndex, supported);
    FillList(this, IDC_CONFIG_NETWORK_TYPE, networkTypes);
    // From now on Apply also sends the network type; before the first build it leaves that request
    // out.
    networkTypesBuilt = true;
}

// `position` must be a valid index into `entries`. It is one for both callers: a rate list ends
// with "Auto Rate" and a channel list starts with "Default", so neither is ever empty. The lock is
// taken only after the control messages.
void CConfigPage::ShowCorrectedChoice(AdapterSlot& slot, int listId,
                                      const std::vector<ListEntry>& entries, int position,
                                      BYTE DesiredSettings::*field) {
    FillList(this, listId, entries);
    SendDlgItemMessage(listId, CB_SETCURSEL, static_cast<WPARAM>(position));
    // The slot holds what the list shows: a value the list does not offer was corrected.
    SlotLock lock(slot);
    slot.state.desired.*field = static_cast<BYTE>(entries[static_cast<size_t>(position)].value);
}

// Uses the slot's network type, so a new type must be stored before this is called. The values are
// copied in a short locked block, and the lock is free again before ShowCorrectedChoice takes it.
void CConfigPage::RebuildRateList() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    BYTE networkType = 0;
    ULONG desiredRate = 0;
    ULONG adapterId = 0;
    {
        SlotLock lock(*slot);
        networkType = slot->state.desired.desiredNetworkType;
        desiredRate = slot->state.desired.desiredRate;
        adapterId = slot->state.adapterId;
    }
    rates = RateEntries(networkType, adapterId);
    ShowCorrectedChoice(*slot, IDC_CONFIG_DATA_RATE, rates, ChooseRatePosition(rates, desiredRate),
                        &DesiredSettings::desiredRate);
}

// Follows the same pattern as the rate list: after a change to 802.11b, a desired channel at
// position 36 is beyond the 14 offered, so the list shows "Default" and the slot gets 0.
void CConfigPage::RebuildChannelList() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    BYTE networkType = 0;
    ULONG desiredChannel = 0;
    BYTE availability[ChannelAvailabilityBytes] = {};
    {
        SlotLock lock(*slot);
        networkType = slot->state.desired.desiredNetworkType;
        desiredChannel = slot->state.desired.desiredChannel;
        std::memcpy(availability, slot->state.channelAvailability, sizeof availability);
    }
    channels = ChannelEntries(networkType, availability);
    ShowCorrectedChoice(*slot, IDC_CONFIG_CHANNEL, channels,
                        ChooseChannelPosition(channels, desiredChannel),
                        &DesiredSettings::desiredChannel);
}

// Sets only the three buttons, without the full exchange that UpdateData would run over the edits
// as well.
void CConfigPage::ShowRadioIndex() {
    CheckRadioButton(IDC_CONFIG_AD_HOC, IDC_CONFIG_ACCESS_POINT,
                     radioIndex == 0   ? IDC_CONFIG_AD_HOC
                     : radioIndex == 2 ? IDC_CONFIG_ACCESS_POINT
                                       : IDC_CONFIG_INFRASTRUCTURE);
}

// The common part of ad hoc and access point, where the channel can be chosen and power saving
// cannot. radioIndex comes first because the network type list is built from it.
void CConfigPage::OnSideMode(int index) {
    radioIndex = index;
    if (neighbours != nullptr) {
        neighbours->EnableJoinNetwork(index == 0);
    }
    Enable(IDC_CONFIG_CHANNEL, TRUE);
    Enable(IDC_CONFIG_POWER_SAVE, FALSE);
    RebuildNetworkTypeList();
    SendDlgItemMessage(IDC_CONFIG_NETWORK_TYPE, CB_SETCURSEL, 0);
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SlotLock lock(*slot);
        // For these modes the list holds 802.11b alone, so its value 1 is stored. The rebuilds
        // below then correct the rest: a desired rate of 11 is not among 0 to 3 and becomes "Auto
        // Rate".
        slot->state.desired.desiredNetworkType = static_cast<BYTE>(
            networkTypes.size() > 1 ? networkTypes[1].value : networkTypes[0].value);
    }
    RebuildRateList();
    RebuildChannelList();
}

void CConfigPage::OnAdHoc() {
    OnSideMode(0);
}

void CConfigPage::OnAccessPoint() {
    OnSideMode(2);
}

void CConfigPage::OnInfrastructure() {
    // Taken before radioIndex is overwritten. A click while infrastructure is already chosen keeps
    // the network type and channel and only resets the rate below.
    const bool fromSideMode = radioIndex == 0 || radioIndex == 2;
    radioIndex = 1;
    if (neighbours != nullptr) {
        neighbours->EnableJoinNetwork(true);
    }
    Enable(IDC_CONFIG_CHANNEL, FALSE);
    Enable(IDC_CONFIG_POWER_SAVE, TRUE);
    AdapterSlot* slot = CurrentSlot.load();
    if (fromSideMode) {
        RebuildNetworkTypeList();
        SendDlgItemMessage(IDC_CONFIG_NETWORK_TYPE, CB_SETCURSEL, 0);
        if (slot != nullptr) {
            SlotLock lock(*slot);
            slot->state.desired.desiredNetworkType = static_cast<BYTE>(networkTypes[0].value);
        }
        RebuildRateList();
        RebuildChannelList();
    }
    // The last entry is "Auto Rate" in every rate list, so infrastructure starts from it whatever
    // rate was desired before.
    if (!rates.empty()) {
        SendDlgItemMessage(IDC_CONFIG_DATA_RATE, CB_SETCURSEL, rates.size() - 1);
        if (slot != nullptr) {
            SlotLock lock(*slot);
            slot->state.desired.desiredRate = static_cast<BYTE>(rates.back().value);
        }
    }
    UpdateData(FALSE);
}

void CConfigPage::OnSsidKillFocus() {
    if (reloading) {
        return;
    }
    UpdateData(TRUE);
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    // The edit's bytes as they are; a text that is longer in bytes than the field is cut, so
    // nothing is written beyond the 32 bytes.
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = std::min<ULONG>(static_cast<ULONG>(ssidText.GetLength()), kSsidBytes);
    std::memcpy(ssid.Ssid, LPCTSTR(ssidText), ssid.SsidLength);
    {
        SlotLock lock(*slot);
        slot->state.desired.desiredSsid = ssid;
    }
    // Passed on after the lock is released; OnRadioSwitch asks the neighbours for a remembered
    // SSID when the slot's own is empty.
    if (neighbours != nullptr) {
        neighbours->RememberSsid(ssid);
    }
    UpdateData(FALSE);
}

// Shared by both threshold edits, with `field` naming the slot's value and `value` the page's
// member. If 100 is typed for fragmentation while the slot holds 2312, 100 is below 256, so the
// slot stays, the edit goes back to 2312 and 2312 is sent to the adapter.
void CConfigPage::ThresholdKillFocus(int editId, UINT minimum, NDIS_OID oid,
                                     ULONG DesiredSettings::*field, UINT& value) {
    if (reloading) {
        return;
    }
    UpdateData(TRUE);
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    // The edit's own number, not the member: a refused exchange put the member back, and the
    // slot's value is what replaces a number out of range.
    CString text;
    GetDlgItemText(editId, text);
    char* end = nullptr;
    const unsigned long typed = std::strtoul(text, &end, 10);
    // Empty text leaves `end` at the start, and "300x" stops it at the x; neither counts as a
    // number. A typed "-1" wraps to a huge value and fails the upper limit.
    const bool number = end != LPCTSTR(text) && *end == '\0';
    LONG handle = -1;
    ULONG threshold = 0;
    {
        SlotLock lock(*slot);
        if (number && typed >= minimum && typed <= kThresholdMaximum) {
            slot->state.desired.*field = static_cast<ULONG>(typed);
        }
        // Read back whether or not it was just written, so the edit, the member and the request
        // carry the slot's value.
        threshold = slot->state.desired.*field;
        handle = slot->state.handle;
    }
    value = threshold;
    SetDlgItemInt(editId, threshold, FALSE);
    // Sent after the locked block, so no other user of the slot waits for the adapter.
    NdisSetUlong(handle, oid, threshold);
    UpdateData(FALSE);
}

void CConfigPage::OnFragThresholdKillFocus() {
    ThresholdKillFocus(IDC_CONFIG_FRAG_THRESHOLD, kFragMinimum, OID_802_11_FRAGMENTATION_THRESHOLD,
                       &DesiredSettings::desiredFragThreshold, fragValue);
}

void CConfigPage::OnRtsThresholdKillFocus() {
    ThresholdKillFocus(IDC_CONFIG_RTS_THRESHOLD, kRtsMinimum, OID_802_11_RTS_THRESHOLD,
                       &DesiredSettings::desiredRtsThreshold, rtsValue);
}

// With `values`, the position is looked up there; with nullptr, the position is itself the stored
// value. No selection, or a position beyond the vector, leaves the slot unchanged.
void CConfigPage::StoreSelection(int listId, BYTE DesiredSettings::*field,
                                 const std::vector<ListEntry>* values) {
    const int position = Selection(this, listId);
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr || position < 0 ||
        (values != nullptr && static_cast<size_t>(position) >= values->size())) {
        return;
    }
    const BYTE value = values != nullptr
                           ? static_cast<BYTE>((*values)[static_cast<size_t>(position)].value)
                           : static_cast<BYTE>(position);
    SlotLock lock(*slot);
    slot->state.desired.*field = value;
}

void CConfigPage::OnChannelChange() {
    StoreSelection(IDC_CONFIG_CHANNEL, &DesiredSettings::desiredChannel, &channels);
}

void CConfigPage::OnRateChange() {
    StoreSelection(IDC_CONFIG_DATA_RATE, &DesiredSettings::desiredRate, &rates);
}

// The position is the power mode itself, and ReloadFromSlot selects by the same number.
void CConfigPage::OnPowerSaveChange() {
    StoreSelection(IDC_CONFIG_POWER_SAVE, &DesiredSettings::desiredPowerMode, nullptr);
}

void CConfigPage::OnTxPowerChange() {
    StoreSelection(IDC_CONFIG_TX_POWER, &DesiredSettings::desiredTxPower, nullptr);
}

void CConfigPage::OnNetworkTypeChange() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr || networkTypes.empty()) {
        return;
    }
    size_t position = 0;
    // The side modes do not consult the control; their one-entry list gives position 0, 802.11b.
    if (radioIndex == 0 || radioIndex == 2) {
        position = networkTypes.size() > 1 ? 1 : 0;
    } else {
        const int selected = Selection(this, IDC_CONFIG_NETWORK_TYPE);
        position = selected >= 0 && static_cast<size_t>(selected) < networkTypes.size()
                       ? static_cast<size_t>(selected)
                       : 0;
    }
    {
        SlotLock lock(*slot);
        slot->state.desired.desiredNetworkType = static_cast<BYTE>(networkTypes[position].value);
    }
    // Both read the type stored just above, and both may correct the slot's rate and channel to
    // fit it.
    RebuildRateList();
    RebuildChannelList();
    UpdateData(FALSE);
}

void CConfigPage::OnZoneChange() {
    const int position = Selection(this, IDC_CONFIG_ZONE);
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr || position < 0 || static_cast<size_t>(position) >= ZoneListCount) {
        return;
    }
    SlotLock lock(*slot);
    slot->state.desired.desiredZone = ZoneCodeFromListPosition(static_cast<size_t>(position));
}

// The order matters: the mode gives radioIndex, which builds the network types, and the rate and
// channel lists follow. The rebuilds read the slot again and may correct it, while `state` keeps
// the values from before.
void CConfigPage::ReloadFromSlot() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr || m_hWnd == nullptr) {
        return;
    }
    // Controls disabled on the way lose the focus; their handlers must not write the controls'
    // old contents back into the slot being shown.
    reloading = true;
    const AdapterSlotState state = slot->Copy();
    const DesiredSettings& desired = state.desired;
    CheckDlgButton(IDC_CONFIG_ZERO_CONFIG, state.zeroConfigWanted != 0 ? BST_CHECKED : 0);
    // The SSID bytes carry no terminating zero, so the text is built from the length, held to 32.
    const ULONG ssidLength = std::min<ULONG>(desired.desiredSsid.SsidLength, kSsidBytes);
    ssidText = CString(reinterpret_cast<const char*>(desired.desiredSsid.Ssid),
                       static_cast<int>(ssidLength));
    radioIndex = RadioIndexOfMode(desired.desiredMode);
    // A zone code the table does not hold is shown as position 0; the slot's code is not changed.
    int zonePosition = 0;
    for (size_t position = 0; position < ZoneListCount; ++position) {
        if (ZoneCodeFromListPosition(position) == desired.desiredZone) {
            zonePosition = static_cast<int>(position);
            break;
        }
    }
    SendDlgItemMessage(IDC_CONFIG_ZONE, CB_SETCURSEL, static_cast<WPARAM>(zonePosition));
    RebuildNetworkTypeList();
    // A type the list lacks is shown as entry 0. The rate and channel lists still follow the
    // slot's stored type.
    size_t typePosition = 0;
    for (size_t position = 0; position < networkTypes.size(); ++position) {
        if (networkTypes[position].value == desired.desiredNetworkType) {
            typePosition = position;
            break;
        }
    }
    SendDlgItemMessage(IDC_CONFIG_NETWORK_TYPE, CB_SETCURSEL, typePosition);
    RebuildRateList();
    RebuildChannelList();
    // Both are enabled first, then the mode disables one: power saving for 0 and 3, the channel
    // for 1. Any other mode leaves both enabled and radioIndex at infrastructure, as
    // RadioIndexOfMode chose.
    Enable(IDC_CONFIG_CHANNEL, TRUE);
    Enable(IDC_CONFIG_POWER_SAVE, TRUE);
    RunRadioStatusDisplay();
    switch (desired.desiredMode) {
        case 0:
            radioIndex = 0;
            Enable(IDC_CONFIG_POWER_SAVE, FALSE);
            break;
        case 1:
            radioIndex = 1;
            Enable(IDC_CONFIG_CHANNEL, FALSE);
            break;
        case 3:
            radioIndex = 2;
            Enable(IDC_CONFIG_POWER_SAVE, FALSE);
            break;
        default:
            break;
    }
    RunAutoConnectState();
    SendDlgItemMessage(IDC_CONFIG_POWER_SAVE, CB_SETCURSEL, desired.desiredPowerMode);
    fragValue = desired.desiredFragThreshold;
    rtsValue = desired.desiredRtsThreshold;
    // Moving the focus can make an edit lose it, so this comes before `reloading` is cleared.
    GotoDlgCtrl(GetDlgItem(IDC_CONFIG_SSID));
    // Writes the members set above to the controls, so it must follow all of them.
    UpdateData(FALSE);
    reloading = false;
}

// Changes the one edit and its member; UpdateData(FALSE) would also overwrite what is being typed
// elsewhere. The slot is not touched.
void CConfigPage::PutSsidText(const std::string& text) {
    ssidText = CString(text.c_str());
    SetDlgItemText(IDC_CONFIG_SSID, ssidText);
}

// Works once: Apply clears the flag after the dialog has been shown. An Apply that stops earlier,
// such as one refused for "ANY", leaves it set.
void CConfigPage::ShowWepDialogOnNextApply() {
    wepDialogOnApply = true;
}

// Applies a mode that was put into the slot rather than clicked. The buttons must be set before
// Apply, whose UpdateData(TRUE) reads radioIndex back from them, and the list rebuild makes Apply
// send the network type.
void CConfigPage::TakeDesiredModeAndApply() {
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        radioIndex = RadioIndexOfMode(slot->Copy().desired.desiredMode);
    }
    ShowRadioIndex();
    RebuildNetworkTypeList();
    ApplyDesiredSettings();
}

void CConfigPage::SetWzcAvailable(BOOL available) {
    wzcAvailable.store(available ? TRUE : FALSE);
    // Without the service the wish cannot be carried out: it is dropped, not kept for later.
    if (!available) {
        if (AdapterSlot* slot = CurrentSlot.load()) {
            SlotLock lock(*slot);
            slot->state.zeroConfigWanted = 0;
        }
    }
    // The page may have no window yet; the availability is then only recorded, with the slot's
    // wish already dropped.
    const HWND box = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_CONFIG_ZERO_CONFIG) : nullptr;
    if (box == nullptr) {
        return;
    }
    // Only the loss of the service changes the check; its return enables the box and leaves it as
    // it is.
    if (!available) {
        ::SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    ::EnableWindow(box, available ? TRUE : FALSE);
}

void CConfigPage::SetRadioSwitchOff(bool off) {
    radioSwitchOff = off;
    // An owner-drawn button keeps no check of its own: the page draws the state it keeps.
    if (CWnd* button = GetDlgItem(IDC_CONFIG_RADIO_SWITCH); button != nullptr) {
        // Asks for a repaint, which arrives as OnDrawItem and picks the icon from radioSwitchOff.
        button->Invalidate();
    }
}

void CConfigPage::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
    // Apply and WEP config share the stretched picture, while the radio switch has its own icon;
    // other controls go to the base class.
    if (id == IDOK || id == IDC_CONFIG_WEP) {
        DrawButtonFace(*draw, IDB_BUTTON_FACE, HoverOf(id));
        return;
    }
    if (id == IDC_CONFIG_RADIO_SWITCH) {
        DrawIconButton(*draw, radioSwitchOff ? IDI_RADIO_OFF : IDI_RADIO_ON, HoverOf(id));
        return;
    }
    CPageDialog::OnDrawItem(id, draw);
}

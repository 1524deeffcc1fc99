// Sending the Config page's settings to the adapter: Apply (in its fixed order of requests), the
// radio switch and the WEP config button. Every read of the slot is a snapshot under its lock;
// the lock is never held across a request, a registry access, a message box or the WEP dialog.
#include <cstring>
#include <string>

#include "adapter_params.h"
#include "config_page.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "profile_save.h"
#include "ravlan_ids.h"
#include "wep_key_dialog.h"
#include "win32/ndis_oids.h"

namespace {

constexpr BYTE kModeAdHoc = 0;
constexpr BYTE kModeInfrastructure = 1;
constexpr BYTE kModeAccessPoint = 3;
constexpr ULONG kBeaconPeriod = 100;
constexpr ULONG kAtimWindow = 0;
constexpr ULONG kPowerCam = 0;

bool IsAny(const NDIS_802_11_SSID& ssid) {
    return ssid.SsidLength == 3 && std::memcmp(ssid.Ssid, "ANY", 3) == 0;
}

std::string TextOf(const NDIS_802_11_SSID& ssid) {
    const ULONG length = ssid.SsidLength <= 32 ? ssid.SsidLength : 32;
    return {reinterpret_cast<const char*>(ssid.Ssid), length};
}

// What Apply sends, taken at once under the slot's lock.
struct ApplySnapshot {
    LONG handle = -1;
    ULONG adapterId = 0;
    AdapterInfoRecord info{};
    NDIS_802_11_SSID ssid{};
    ULONG channel = 0;
    ULONG rate = 0;
    ULONG power = 0;
    ULONG fragThreshold = 0;
    ULONG rtsThreshold = 0;
    ULONG networkType = 0;
};

void SendChannel(const ApplySnapshot& snapshot) {
    if (snapshot.adapterId == AdapterId11b) {
        NdisSetUlong(snapshot.handle, OID_KS_CHANNEL, snapshot.channel);
    } else {
        const NDIS_802_11_CONFIGURATION configuration =
            MakeConfiguration(kBeaconPeriod, kAtimWindow, snapshot.channel);
        NdisSetBuffer(snapshot.handle, OID_802_11_CONFIGURATION, &configuration,
                      sizeof configuration);
    }
    WriteAdapterParameter(snapshot.info, "Channel", std::to_string(snapshot.channel));
}

}  // namespace

void CConfigPage::OnApply() {
    ApplyDesiredSettings();
}

void CConfigPage::ApplyDesiredSettings() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    const BYTE mode = RadioModeTable[radioIndex >= 0 && radioIndex <= 2 ? radioIndex : 1];
    ApplySnapshot snapshot;
    {
        SlotLock lock(*slot);
        DesiredSettings& desired = slot->state.desired;
        desired.desiredMode = mode;
        snapshot.handle = slot->state.handle;
        snapshot.adapterId = slot->state.adapterId;
        snapshot.info = slot->state.openedInfo;
        snapshot.ssid = desired.desiredSsid;
        snapshot.channel = desired.desiredChannel;
        snapshot.rate = desired.desiredRate;
        snapshot.power = desired.desiredPowerMode;
        snapshot.fragThreshold = desired.desiredFragThreshold;
        snapshot.rtsThreshold = desired.desiredRtsThreshold;
        snapshot.networkType = desired.desiredNetworkType;
    }
    if ((mode == kModeAdHoc || mode == kModeAccessPoint) && IsAny(snapshot.ssid)) {
        AfxMessageBox(IDS_SSID_ANY_REFUSED, MB_ICONWARNING);
        return;
    }
    if (!UpdateData(TRUE)) {
        return;
    }
    if (networkTypesBuilt) {
        NdisSetUlong(snapshot.handle, OID_802_11_NETWORK_TYPE_IN_USE, snapshot.networkType);
    }
    switch (mode) {
        case kModeAdHoc:
            snapshot.power = kPowerCam;
            NdisSetUlong(snapshot.handle, OID_802_11_INFRASTRUCTURE_MODE, 0);
            if (snapshot.channel != 0 && snapshot.adapterId != 0) {
                SendChannel(snapshot);
            }
            break;
        case kModeInfrastructure:
            NdisSetUlong(snapshot.handle, OID_802_11_INFRASTRUCTURE_MODE, 1);
            break;
        case kModeAccessPoint:
            snapshot.power = kPowerCam;
            if (snapshot.adapterId != 0) {
                NdisSetUlong(snapshot.handle, OID_KS_OPERATION_MODE, KsOperationModeAccessPoint);
                if (snapshot.channel != 0) {
                    SendChannel(snapshot);
                }
            }
            break;
        default:
            break;
    }
    if (wepDialogOnApply) {
        ShowWepDialogModally();
        wepDialogOnApply = false;
    } else {
        SendWepSettingsSilently();
    }
    if (snapshot.adapterId != 0) {
        NdisSetUlong(snapshot.handle, OID_KS_RATE_INDEX, snapshot.rate);
        WriteAdapterParameter(snapshot.info, "ConnectionRate", std::to_string(snapshot.rate));
    }
    NdisSetUlong(snapshot.handle, OID_802_11_POWER_MODE, snapshot.power);
    NdisSetUlong(snapshot.handle, OID_802_11_RTS_THRESHOLD, snapshot.rtsThreshold);
    NdisSetUlong(snapshot.handle, OID_802_11_FRAGMENTATION_THRESHOLD, snapshot.fragThreshold);
    // "ANY" asks the adapter for any network: it goes as length 0 and is stored as "ANY".
    NDIS_802_11_SSID sent = snapshot.ssid;
    if (IsAny(sent)) {
        sent.SsidLength = 0;
    }
    if (NdisSetBuffer(snapshot.handle, OID_802_11_SSID, &sent, sizeof sent) != 0) {
        AfxMessageBox("Failed SSID", MB_OK);
        return;
    }
    WriteAdapterParameter(snapshot.info, "DesiredSSID", TextOf(snapshot.ssid));
    SaveCurrentAsProfile();
}

void CConfigPage::ShowWepDialogModally() {
    CWepKeyDialog dialog(this);
    dialog.DoModal();
}

void CConfigPage::SendWepSettingsSilently() {
    CWepKeyDialog dialog(nullptr);
    if (!dialog.CreateHidden()) {
        return;
    }
    CWepKeyDialog::ClearDisabledKeys();
    dialog.ApplyWepSettings();
    dialog.DestroyWindow();
}

void CConfigPage::OnWepConfig() {
    CWepKeyDialog dialog(this);
    if (dialog.DoModal() == IDOK) {
        SaveCurrentAsProfile();
    }
}

void CConfigPage::OnRadioSwitch() {
    // The switch is a check button drawn by the page: a click turns it, checked meaning off.
    const bool off = !radioSwitchOff;
    SetRadioSwitchOff(off);
    if (!IsWindowEnabled()) {
        return;
    }
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    LONG handle = -1;
    ULONG adapterId = 0;
    AdapterInfoRecord info{};
    NDIS_802_11_SSID ssid{};
    BYTE indicator = 2;
    {
        SlotLock lock(*slot);
        handle = slot->state.handle;
        adapterId = slot->state.adapterId;
        info = slot->state.openedInfo;
        ssid = slot->state.desired.desiredSsid;
        indicator = slot->state.radioSwitch;
    }
    if (off && indicator == 0) {
        if (adapterId == AdapterId11b) {
            NdisSetUlong(handle, OID_802_11_DISASSOCIATE, 0);
        } else {
            NdisSetUlong(handle, OID_KS_RADIO_OFF, 1);
        }
        WriteAdapterParameter(info, "RadioControl", "1");
    } else if (!off && indicator == 0) {
        if (adapterId != AdapterId11b) {
            NdisSetUlong(handle, OID_KS_RADIO_OFF, 0);
            ULONG radioOff = 0;
            NdisQueryUlong(handle, OID_KS_RADIO_OFF, &radioOff);
            if ((radioOff & 0xFF) != 0) {
                // The radio stayed off, or nobody can say: the switch shows it.
                SetRadioSwitchOff(true);
                RunRadioStatusDisplay();
                return;
            }
        }
        {
            SlotLock lock(*slot);
            slot->state.radioOff = 0;
        }
        if (ssid.SsidLength == 0 && neighbours != nullptr) {
            if (const NDIS_802_11_SSID remembered = neighbours->RememberedSsid();
                remembered.SsidLength != 0) {
                ssid = remembered;
            }
        }
        PutSsidText(TextOf(ssid));
        NdisSetBuffer(handle, OID_802_11_SSID, &ssid, sizeof ssid);
        WriteAdapterParameter(info, "RadioControl", "0");
    }
    RunRadioStatusDisplay();
}

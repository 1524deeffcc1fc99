// The Config page's request sequences: the settings read (with the reset of WPA states), the
// apply in its fixed order, the encryption settings with the default key, and the radio switch.
// Every request names the current slot's adapter through the NDIS user-mode driver.
#include <algorithm>
#include <cstring>

#include "adapter_parms.h"
#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "ce_config_page.h"
#include "ce_wep_config_dlg.h"
#include "channel_table.h"
#include "page_tab_ctrl.h"
#include "private_oids.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/ndis_oids.h"

namespace {

constexpr ULONG kNetworkTypeListBytes = 256;
constexpr ULONG kAuthenticationOpen = 0;
constexpr ULONG kFirstWpaAuthentication = 3;
constexpr ULONG kEncryptionDisabled = 1;
constexpr ULONG kFirstWpaEncryption = 2;  // TKIP, AES and beyond
// The Status page refreshes (its query and its display) on each tick of its timer 1.
constexpr int kStatusTab = 0;
constexpr UINT_PTR kStatusTimer = 1;
// The key material a text can make: the slot keeps 127 characters of it.
constexpr ULONG kKeyCharacters = 127;

LPCWSTR Device() {
    return CurrentCeSlot->deviceName;
}

BOOL Query(NDIS_OID oid, PVOID output, ULONG length) {
    ULONG returned = 0;
    return UioQueryOid(UioHandle, Device(), oid, output, length, &returned);
}

BOOL QueryUlong(NDIS_OID oid, ULONG* value) {
    return UioQueryUlong(UioHandle, Device(), oid, value) == 0;
}

BOOL Set(NDIS_OID oid, LPCVOID data, ULONG length) {
    ULONG returned = 0;
    return UioSetOid(UioHandle, Device(), oid, data, length, &returned);
}

BOOL SetUlong(NDIS_OID oid, ULONG value) {
    return Set(oid, &value, sizeof value);
}

void WriteParm(LPCWSTR name, ULONG value) {
    WriteAdapterParm(Device(), name, value);
}

bool IsAny(const CString& text) {
    return text == "ANY";
}

// '0' to '9' count 0 to 9; 'A' to 'F' and 'a' to 'f' 10 to 15; ':' to '?' 10 to 15 as well, by
// their distance from '0'. Nothing else can pass the dialog; it counts 0.
BYTE HexValue(WCHAR c) {
    if (c >= '0' && c <= '?') {
        return static_cast<BYTE>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<BYTE>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<BYTE>(c - 'a' + 10);
    }
    return 0;
}

// The NDIS_802_11_WEP of the slot's default key into `record`; its Length.
ULONG BuildDefaultKey(const CeAdapterSlot& slot,
                      BYTE (&record)[NDIS_802_11_WEP_HEADER_SIZE + kKeyCharacters]) {
    std::memset(record, 0, sizeof record);
    const BYTE index = slot.defaultKeyIndex & 3;
    const WCHAR* text = slot.keyTexts[index];
    // A size that says more than the text holds reads the text's zero-filled rest, as far as
    // the slot keeps it.
    const ULONG characters = std::min<ULONG>(slot.keySizes[index], kKeyCharacters);
    BYTE* material = record + NDIS_802_11_WEP_HEADER_SIZE;
    ULONG keyLength = 0;
    if (slot.keyFormat[index] == 1) {
        for (ULONG i = 0; i < characters; ++i) {
            const BYTE nibble = HexValue(text[i]);
            material[i / 2] |= static_cast<BYTE>(i % 2 == 0 ? nibble << 4 : nibble);
        }
        keyLength = (characters + 1) / 2;
    } else {
        for (ULONG i = 0; i < characters; ++i) {
            material[i] = static_cast<BYTE>(text[i] & 0xFF);
        }
        keyLength = characters;
    }
    const ULONG length = NDIS_802_11_WEP_HEADER_SIZE + keyLength;
    NDIS_802_11_WEP header{};
    header.Length = length;
    header.KeyIndex = index | NDIS_802_11_WEP_TRANSMIT_KEY;
    header.KeyLength = keyLength;
    std::memcpy(record, &header, NDIS_802_11_WEP_HEADER_SIZE);
    return length;
}

// Step 2 of the read: the band class only grows with the types the adapter lists.
void UpdateBandClass(CeAdapterSlot& slot, const BYTE (&answer)[kNetworkTypeListBytes]) {
    ULONG count = 0;
    std::memcpy(&count, answer, sizeof count);
    count = std::min<ULONG>(count, (kNetworkTypeListBytes - sizeof(ULONG)) / sizeof(ULONG));
    for (ULONG i = 0; i < count; ++i) {
        ULONG type = 0;
        std::memcpy(&type, answer + sizeof(ULONG) * (i + 1), sizeof type);
        if (type <= Ndis802_11DS) {
            // FH and DS: 802.11b, the least any adapter has.
        } else if (type == Ndis802_11OFDM5) {
            slot.bandClass = std::max<BYTE>(slot.bandClass, 2);
        } else if (type == Ndis802_11OFDM24) {
            slot.bandClass = slot.bandClass == 0 ? 1 : slot.bandClass;
        } else {
            slot.bandClass = 3;
        }
    }
}

BYTE NetworkTypeIndex(BYTE bandClass, ULONG inUse) {
    switch (bandClass) {
        case 0:
            return 0;
        case 1:
            return inUse == Ndis802_11DS ? 0 : inUse == Ndis802_11OFDM24 ? 1 : 2;
        default:
            return inUse == Ndis802_11DS       ? 0
                   : inUse == Ndis802_11OFDM24 ? 1
                   : inUse == Ndis802_11OFDM5  ? 2
                                               : 3;
    }
}

ULONG NetworkTypeToSend(BYTE networkTypeIndex, BYTE bandClass) {
    switch (networkTypeIndex) {
        case 0:
            return Ndis802_11DS;
        case 1:
            return Ndis802_11OFDM24;
        case 2:
            return bandClass < 2 ? Ndis802_11Automode : Ndis802_11OFDM5;
        default:
            return Ndis802_11Automode;
    }
}

}  // namespace

int CCeConfigPage::ReadAdapterSettings() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    if (!QueryUlong(OID_KS_ZONE, &slot.zoneCode)) {
        Say(IDS_CE_QUERY_ZONE_FAILED);
        return -1;
    }
    BYTE types[kNetworkTypeListBytes] = {};
    if (!Query(OID_802_11_NETWORK_TYPES_SUPPORTED, types, sizeof types)) {
        Say(IDS_CE_QUERY_TYPE_FAILED);
        return -1;
    }
    UpdateBandClass(slot, types);
    ULONG inUse = 0;
    if (!QueryUlong(OID_802_11_NETWORK_TYPE_IN_USE, &inUse)) {
        Say(IDS_CE_QUERY_MODE_FAILED);
        return -1;
    }
    if (m_hWnd != nullptr) {
        FillNetworkTypeList();
    }
    slot.networkTypeIndex = NetworkTypeIndex(slot.bandClass, inUse);
    BYTE availability[sizeof slot.channelAvailability] = {};
    if (!Query(OID_KS_CHANNEL_AVAILABILITY, availability, sizeof availability)) {
        Say(IDS_CE_QUERY_CHANNELS_FAILED);
        return -1;
    }
    std::memcpy(slot.channelAvailability, availability, sizeof availability);

    // From here a failed query leaves its part of the slot as it was, and the read goes on.
    NDIS_802_11_SSID ssid{};
    if (Query(OID_802_11_SSID, &ssid, sizeof ssid)) {
        ssid.SsidLength = std::min<ULONG>(ssid.SsidLength, sizeof ssid.Ssid);
        if (ssid.SsidLength == 0) {
            ssid.SsidLength = 3;
            std::memcpy(ssid.Ssid, "ANY", 3);
        }
        slot.desiredSsid = ssid;
    }
    ULONG value = 0;
    if (QueryUlong(OID_802_11_INFRASTRUCTURE_MODE, &value)) {
        slot.operationMode = value == 0 ? 0 : value == 1 ? 1 : 3;
    }
    NDIS_802_11_CONFIGURATION configuration{};
    if (Query(OID_802_11_CONFIGURATION, &configuration, sizeof configuration)) {
        const ULONG position = PositionFromFrequency(configuration.DSConfig);
        slot.channel = static_cast<BYTE>(position != 0 ? position : 1);
    }
    if (QueryUlong(OID_802_11_AUTHENTICATION_MODE, &value)) {
        if (value >= kFirstWpaAuthentication) {
            value = kAuthenticationOpen;
            if (!SetUlong(OID_802_11_AUTHENTICATION_MODE, value)) {
                Say(IDS_CE_RESET_AUTHENTICATION_FAILED);
            }
        }
        slot.authenticationMode = value;
    }
    if (QueryUlong(OID_802_11_WEP_STATUS, &value)) {
        if (value >= kFirstWpaEncryption) {
            value = kEncryptionDisabled;
            if (!SetUlong(OID_802_11_WEP_STATUS, value)) {
                Say(IDS_CE_RESET_ENCRYPTION_FAILED);
            }
        }
        slot.encryptionStatus = value;
    }
    if (QueryUlong(OID_802_11_POWER_MODE, &value)) {
        slot.powerSaveMode = static_cast<BYTE>(value & 0xFF);
    }
    QueryUlong(OID_802_11_FRAGMENTATION_THRESHOLD, &slot.fragThreshold);
    QueryUlong(OID_802_11_RTS_THRESHOLD, &slot.rtsThreshold);
    BYTE bssid[6] = {};
    return Query(OID_802_11_BSSID, bssid, sizeof bssid) ? 0 : 1;
}

void CCeConfigPage::ApplySettings() {
    ++appliesRun;
    CeAdapterSlot& slot = *CurrentCeSlot;
    if (slot.radioOff != 0) {
        // While the radio is off an apply only switches it on.
        SwitchRadioOn();
        return;
    }
    if (!SetUlong(OID_KS_ZONE, slot.zoneCode)) {
        return Say(IDS_CE_SET_ZONE_FAILED);
    }
    const BYTE mode = slot.operationMode;
    if ((mode == 0 || mode == 3) && IsAny(ssidText)) {
        return Say(IDS_CE_SSID_ANY_NOT_ALLOWED);
    }
    if (!SetUlong(OID_802_11_NETWORK_TYPE_IN_USE,
                  NetworkTypeToSend(slot.networkTypeIndex, slot.bandClass))) {
        return Say(IDS_CE_SET_MODE_FAILED);
    }
    const bool identified = slot.adapterId != 0;
    // The channel of an ad hoc network or an access point; "Default" sends none.
    const auto setChannel = [&](UINT failure) {
        if (slot.channel == 0) {
            return true;
        }
        if (!SetUlong(OID_KS_CHANNEL, slot.channel)) {
            Say(failure);
            return false;
        }
        WriteParm(u"Channel", slot.channel);
        return true;
    };
    if (mode == 0) {
        if (!SetUlong(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11IBSS)) {
            return Say(IDS_CE_SET_IBSS_FAILED);
        }
        if (identified && !setChannel(IDS_CE_SET_IBSS_CHANNEL_FAILED)) {
            return;
        }
    } else if (mode == 1) {
        if (!SetUlong(OID_802_11_INFRASTRUCTURE_MODE, Ndis802_11Infrastructure)) {
            return Say(IDS_CE_SET_INFRASTRUCTURE_FAILED);
        }
    } else if (mode == 3 && identified) {
        if (!SetUlong(OID_KS_OPERATION_MODE, KsOperationModeAccessPoint)) {
            return Say(IDS_CE_SET_AP_FAILED);
        }
        if (!setChannel(IDS_CE_SET_AP_CHANNEL_FAILED)) {
            return;
        }
    }
    WriteParm(u"OperationMode", mode);
    if (identified) {
        if (!SetUlong(OID_KS_RATE_INDEX, slot.dataRateIndex)) {
            return Say(IDS_CE_SET_RATE_FAILED);
        }
        WriteParm(u"ConnectionRate", slot.dataRateIndex);
    }
    if (!SetUlong(OID_802_11_POWER_MODE, slot.powerSaveMode)) {
        return Say(IDS_CE_SET_POWER_SAVE_FAILED);
    }
    if (!SetUlong(OID_802_11_RTS_THRESHOLD, slot.rtsThreshold)) {
        return Say(IDS_CE_SET_RTS_FAILED);
    }
    WriteParm(u"RTSThreshold", slot.rtsThreshold);
    if (!SetUlong(OID_802_11_FRAGMENTATION_THRESHOLD, slot.fragThreshold)) {
        return Say(IDS_CE_SET_FRAGMENT_FAILED);
    }
    WriteParm(u"FragThreshold", slot.fragThreshold);
    NDIS_802_11_SSID ssid = slot.desiredSsid;
    if (IsAny(ssidText)) {
        ssid.SsidLength = 0;  // any network
    }
    if (!Set(OID_802_11_SSID, &ssid, sizeof ssid)) {
        return Say(IDS_CE_SET_SSID_FAILED);
    }
    if (wepState == 1) {
        const HWND page = m_hWnd;
        RunWepConfig();
        if (!::IsWindow(page)) {
            return;  // the program was closed while the dialog was up, and this page with it
        }
        wepState = 2;
    } else if (!SendWepStateEncryption()) {
        return;
    }
    RefreshStatusPage();
}

// WepState 0 wants no WEP: disabled and open before sending; 2 sends the slot's keys; 1 waits
// for the dialog.
BOOL CCeConfigPage::SendWepStateEncryption() {
    if (wepState == 0) {
        CurrentCeSlot->encryptionStatus = kEncryptionDisabled;
        CurrentCeSlot->authenticationMode = kAuthenticationOpen;
    }
    return wepState == 1 ? TRUE : SendEncryptionSettings();
}

BOOL CCeConfigPage::SendEncryptionSettings() {
    const CeAdapterSlot& slot = *CurrentCeSlot;
    if (!SetUlong(OID_802_11_AUTHENTICATION_MODE, slot.authenticationMode)) {
        Say(IDS_CE_SET_AUTHENTICATION_FAILED);
        return FALSE;
    }
    if (!SetUlong(OID_802_11_WEP_STATUS, slot.encryptionStatus)) {
        Say(IDS_CE_SET_ENCRYPTION_FAILED);
        return FALSE;
    }
    // The default key goes whatever the encryption status; an empty one as a bare header.
    BYTE record[NDIS_802_11_WEP_HEADER_SIZE + kKeyCharacters];
    const ULONG length = BuildDefaultKey(slot, record);
    const BOOL sent = Set(OID_802_11_ADD_WEP, record, length);
    std::memset(record, 0, sizeof record);  // the key's bytes stay nowhere they need not
    if (!sent) {
        Say(IDS_CE_SET_KEY_FAILED);
        return FALSE;
    }
    return TRUE;
}

void CCeConfigPage::SwitchRadioOff() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    ShowRadioSwitch(TRUE);
    Set(OID_802_11_DISASSOCIATE, nullptr, 0);
    EnableRadioDependents(FALSE);
    slot.radioOff = 1;
    WriteParm(u"RadioControl", 1);
}

void CCeConfigPage::SwitchRadioOn() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    ShowRadioSwitch(FALSE);
    const ULONG length = std::min<ULONG>(slot.desiredSsid.SsidLength, sizeof slot.desiredSsid.Ssid);
    ssidText = afx::WidenBytes(slot.desiredSsid.Ssid, static_cast<int>(length));
    if (m_hWnd != nullptr) {
        ::SetDlgItemTextW(m_hWnd, IDC_CE_CONFIG_SSID, CStringW(ssidText));
    }
    // As stored: "ANY" goes as its three letters here.
    Set(OID_802_11_SSID, &slot.desiredSsid, sizeof slot.desiredSsid);
    EnableRadioDependents(TRUE);
    slot.radioOff = 0;
    WriteParm(u"RadioControl", 0);
    SendWepStateEncryption();
}

void CCeConfigPage::RunWepConfig() {
    CeWepConfigDlg dialog(this);
    if (dialog.DoModal() == IDOK) {
        SendEncryptionSettings();
    }
}

void CCeConfigPage::RefreshStatusPage() {
    PageTabCtrl* pageTabs = PageTabs();
    CWnd* status = pageTabs != nullptr ? pageTabs->PageAt(kStatusTab) : nullptr;
    if (status != nullptr && status->m_hWnd != nullptr) {
        status->SendMessage(WM_TIMER, kStatusTimer, 0);
    }
}

void CCeConfigPage::Say(UINT messageId) {
    AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
}

// Sending the Config page's settings to the adapter: Apply (in its fixed order of requests), the
// radio switch and the WEP config button. Every read of the slot is a snapshot under its lock;
// the lock is never held across a request, a registry access, a message box or the WEP dialog.
#include "adapter_params.h"
#include "apply_requests.h"
#include "config_page.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "profile_save.h"
#include "ravlan_ids.h"
#include "wep_key_dialog.h"
#include "win32/ndis_oids.h"

void CConfigPage::OnApply() {
    ApplyDesiredSettings();
}

void CConfigPage::ApplyDesiredSettings() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    const BYTE mode = RadioModeTable[radioIndex >= 0 && radioIndex <= 2 ? radioIndex : 1];
    const ApplySnapshot snapshot = TakeApplySnapshot(*slot, mode);
    if (ApplyRefusesSsid(snapshot)) {
        AfxMessageBox(IDS_SSID_ANY_REFUSED, MB_ICONWARNING);
        return;
    }
    if (!UpdateData(TRUE)) {
        return;
    }
    const bool accepted = SendApplyRequests(snapshot, networkTypesBuilt, [this] {
        if (wepDialogOnApply) {
            ShowWepDialogModally();
            wepDialogOnApply = false;
        } else {
            SendWepSettingsSilently();
        }
    });
    if (!accepted) {
        AfxMessageBox("Failed SSID", MB_OK);
        return;
    }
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
        PutSsidText(SsidAsText(ssid));
        NdisSetBuffer(handle, OID_802_11_SSID, &ssid, sizeof ssid);
        WriteAdapterParameter(info, "RadioControl", "0");
    }
    RunRadioStatusDisplay();
}

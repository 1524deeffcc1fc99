// The Config page's display of the radio and the rules that enable its controls: the radio
// status display, the button rule, the auto-connect state, the two check boxes and the timer
// that follows the radio state the poll thread finds.
#include <cstdlib>

#include "adapter_params.h"
#include "config_page.h"
#include "profile_store.h"
#include "ravlan_ids.h"
#include "win32/launch.h"

namespace {

// Parameter the radio switch writes: "1" off, "0" on.
constexpr const char* kRadioControl = "RadioControl";

}  // namespace

void CConfigPage::Enable(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id); control != nullptr) {
        control->EnableWindow(enable);
    }
}

// Works from one copy of the slot, so the source chosen for the radio state and the
// zero-configuration wish come from the same moment. Without a current slot the controls stay as
// they are.
void CConfigPage::RunRadioStatusDisplay() {
    AdapterSlot* slot = CurrentSlot.load();
    if (slot == nullptr) {
        return;
    }
    const AdapterSlotState state = slot->Copy();
    BOOL radioOff = FALSE;
    // A non-zero radioSwitch makes the slot's own radioOff decide. Otherwise the stored parameter
    // does: "1" gives 1 and "0" gives 0, and if it cannot be read radioOff stays FALSE, so the
    // radio is shown as on.
    if (state.radioSwitch != 0) {
        radioOff = state.radioOff;
    } else if (std::string text; ReadAdapterParameter(state.openedInfo, kRadioControl, &text)) {
        radioOff = std::atoi(text.c_str());
    }
    const int autoConnectOn = ReadAutoConnect();
    CString text;
    if (radioOff == 1) {
        text.LoadString(IDS_RADIO_OFF);
        SetDlgItemText(IDC_CONFIG_RADIO_SWITCH, text);
        SetRadioSwitchOff(true);
        if (neighbours != nullptr) {
            neighbours->EnableRadioTabs(false);
        }
        Enable(IDOK, FALSE);
        Enable(IDC_CONFIG_AUTO_CONNECT, FALSE);
        Enable(IDC_CONFIG_ZERO_CONFIG, FALSE);
    } else {
        text.LoadString(IDS_RADIO_ON);
        SetDlgItemText(IDC_CONFIG_RADIO_SWITCH, text);
        SetRadioSwitchOff(false);
        if (neighbours != nullptr) {
            neighbours->EnableRadioTabs(true);
        }
        Enable(IDC_CONFIG_AUTO_CONNECT, TRUE);
        Enable(IDC_CONFIG_ZERO_CONFIG, wzcAvailable.load());
    }
    // Runs last because it has the final say on Apply: the branch for a radio that is on leaves
    // IDOK untouched and relies on this call to enable it.
    RunButtonRule(state.zeroConfigWanted, radioOff, autoConnectOn);
}

void CConfigPage::RunButtonRule(ULONG zeroConfigWanted, BOOL radioOff, int autoConnectOn) {
    const bool zeroConfigInForce = wzcAvailable.load() && zeroConfigWanted != 0;
    if (neighbours != nullptr) {
        neighbours->EnableProfileCommand(!zeroConfigInForce);
    }
    // Either condition alone grays all three buttons, whatever the radio does. With the service
    // available, a wish of 1 and auto-connect 0, the function ends here.
    if (zeroConfigInForce || autoConnectOn != 0) {
        Enable(IDC_CONFIG_RADIO_SWITCH, FALSE);
        Enable(IDC_CONFIG_WEP, FALSE);
        Enable(IDOK, FALSE);
        return;
    }
    // Starts non-zero so that without a slot the radio switch stays disabled; only an indicator of
    // 0 enables it.
    BYTE indicator = 2;
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        // The lock covers just the read and is released before Enable, since EnableWindow sends
        // messages whose handlers may need the slot.
        SlotLock lock(*slot);
        indicator = slot->state.radioSwitch;
    }
    Enable(IDC_CONFIG_RADIO_SWITCH, indicator == 0);
    Enable(IDC_CONFIG_WEP, TRUE);
    Enable(IDOK, radioOff == 0);
}

// Takes the stored flag, not the check box, as the truth, and returns it so the caller can see
// whether a write took hold. The check box itself changes only when the caller runs
// UpdateData(FALSE).
int CConfigPage::RunAutoConnectState() {
    // Kept aside until the controls are set: disabling the focused edit makes it lose the focus,
    // and its handler must not read the check box's old state back into the flag.
    const int flag = ReadAutoConnect() == 1 ? 1 : 0;
    const BOOL editable = flag == 0;
    const int editables[] = {IDC_CONFIG_SSID,           IDC_CONFIG_AD_HOC,
                             IDC_CONFIG_INFRASTRUCTURE, IDC_CONFIG_ACCESS_POINT,
                             IDC_CONFIG_DATA_RATE,      IDC_CONFIG_FRAG_THRESHOLD,
                             IDC_CONFIG_RTS_THRESHOLD,  IDC_CONFIG_NETWORK_TYPE};
    for (int id : editables) {
        Enable(id, editable);
    }
    // Power save and channel exclude each other: with auto-connect off, infrastructure enables the
    // power-save list and grays the channel, and the other modes do the reverse.
    const bool infrastructure = RadioModeTable[radioIndex] == 1;
    Enable(IDC_CONFIG_POWER_SAVE, editable && infrastructure);
    Enable(IDC_CONFIG_CHANNEL, editable && !infrastructure);
    ULONG zeroConfigWanted = 0;
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SlotLock lock(*slot);
        zeroConfigWanted = slot->state.zeroConfigWanted;
    }
    autoConnect = flag;
    RunButtonRule(zeroConfigWanted, radioSwitchOff, flag);
    return flag;
}

void CConfigPage::OnAutoConnect() {
    UpdateData(TRUE);
    if (autoConnect == 0) {
        WriteAutoConnect(0);
        RunAutoConnectState();
    } else {
        AdapterSlot* slot = CurrentSlot.load();
        const AdapterSlotState state = slot != nullptr ? slot->Copy() : AdapterSlotState{};
        // A negative number means this adapter has no default profile to connect with, so the
        // switch-on is refused before anything is stored.
        if (FindDefaultProfile(state.openedInfo.name) < 0) {
            autoConnect = 0;
            RunAutoConnectState();
            AfxMessageBox(IDS_DEFAULT_PROFILE_FIRST, MB_ICONWARNING);
            UpdateData(FALSE);
            return;
        }
        WriteAutoConnect(1);
        // The flag is read back here, so the reload request and the program start follow only if
        // the stored value really is 1.
        if (RunAutoConnectState() == 1) {
            ReloadDefaultProfileFlag.store(1);
            CString program;
            program.LoadString(IDS_SKYLET_PROGRAM);
            WinExec(program, SW_SHOWDEFAULT);
        }
    }
    UpdateData(FALSE);
}

void CConfigPage::OnZeroConfig() {
    const ULONG wanted = IsDlgButtonChecked(IDC_CONFIG_ZERO_CONFIG) == BST_CHECKED ? 1 : 0;
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SlotLock lock(*slot);
        slot->state.zeroConfigWanted = wanted;
    }
    // Applied at once, so clearing the wish can release the buttons without waiting for the timer,
    // provided auto-connect is off.
    RunButtonRule(wanted, radioSwitchOff, autoConnect);
}

void CConfigPage::OnTimer(UINT_PTR id) {
    if (id != RadioTimer) {
        CPageDialog::OnTimer(id);
        return;
    }
    // Most ticks should cost nothing: the controls are touched only after a change of radio state
    // has been flagged.
    if (RadioStateChanged.load() == 0) {
        return;
    }
    if (AdapterSlot* slot = CurrentSlot.load(); slot != nullptr) {
        SetRadioSwitchOff(slot->Copy().radioOff != 0);
    }
    RunRadioStatusDisplay();
    RadioStateChanged.store(0);
}

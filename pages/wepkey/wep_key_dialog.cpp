/*
 * Lets the user edit the WEP settings of the current slot and sends them to its adapter. Handlers
 * write a control's new state into the slot's desired settings under its lock, while FillFromSlot
 * and RunEnablingRule bring the slot's values back to the controls. Setting a key's text from code
 * raises EN_CHANGE as typing does, so OnKeyTextChange then updates the slot as well. Sending reads
 * the slot, not the controls, and goes through SendWepSettings.
 */
#include "wep_key_dialog.h"

#include <cstdio>
#include <cstring>

#include "adapter_slot.h"
#include "button_face.h"
#include "ndis_requests.h"
#include "ravlan_ids.h"
#include "wep_key_request.h"
#include "win32/ndis_oids.h"

namespace {

// The NDIS status runs opposite to the list: 0 is WEP enabled and 1 is disabled, so list entry 0,
// "None", stores 1 and entry 1, "WEP", stores 0.
constexpr ULONG kWepDisabled = 1;
constexpr ULONG kAuthOpen = 0;

// May be null, and the current slot may change between two calls. Callers therefore keep the
// result in a local, so that the test and the use concern the same slot.
AdapterSlot* Slot() {
    return CurrentSlot.load();
}

}  // namespace

IMPLEMENT_DYNAMIC(CWepKeyDialog, CDialog)

BEGIN_MESSAGE_MAP(CWepKeyDialog, CDialog)
ON_CBN_SELCHANGE(IDC_WEP_ENCRYPTION, OnEncryptionChange)
ON_CBN_SELCHANGE(IDC_WEP_AUTHENTICATION, OnAuthenticationChange)
ON_CBN_SELCHANGE(IDC_WEP_KEY_INDEX, OnKeyIndexChange)
ON_CONTROL_RANGE(BN_CLICKED, IDC_WEP_KEY_SET_FIRST, IDC_WEP_KEY_SET_FIRST + 3, OnKeySetClick)
ON_CONTROL_RANGE(EN_CHANGE, IDC_WEP_KEY_TEXT_FIRST, IDC_WEP_KEY_TEXT_FIRST + 3, OnKeyTextChange)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_WEP_KEY_TEXT_FIRST, IDC_WEP_KEY_TEXT_FIRST + 3,
                 OnKeyTextKillFocus)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CWepKeyDialog::CWepKeyDialog(CWnd* owner) : CDialog(IDD, owner) {}

BOOL CWepKeyDialog::CreateHidden() {
    // Set before Create, which runs OnInitDialog before it returns. The flag makes Say use a
    // message box without an owner.
    hidden = true;
    return Create(IDD, nullptr);
}

// Moves the three list positions between members and controls. The members serve only that
// transfer: what is sent comes from the slot.
void CWepKeyDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_CBIndex(exchange, IDC_WEP_ENCRYPTION, encryption);
    DDX_CBIndex(exchange, IDC_WEP_AUTHENTICATION, authentication);
    DDX_CBIndex(exchange, IDC_WEP_KEY_INDEX, keyIndex);
}

BOOL CWepKeyDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const int lists[] = {IDC_WEP_ENCRYPTION,         IDC_WEP_AUTHENTICATION,
                         IDC_WEP_KEY_INDEX,          IDC_WEP_KEY_SIZE_FIRST,
                         IDC_WEP_KEY_SIZE_FIRST + 1, IDC_WEP_KEY_SIZE_FIRST + 2,
                         IDC_WEP_KEY_SIZE_FIRST + 3};
    // Gives each list a selection even when there is no current slot and FillFromSlot returns
    // without touching the controls.
    for (int id : lists) {
        SendDlgItemMessage(id, CB_SETCURSEL, 0, 0);
    }
    CString help;
    help.LoadString(IDS_WEP_KEY_HELP);
    SetDlgItemText(IDC_WEP_HELP, help);
    CenterWindow();
    FillFromSlot();
    return TRUE;
}

void CWepKeyDialog::FillFromSlot() {
    AdapterSlot* slot = Slot();
    if (slot == nullptr) {
        return;
    }
    // The loop reads a copy because its own SetDlgItemText calls change the slot: an unset key
    // gets an empty text, and OnKeyTextChange then stores that text and size choice 0.
    const DesiredSettings desired = slot->Copy().desired;
    for (int key = 0; key < 4; ++key) {
        CheckDlgButton(IDC_WEP_KEY_SET_FIRST + key, desired.keySet[key] == 1 ? BST_CHECKED : 0);
        SendDlgItemMessage(IDC_WEP_KEY_SIZE_FIRST + key, CB_SETCURSEL, desired.keySizeChoice[key]);
        const std::string text(desired.keySet[key] == 1 ? KeyTextOf(desired.keyText[key]) : "");
        SetDlgItemText(IDC_WEP_KEY_TEXT_FIRST + key, text.c_str());
    }
    // Two entries have to cover each possible value, so a status other than 0 is shown as "None"
    // and an authentication mode other than 1 as "Open".
    encryption = desired.wepStatus == 0 ? 1 : 0;
    authentication = desired.authMode == 1 ? 1 : 0;
    keyIndex = desired.defaultKeyIndex;
    RunEnablingRule();
    // Needed last to carry the three members into their lists.
    UpdateData(FALSE);
}

void CWepKeyDialog::RunEnablingRule() {
    AdapterSlot* slot = Slot();
    if (slot == nullptr) {
        return;
    }
    const DesiredSettings desired = slot->Copy().desired;
    // Decided from the slot, not the lists, so a caller must store a new choice before it calls
    // this.
    const bool enabled = KeysInUse(desired.wepStatus, desired.authMode);
    GetDlgItem(IDC_WEP_KEY_INDEX)->EnableWindow(enabled);
    for (int key = 0; key < 4; ++key) {
        GetDlgItem(IDC_WEP_KEY_SET_FIRST + key)->EnableWindow(enabled);
        if (!enabled) {
            CheckDlgButton(IDC_WEP_KEY_SET_FIRST + key, 0);
        }
        // A text can be typed only if keys are in use and this key is set, so a key box that is
        // off keeps its edit disabled.
        GetDlgItem(IDC_WEP_KEY_TEXT_FIRST + key)->EnableWindow(enabled && desired.keySet[key] == 1);
        if (!enabled) {
            // Emptying the edit also empties the slot's text for this key, through
            // OnKeyTextChange.
            SetDlgItemText(IDC_WEP_KEY_TEXT_FIRST + key, "");
        }
    }
}

void CWepKeyDialog::ClearDisabledKeys() {
    AdapterSlot* slot = Slot();
    if (slot == nullptr) {
        return;
    }
    // Covers both the test and the clearing. The call below needs its leading colons, since the
    // plain name would find this member function again.
    SlotLock lock(*slot);
    ::ClearDisabledKeys(slot->state.desired);
}

// The pointer to member lets one routine serve both lists. First the choice is stored, then unused
// keys are dropped, then the controls are enabled, as each step reads what the one before it left
// in the slot.
void CWepKeyDialog::StoreChoice(int listId, ULONG DesiredSettings::*field, ULONG first,
                                ULONG second) {
    const LRESULT position = SendDlgItemMessage(listId, CB_GETCURSEL);
    if (AdapterSlot* slot = Slot(); slot != nullptr) {
        SlotLock lock(*slot);
        // Without a selection the position is -1, which counts as the first entry.
        slot->state.desired.*field = position == 1 ? second : first;
    }
    ClearDisabledKeys();
    RunEnablingRule();
}

void CWepKeyDialog::OnEncryptionChange() {
    StoreChoice(IDC_WEP_ENCRYPTION, &DesiredSettings::wepStatus, kWepDisabled, 0);  // "None", "WEP"
}

void CWepKeyDialog::OnAuthenticationChange() {
    StoreChoice(IDC_WEP_AUTHENTICATION, &DesiredSettings::authMode, kAuthOpen,
                1);  // "Open", "Shared"
}

void CWepKeyDialog::OnKeyIndexChange() {
    const LRESULT position = SendDlgItemMessage(IDC_WEP_KEY_INDEX, CB_GETCURSEL);
    // CB_GETCURSEL gives -1 for no selection, which the cast to BYTE would turn into 255.
    if (position < 0 || position > 3) {
        return;
    }
    if (AdapterSlot* slot = Slot(); slot != nullptr) {
        SlotLock lock(*slot);
        slot->state.desired.defaultKeyIndex = static_cast<BYTE>(position);
    }
}

void CWepKeyDialog::OnKeySetClick(UINT id) {
    const int key = static_cast<int>(id) - IDC_WEP_KEY_SET_FIRST;
    const bool set = IsDlgButtonChecked(id) == BST_CHECKED;
    CWnd* edit = GetDlgItem(IDC_WEP_KEY_TEXT_FIRST + key);
    // Done for setting and unsetting alike, so a key that is set again starts empty;
    // OnKeyTextChange clears the stored text and size choice too.
    edit->SetWindowText("");
    edit->EnableWindow(set);
    if (set) {
        edit->SetFocus();
    }
    if (AdapterSlot* slot = Slot(); slot != nullptr) {
        SlotLock lock(*slot);
        slot->state.desired.keySet[key] = set ? 1 : 0;
    }
}

void CWepKeyDialog::OnKeyTextChange(UINT id) {
    const int key = static_cast<int>(id) - IDC_WEP_KEY_TEXT_FIRST;
    CString text;
    GetDlgItemText(id, text);
    // The size list follows the typed length: 13 characters select entry 3, and a length that fits
    // no key selects entry 0.
    const BYTE choice = KeySizeChoiceOfLength(static_cast<size_t>(text.GetLength()));
    SendDlgItemMessage(IDC_WEP_KEY_SIZE_FIRST + key, CB_SETCURSEL, choice);
    AdapterSlot* slot = Slot();
    if (slot == nullptr) {
        return;
    }
    SlotLock lock(*slot);
    DesiredSettings& desired = slot->state.desired;
    desired.keySizeChoice[key] = choice;
    // The edit sets no limit; the slot's buffer keeps 127 bytes and its NUL, never more. A text
    // that long has no valid key length anyway.
    std::memset(desired.keyText[key], 0, KeyTextBytes);
    std::strncpy(desired.keyText[key], text, KeyTextBytes - 1);
}

void CWepKeyDialog::OnKeyTextKillFocus(UINT id) {
    const int key = static_cast<int>(id) - IDC_WEP_KEY_TEXT_FIRST;
    CString text;
    GetDlgItemText(id, text);
    // Only the length is judged here. Ten characters with a "g" among them pass and are refused
    // when the request is built; six characters unset the key at once.
    if (KeyLengthOfText(static_cast<size_t>(text.GetLength())) != 0) {
        return;
    }
    CheckDlgButton(IDC_WEP_KEY_SET_FIRST + key, 0);
    GetDlgItem(id)->EnableWindow(FALSE);
    SetDlgItemText(id, "");
    if (AdapterSlot* slot = Slot(); slot != nullptr) {
        SlotLock lock(*slot);
        slot->state.desired.keySet[key] = 0;
    }
}

BOOL CWepKeyDialog::ApplyWepSettings() {
    AdapterSlot* slot = Slot();
    if (slot == nullptr) {
        return TRUE;
    }
    LONG handle = -1;
    DesiredSettings desired;
    {
        // Handle and settings are taken under one lock so that they belong together. It is
        // released before the requests and any message box, which can wait for the user.
        SlotLock lock(*slot);
        handle = slot->state.handle;
        desired = slot->state.desired;
    }
    if (!UpdateData(TRUE)) {
        return TRUE;
    }
    const bool sent = SendWepSettings(handle, desired, [this](const char* text) { Say(text); });
    std::memset(desired.keyText, 0, sizeof desired.keyText);
    return sent ? TRUE : FALSE;
}

void CWepKeyDialog::Say(const char* text) {
    if (hidden) {
        // Apply's hidden dialog is nobody's window to own a message.
        CWinApp* app = AfxGetApp();
        ::MessageBoxA(nullptr, text,
                      app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "",
                      MB_OK);
        return;
    }
    MessageBox(text, nullptr, MB_OK);
}

void CWepKeyDialog::OnOK() {
    // On FALSE the dialog stays open so that the key can be corrected.
    if (ApplyWepSettings()) {
        EndDialog(IDOK);
    }
}

BOOL CWepKeyDialog::PreTranslateMessage(MSG* message) {
    // Keys are printable ASCII without the space: nothing else is let through to an edit.
    if (message->message == WM_CHAR && message->wParam != VK_BACK &&
        (message->wParam < 0x21 || message->wParam > 0x7E)) {
        // TRUE ends the message's handling, so the edit never gets it. Tab, Enter and Escape still
        // work, because the dialog acts on their WM_KEYDOWN.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(message);
}

void CWepKeyDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
    if (id == IDOK || id == IDCANCEL) {
        DrawButtonFace(*draw, IDB_BUTTON_FACE);
        return;
    }
    CDialog::OnDrawItem(id, draw);
}

/*
 * Collects the settings of a network typed in by hand and, on OK, writes them into the slot that
 * CurrentCeSlot points to, which must be set by then. The encryption choice decides which names
 * the authentication list offers, so a change of the first refills the second. OnOK works in a
 * fixed order: an empty SSID stops it before the slot is touched, then StoreKey takes the key if
 * one is needed, and only after that are the modes and the SSID stored and the dialog closed.
 */
#include "ce_add_network_dlg.h"

#include <cstring>

#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "ravlance_ids.h"
#include "security_names.h"

namespace {

constexpr int kSsidLimit = 32;
constexpr int kKeyLimit = 58;
constexpr int kKeyTextRoom = 128;  // characters of a slot's key text, its NUL included
constexpr ULONG kAscii = 0;
constexpr ULONG kHexadecimal = 1;
// Positions in the encryption list, which OnOK stores unchanged as the slot's encryptionStatus;
// the order of CeEncryptionNames has to agree with them.
constexpr int kEncryptionWep = 0;
constexpr int kEncryptionNone = 1;
constexpr int kSharedKey = 1;

bool IsHexDigit(WCHAR c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A printable character other than the space.
bool IsKeyCharacter(WCHAR c) {
    return c >= 0x21 && c <= 0x7E;
}

}  // namespace

BEGIN_MESSAGE_MAP(CeAddNetworkDlg, CDialog)
ON_CBN_SELCHANGE(IDC_ADD_NEW_ENCRYPTION, OnEncryptionChange)
END_MESSAGE_MAP()

CeAddNetworkDlg::CeAddNetworkDlg(CWnd* parent) : CDialog(IDD_ADD_NEW_NETWORK, parent) {}

BOOL CeAddNetworkDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The members must be attached to their controls before the calls below can fill them.
    authenticationList.SubclassDlgItem(IDC_ADD_NEW_AUTHENTICATION, this);
    encryptionList.SubclassDlgItem(IDC_ADD_NEW_ENCRYPTION, this);
    keyIndexSpin.SubclassDlgItem(IDC_ADD_NEW_KEY_INDEX_SPIN, this);
    static_cast<CEdit*>(GetDlgItem(IDC_ADD_NEW_SSID))->LimitText(kSsidLimit);
    static_cast<CEdit*>(GetDlgItem(IDC_ADD_NEW_KEY))->LimitText(kKeyLimit);
    for (const char* name : CeEncryptionNames) {
        encryptionList.AddString(name);
    }
    encryptionList.SetCurSel(kEncryptionNone);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the authentication list has to be
    // filled here directly.
    FillAuthenticationList(kEncryptionNone, 0);
    keyIndexSpin.SetRange(1, 4);
    keyIndexSpin.SetPos(1);
    return TRUE;
}

// Emptying the list also drops its selection, so the caller reads the old choice first and passes
// it in. A choice beyond the new list's end leaves nothing selected, which OnOK treats as position
// 0.
void CeAddNetworkDlg::FillAuthenticationList(int encryption, int choice) {
    authenticationList.ResetContent();
    for (const char* name : CeAuthenticationNames(encryption)) {
        authenticationList.AddString(name);
    }
    authenticationList.SetCurSel(choice);
}

void CeAddNetworkDlg::OnEncryptionChange() {
    FillAuthenticationList(encryptionList.GetCurSel(), authenticationList.GetCurSel());
}

void CeAddNetworkDlg::Say(UINT textId, UINT captionId) {
    CString text;
    CString caption;
    text.LoadString(textId);
    caption.LoadString(captionId);
    MessageBox(text, caption, MB_OK);
}

BOOL CeAddNetworkDlg::StoreKey(int index, const CStringW& key) {
    CeAdapterSlot& slot = *CurrentCeSlot;
    const int length = key.GetLength();
    // The length alone decides the format: 13 characters mean an ASCII key, 26 a hexadecimal one.
    switch (length) {
        case 5:
        case 13:
        case 29:
            slot.keySizes[index] = static_cast<BYTE>(length);
            slot.keyFormat[index] = kAscii;
            break;
        case 10:
        case 26:
        case 58:
            slot.keySizes[index] = static_cast<BYTE>(length);
            slot.keyFormat[index] = kHexadecimal;
            break;
        default:
            break;  // the key keeps its size and format, which the text then does not fit
    }
    // A size read back from a stored profile may be anything up to 255; the text room is 127.
    if (length != slot.keySizes[index] || length >= kKeyTextRoom) {
        return FALSE;
    }
    const bool hexadecimal = slot.keyFormat[index] == kHexadecimal;
    for (int i = 0; i < length; ++i) {
        if (!(hexadecimal ? IsHexDigit(key[i]) : IsKeyCharacter(key[i]))) {
            return FALSE;
        }
    }
    // Clearing the whole room first supplies the terminating NUL and removes the tail of a longer
    // earlier key: after a 26-character key, a 5-character one leaves only zeros behind it.
    std::memset(slot.keyTexts[index], 0, sizeof slot.keyTexts[index]);
    std::memcpy(slot.keyTexts[index], static_cast<const WCHAR*>(key),
                static_cast<size_t>(length) * sizeof(WCHAR));
    return TRUE;
}

void CeAddNetworkDlg::OnOK() {
    CString ssidText;
    GetDlgItemText(IDC_ADD_NEW_SSID, ssidText);
    const CStringW ssid(ssidText);
    if (ssid.IsEmpty()) {
        Say(IDS_ADD_NEW_SSID_EMPTY, IDS_ADD_NEW_SSID_CAPTION);
        return;
    }
    CeAdapterSlot& slot = *CurrentCeSlot;
    // A drop list always has a choice once filled; position 0 stands in should it have none.
    const int authentication =
        authenticationList.GetCurSel() < 0 ? 0 : authenticationList.GetCurSel();
    const int encryption = encryptionList.GetCurSel() < 0 ? 0 : encryptionList.GetCurSel();
    // Shared-key authentication needs a key even without encryption, and WEP needs one even with
    // open authentication. With neither, the slot's keys and default index stay as they are.
    if (authentication == kSharedKey || encryption == kEncryptionWep) {
        // The spin control counts keys from 1 to 4, the slot from 0 to 3.
        const int index = keyIndexSpin.GetPos32() - 1;
        slot.defaultKeyIndex = static_cast<BYTE>(index);
        CString keyText;
        GetDlgItemText(IDC_ADD_NEW_KEY, keyText);
        if (!StoreKey(index, CStringW(keyText))) {
            Say(IDS_ADD_NEW_KEY_INVALID, IDS_ADD_NEW_KEY_CAPTION);
            return;
        }
    }
    slot.authenticationMode = static_cast<ULONG>(authentication);
    slot.encryptionStatus = static_cast<ULONG>(encryption);
    std::memset(&slot.desiredSsid, 0, sizeof slot.desiredSsid);
    const int length = ssid.GetLength() < kSsidLimit ? ssid.GetLength() : kSsidLimit;
    for (int i = 0; i < length; ++i) {
        // Each SSID character is cut to its low byte, so U+0141 is stored as 0x41.
        slot.desiredSsid.Ssid[i] = static_cast<UCHAR>(ssid[i] & 0xFF);
    }
    slot.desiredSsid.SsidLength = static_cast<ULONG>(length);
    slot.operationMode = IsDlgButtonChecked(IDC_ADD_NEW_POINT_TO_POINT) ? 0 : 1;
    EndDialog(IDOK);
}

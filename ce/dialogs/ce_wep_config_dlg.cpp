/*
 * Shows the current slot's encryption, authentication and four WEP keys, and on OK writes back the
 * two modes, the default key index and the checked key alone. Each key has a radio button, a text
 * edit and a type list, tied together by control number. The tables behind CeKeyTypeOfPosition and
 * CeKeyTypePositionOfLength translate between a type list position and a key's format and size,
 * and typing in an edit picks the type by length. ChooseKey and RunEnablingRule share the enabled
 * state of the controls, so the rule has to run last.
 */
#include "ce_wep_config_dlg.h"

#include <algorithm>
#include <cstring>

#include "afx/wide_string.h"
#include "ce_adapter_slot.h"
#include "ravlance_ids.h"
#include "security_names.h"

namespace {

constexpr int kKeyCount = 4;
constexpr int kFirstKeyLimit = 58;
// Keys 2 to 4 take no 256-bit hexadecimal key: their edits stop at 29 characters.
constexpr int kOtherKeyLimit = 29;
constexpr int kEncryptionNone = 1;
constexpr int kAuthenticationOpen = 0;
constexpr ULONG kFormatAscii = 0;
constexpr ULONG kFormatHex = 1;
constexpr ULONG kFormatNone = 2;
constexpr int kKeyTextCharacters = 127;

int RadioId(int key) {
    return IDC_CE_WEP_KEY_RADIO_FIRST + key;
}
int TextId(int key) {
    // Text edits and type lists each advance by two numbers per key, so the third key (2) has its
    // edit at the first text number plus 4.
    return IDC_CE_WEP_KEY_TEXT_FIRST + 2 * key;
}
int TypeId(int key) {
    return IDC_CE_WEP_KEY_TYPE_FIRST + 2 * key;
}

bool IsHexCharacter(WCHAR c) {
    return (c >= '0' && c <= '?') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The type list position a stored key shows: by its format and size.
int TypePositionOfKey(ULONG format, BYTE size) {
    const int position = CeKeyTypePositionOfLength(size);
    if (position == 0) {
        return 0;
    }
    // Hexadecimal sizes sit at the even positions (10, 26 and 58 at 2, 4 and 6), ASCII sizes at
    // the odd ones. A stored key whose format and size disagree shows as no type: size 13 gives
    // position 3, which is odd, so with the hexadecimal format the result is 0.
    const bool hexSize = position % 2 == 0;
    return (format == kFormatHex) == hexSize ? position : 0;
}

}  // namespace

// Position 0 is "no key". Any position outside the table, including the -1 of a list without a
// selection, gives the same answer.
CeKeyType CeKeyTypeOfPosition(int position) {
    static constexpr CeKeyType kTypes[] = {
        {kFormatNone, 0}, {kFormatAscii, 5},  {kFormatHex, 10}, {kFormatAscii, 13},
        {kFormatHex, 26}, {kFormatAscii, 29}, {kFormatHex, 58}};
    return position >= 0 && position <= 6 ? kTypes[position] : kTypes[0];
}

int CeKeyTypePositionOfLength(int length) {
    // The order must follow the type table above, shifted by one for its "no key" entry: length 26
    // is found at index 3 and returned as position 4, which is hexadecimal with size 26. A length
    // not listed returns 0.
    static constexpr int kLengths[] = {5, 10, 13, 26, 29, 58};
    for (int i = 0; i < 6; ++i) {
        if (kLengths[i] == length) {
            return i + 1;
        }
    }
    return 0;
}

bool CeKeyTextValid(const WCHAR* text, CeKeyType type) {
    // Without a key type there is nothing to compare, so any text passes, an empty one included.
    if (type.format == kFormatNone) {
        return true;
    }
    const size_t length = std::char_traits<char16_t>::length(text);
    if (length != type.size) {
        return false;
    }
    return std::all_of(text, text + length, [&](WCHAR c) {
        return type.format == kFormatHex ? IsHexCharacter(c) : c >= 0x21 && c <= 0x7E;
    });
}

BEGIN_MESSAGE_MAP(CeWepConfigDlg, CDialog)
ON_CBN_SELCHANGE(IDC_CE_WEP_ENCRYPTION, OnEncryptionChange)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CE_WEP_KEY_RADIO_FIRST, IDC_CE_WEP_KEY_RADIO_FIRST + 3, OnKeyRadio)
ON_CONTROL_RANGE(EN_CHANGE, IDC_CE_WEP_KEY_TEXT_FIRST, IDC_CE_WEP_KEY_TEXT_FIRST + 6,
                 OnKeyTextChange)
END_MESSAGE_MAP()

CeWepConfigDlg::CeWepConfigDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CeWepConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CeAdapterSlot& slot = *CurrentCeSlot;
    for (const char* name : CeEncryptionNames) {
        SendDlgItemMessage(IDC_CE_WEP_ENCRYPTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessage(IDC_CE_WEP_ENCRYPTION, CB_SETCURSEL, slot.encryptionStatus);
    // Both lists need their selections before RunEnablingRule below, which reads them back from
    // the controls.
    FillAuthenticationList(static_cast<int>(slot.encryptionStatus),
                           static_cast<int>(slot.authenticationMode));
    CString help;
    help.LoadString(IDS_CE_WEP_HELP);
    SetDlgItemText(IDC_CE_WEP_HELP, help);
    for (int key = 0; key < kKeyCount; ++key) {
        // The limit holds for typing only; a longer stored key set from code further down still
        // appears in full.
        SendDlgItemMessage(TextId(key), EM_LIMITTEXT, key == 0 ? kFirstKeyLimit : kOtherKeyLimit);
    }
    // The mask keeps the index within the four keys whatever the slot holds: 5 becomes 1.
    ChooseKey(slot.defaultKeyIndex & 3);
    RunEnablingRule();
    for (int key = 0; key < kKeyCount; ++key) {
        const ULONG format = slot.keyFormat[key];
        if (format != kFormatAscii && format != kFormatHex) {
            continue;
        }
        // The text first: its change notification picks a type by length, which the stored
        // format and size then overrule.
        ::SetDlgItemTextW(m_hWnd, TextId(key), slot.keyTexts[key]);
        SendDlgItemMessage(TypeId(key), CB_SETCURSEL,
                           TypePositionOfKey(format, slot.keySizes[key]));
    }
    CenterWindow();
    return TRUE;
}

void CeWepConfigDlg::FillAuthenticationList(int encryption, int authentication) {
    SendDlgItemMessage(IDC_CE_WEP_AUTHENTICATION, CB_RESETCONTENT);
    for (const char* name : CeAuthenticationNames(encryption)) {
        SendDlgItemMessage(IDC_CE_WEP_AUTHENTICATION, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessage(IDC_CE_WEP_AUTHENTICATION, CB_SETCURSEL, authentication);
}

// Leaves just the chosen key's edit enabled. It takes no account of the encryption, so a caller
// follows it with RunEnablingRule where no key may be in use.
void CeWepConfigDlg::ChooseKey(int key) {
    CheckRadioButton(RadioId(0), RadioId(kKeyCount - 1), RadioId(key));
    for (int other = 0; other < kKeyCount; ++other) {
        if (CWnd* edit = GetDlgItem(TextId(other))) {
            edit->EnableWindow(other == key);
        }
    }
}

// With no encryption and open authentication no key is used, and all radios and edits are
// disabled. Otherwise only the radios are enabled again; the edit of the checked key is left to
// ChooseKey.
void CeWepConfigDlg::RunEnablingRule() {
    const bool noKey = Selection(IDC_CE_WEP_ENCRYPTION) == kEncryptionNone &&
                       Selection(IDC_CE_WEP_AUTHENTICATION) == kAuthenticationOpen;
    for (int key = 0; key < kKeyCount; ++key) {
        GetDlgItem(RadioId(key))->EnableWindow(!noKey);
        if (noKey) {
            GetDlgItem(TextId(key))->EnableWindow(FALSE);
        }
    }
}

int CeWepConfigDlg::CheckedKey() {
    const int checked = GetCheckedRadioButton(RadioId(0), RadioId(kKeyCount - 1));
    // No checked button is reported as 0, which lies outside the radio numbers and becomes -1.
    return checked >= RadioId(0) && checked <= RadioId(kKeyCount - 1) ? checked - RadioId(0) : -1;
}

int CeWepConfigDlg::Selection(int id) {
    return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
}

void CeWepConfigDlg::OnEncryptionChange() {
    // Both selections are read before the call, since refilling the list clears the authentication
    // choice.
    FillAuthenticationList(Selection(IDC_CE_WEP_ENCRYPTION), Selection(IDC_CE_WEP_AUTHENTICATION));
    const int key = CheckedKey();
    if (key >= 0) {
        // Brings back the checked key's edit, which RunEnablingRule may have disabled under the
        // previous encryption and does not enable itself.
        ChooseKey(key);
    }
    RunEnablingRule();
}

void CeWepConfigDlg::OnKeyRadio(UINT id) {
    ChooseKey(static_cast<int>(id) - RadioId(0));
}

void CeWepConfigDlg::OnKeyTextChange(UINT id) {
    const int offset = static_cast<int>(id) - IDC_CE_WEP_KEY_TEXT_FIRST;
    if (offset % 2 != 0) {
        return;  // a type list's number, not an edit's
    }
    // Room for 59 characters and the NUL, one more than the longest key: a text of 59 or more is
    // read as 59, matches no key length and selects position 0, instead of passing for a
    // 58-character key.
    WCHAR text[kFirstKeyLimit + 2] = {};
    const int length = static_cast<int>(::GetDlgItemTextW(m_hWnd, id, text, kFirstKeyLimit + 2));
    SendDlgItemMessage(TypeId(offset / 2), CB_SETCURSEL, CeKeyTypePositionOfLength(length));
}

void CeWepConfigDlg::OnOK() {
    CeAdapterSlot& slot = *CurrentCeSlot;
    const int encryption = Selection(IDC_CE_WEP_ENCRYPTION);
    const int authentication = Selection(IDC_CE_WEP_AUTHENTICATION);
    // A list without a choice (a stored value no name stands for) keeps the slot's value.
    if (encryption >= 0) {
        slot.encryptionStatus = static_cast<ULONG>(encryption);
    }
    if (authentication >= 0) {
        slot.authenticationMode = static_cast<ULONG>(authentication);
    }
    // With no radio checked, the slot's present default key is the one written.
    const int key = CheckedKey() >= 0 ? CheckedKey() : slot.defaultKeyIndex & 3;
    slot.defaultKeyIndex = static_cast<BYTE>(key);
    const CeKeyType type = CeKeyTypeOfPosition(Selection(TypeId(key)));
    slot.keyFormat[key] = type.format;
    slot.keySizes[key] = type.size;
    WCHAR text[kKeyTextCharacters + 1] = {};
    ::GetDlgItemTextW(m_hWnd, TextId(key), text, kKeyTextCharacters + 1);
    if (CeKeyTextValid(text, type)) {
        // Copies the full 128 characters, not just the text. The buffer started zeroed, so nothing
        // of a longer earlier key remains; the slot's key text must have at least this much room.
        std::memcpy(slot.keyTexts[key], text, sizeof text);
        std::memset(text, 0, sizeof text);
        EndDialog(IDOK);
        return;
    }
    std::memset(text, 0, sizeof text);
    // Without encryption a text that does not fit its type does not hold the dialog open; the slot
    // then keeps the key text it had. With any other choice the message appears and the dialog
    // stays.
    if (Selection(IDC_CE_WEP_ENCRYPTION) == kEncryptionNone) {
        EndDialog(IDOK);
        return;
    }
    CString message;
    CString caption;
    message.LoadString(IDS_CE_WEP_KEY_INVALID);
    caption.LoadString(IDS_CE_WEP_KEY_ERROR_CAPTION);
    MessageBox(message, caption, MB_OK | MB_ICONEXCLAMATION);
}

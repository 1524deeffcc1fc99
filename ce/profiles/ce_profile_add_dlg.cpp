/*
 * Moves one CeProfileEntry into the dialog's controls on opening and back out on OK, using list
 * positions directly as the stored values. The authentication list depends on the chosen
 * encryption, so FillAuthentication rebuilds it at opening and after each change of encryption.
 * Cancelling leaves the caller's entry untouched, because only OnOK writes to it.
 */
#include "ce_profile_add_dlg.h"

#include "afx/wide_string.h"
#include "ravlance_ids.h"
#include "security_names.h"

BEGIN_MESSAGE_MAP(CeProfileAddDlg, CDialog)
ON_CBN_SELCHANGE(IDC_PROFILE_ADD_ENCRYPTION, OnEncryptionChange)
END_MESSAGE_MAP()

CeProfileAddDlg::CeProfileAddDlg(CeProfileEntry* edited, CWnd* parent)
    : CDialog(IDD, parent), entry(edited) {}

BOOL CeProfileAddDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    networkType.SubclassDlgItem(IDC_PROFILE_ADD_NETWORK_TYPE, this);
    encryption.SubclassDlgItem(IDC_PROFILE_ADD_ENCRYPTION, this);
    authentication.SubclassDlgItem(IDC_PROFILE_ADD_AUTHENTICATION, this);
    // 32 is also the number of characters SetProfileSsid keeps, so nothing typed is cut off on OK.
    SendDlgItemMessage(IDC_PROFILE_ADD_SSID, EM_LIMITTEXT, 32);
    SetDlgItemText(IDC_PROFILE_ADD_SSID, CString(CStringW(entry->ssid)));
    CheckDlgButton(IDC_PROFILE_ADD_DEFAULT, entry->isDefault ? BST_CHECKED : BST_UNCHECKED);
    for (const char* name : CeEncryptionNames) {
        encryption.AddString(name);
    }
    // The selection has to be set before FillAuthentication, which reads it. Setting it from code
    // sends no CBN_SELCHANGE, so the handler does not fill the list here.
    encryption.SetCurSel(static_cast<int>(entry->encryptionStatus));
    FillAuthentication(static_cast<int>(entry->authenticationMode));
    networkType.AddString("Ad Hoc");
    networkType.AddString("Infrastructure");
    // Positions beyond the list (an access point's 2 or 3) select nothing.
    networkType.SetCurSel(entry->operationMode);
    return TRUE;
}

void CeProfileAddDlg::FillAuthentication(int position) {
    authentication.ResetContent();
    for (const char* name : CeAuthenticationNames(encryption.GetCurSel())) {
        authentication.AddString(name);
    }
    authentication.SetCurSel(position);
}

// The old position is read before ResetContent clears it, and is kept by number, not by name; if
// the new list is shorter than that, nothing is selected.
void CeProfileAddDlg::OnEncryptionChange() {
    FillAuthentication(authentication.GetCurSel());
}

void CeProfileAddDlg::OnOK() {
    entry->isDefault = IsDlgButtonChecked(IDC_PROFILE_ADD_DEFAULT) == BST_CHECKED ? TRUE : FALSE;
    CString text;
    GetDlgItemText(IDC_PROFILE_ADD_SSID, text);
    SetProfileSsid(entry, CStringW(text));
    entry->operationMode = static_cast<BYTE>(networkType.GetCurSel());
    entry->encryptionStatus = static_cast<ULONG>(encryption.GetCurSel());
    entry->authenticationMode = static_cast<ULONG>(authentication.GetCurSel());
    CDialog::OnOK();
}

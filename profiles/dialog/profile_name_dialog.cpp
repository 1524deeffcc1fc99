/*
 * Exchanges one name with its edit and holds it to MaxNameLength twice: the edit stops further
 * typing and the exchange checks the result.
 */
#include "profile_name_dialog.h"

#include "ravlan_ids.h"

CProfileNameDialog::CProfileNameDialog(CWnd* parent) : CDialog(IDD, parent) {}

void CProfileNameDialog::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_PROFILE_NAME, name);
    DDV_MaxChars(exchange, name, MaxNameLength);
}

BOOL CProfileNameDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_PROFILE_NAME, EM_LIMITTEXT, MaxNameLength, 0);
    return TRUE;
}

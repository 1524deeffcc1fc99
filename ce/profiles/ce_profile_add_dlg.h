// The add dialog (146, "Add..."): one network profile edited before the profile dialog lists it:
// the default mark, the SSID and the three list positions, taken as they are (nothing is
// checked). An access-point entry shows no network type.
#pragma once

#include "afxwin.h"
#include "ce_profile_store.h"

class CeProfileAddDlg : public CDialog {
  public:
    enum { IDD = 146 };
    // `entry` is shown on opening and rewritten by OK; it outlives the dialog.
    CeProfileAddDlg(CeProfileEntry* entry, CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnEncryptionChange();
    DECLARE_MESSAGE_MAP()

  private:
    // Fills the authentication list with the names of the chosen encryption, at `position`.
    void FillAuthentication(int position);

    CeProfileEntry* entry;
    CComboBox networkType;
    CComboBox encryption;
    CComboBox authentication;
};

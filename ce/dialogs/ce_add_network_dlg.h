// The "Add New..." dialog (144): a network that is not in the Site Survey's list, put into the
// current slot (SSID, operation mode, encryption, authentication and, with WEP or shared-key
// authentication, the key at the chosen index). It never talks to the adapter: on OK the Site
// Survey page applies the slot.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"

class CeAddNetworkDlg : public CDialog {
  public:
    explicit CeAddNetworkDlg(CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    // Checks the SSID and the key; stays open after a message, else stores into the slot.
    void OnOK() override;
    afx_msg void OnEncryptionChange();
    DECLARE_MESSAGE_MAP()

  private:
    // Fills the authentication list with the names of the encryption row, keeping the choice.
    void FillAuthenticationList(int encryption, int choice);
    // Key `index`'s size and format from the key text, then whether the text fits them; the
    // key text is stored only when it does.
    BOOL StoreKey(int index, const CStringW& key);
    void Say(UINT textId, UINT captionId);

    CComboBox authenticationList;
    CComboBox encryptionList;
    CSpinButtonCtrl keyIndexSpin;
};

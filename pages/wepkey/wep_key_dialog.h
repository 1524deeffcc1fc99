// The WEP key dialog (template 132): WEP on or off, open or shared authentication, four keys and
// the transmit key of the current slot. It keeps no copy: every control writes into the slot at
// once, so leaving with Escape keeps the edits but sends nothing; OK sends them
// (ApplyWepSettings). The Config page shows it modally, or creates it hidden during Apply to
// re-send the slot's keys without a person.
#pragma once

#include "adapter_slot.h"
#include "afxwin.h"

class CWepKeyDialog : public CDialog {
    DECLARE_DYNAMIC(CWepKeyDialog)
  public:
    enum { IDD = 132 };
    explicit CWepKeyDialog(CWnd* owner = nullptr);

    // Creates the dialog as a hidden window without parent; it fills itself from the slot.
    BOOL CreateHidden();
    // With WEP disabled and open authentication no key is in use: all four keySet flags drop.
    static void ClearDisabledKeys();
    // Sends authentication, each key added or removed, and the WEP status. FALSE when a key
    // stopped the requests (the dialog then stays open).
    BOOL ApplyWepSettings();

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* message) override;
    afx_msg void OnEncryptionChange();
    afx_msg void OnAuthenticationChange();
    afx_msg void OnKeyIndexChange();
    afx_msg void OnKeySetClick(UINT id);
    afx_msg void OnKeyTextChange(UINT id);
    afx_msg void OnKeyTextKillFocus(UINT id);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    DECLARE_MESSAGE_MAP()

  private:
    void FillFromSlot();
    // A two-entry list's choice into a WEP field of the slot, then the keys' enabling.
    void StoreChoice(int listId, ULONG DesiredSettings::*field, ULONG first, ULONG second);
    void RunEnablingRule();
    void Say(const char* text);

    int encryption = 0;      // 0 "None", 1 "WEP"
    int authentication = 0;  // 0 "Open", 1 "Shared"
    int keyIndex = 0;
    bool hidden = false;
};

// The "WEP Config..." dialog (145): the current slot's encryption status, authentication mode,
// default key and its text. It talks to no adapter: on OK the Config page sends the encryption
// settings. Key 1 holds up to 58 characters, keys 2 to 4 up to 29; a key's type follows the
// length typed, and OK stores the default key's type as its format and size.
#pragma once

#include "afxwin.h"
#include "win32/types.h"

// The format and size of a key type list position (0 " " to 6 "256 bit HEX").
struct CeKeyType {
    ULONG format;  // 0 ASCII, 1 hexadecimal, 2 none chosen
    BYTE size;     // characters
};
CeKeyType CeKeyTypeOfPosition(int position);
// The type list position of a key text's length: 5 → 1, 10 → 2, ... 58 → 6, any other → 0.
int CeKeyTypePositionOfLength(int length);
// The text fits the format and size: none chosen always; ASCII `size` characters 0x21 to 0x7E;
// hexadecimal `size` characters 0-9, ':' to '?', A-F or a-f.
bool CeKeyTextValid(const WCHAR* text, CeKeyType type);

class CeWepConfigDlg : public CDialog {
  public:
    enum { IDD = 145 };
    explicit CeWepConfigDlg(CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnEncryptionChange();
    afx_msg void OnKeyRadio(UINT id);
    afx_msg void OnKeyTextChange(UINT id);
    DECLARE_MESSAGE_MAP()

  private:
    void FillAuthenticationList(int encryption, int authentication);
    // Checks radio `key` alone, enables its edit and disables the other three.
    void ChooseKey(int key);
    // "None" with "Open System" uses no key: radios and edits off; otherwise the radios on.
    void RunEnablingRule();
    int CheckedKey();
    int Selection(int id);
};

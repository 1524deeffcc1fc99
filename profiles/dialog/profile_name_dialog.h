// The profile name dialog (192): one edit for the name of the profile being added. The profile
// dialog keeps one for its whole life, so it shows the last name typed.
#pragma once

#include "afxwin.h"

class CProfileNameDialog : public CDialog {
  public:
    enum { IDD = 192 };
    // The edit takes at most this many characters; the record keeps the first 63.
    static constexpr int MaxNameLength = 128;

    explicit CProfileNameDialog(CWnd* parent = nullptr);

    CString name;

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
};

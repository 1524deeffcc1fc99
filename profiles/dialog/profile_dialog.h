// The profile dialog (191): the stored profiles in a grid, adding the current adapter's settings
// as a named profile, deleting one or all, applying one, and the machine's auto-connect switch.
// It runs modally from the main frame's "&Profile" command and posts its requests to the Config
// page through the form view's window. The adapter throughout is CurrentSlot's.
#pragma once

#include <string>

#include "afxwin.h"
#include "gridkit/grid_ctrl.h"
#include "profile_name_dialog.h"

class CProfileDialog : public CDialog {
  public:
    enum { IDD = 191 };
    // formView: the window that gets WM_ADAPTER_NOTIFY (0,0) when the dialog goes, and (0,0) then
    // (0,1) before it closes with Apply Profile.
    CProfileDialog(HWND formView, CWnd* parent = nullptr);

    // Profiles found by the last listing.
    int Count() const { return count; }

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    // "Apply Profile".
    void OnOK() override;
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnDeleteAll();
    afx_msg void OnAutoConnect();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

  private:
    // Lists the stored profiles from number 0 up to the first missing one into rows 1, 2, ...
    void ListProfiles();
    // The name in the first column of the focused row; empty when no data row has the focus.
    std::string SelectedName() const;
    void ShowWarning(UINT textId);

    HWND formView;
    int count = 0;
    CGridCtrl grid;
    CProfileNameDialog nameDialog;
};

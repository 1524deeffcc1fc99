// Dialogs from the program's dialog tables: modal (DoModal runs a nested message loop with the
// owner disabled) and modeless (Create).
#pragma once

#include "afx/data_exchange.h"
#include "afx/wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
  public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    using CWnd::Create;
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* message) override;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

  protected:
    // Builds the window from the template (a child for form views) and runs WM_INITDIALOG.
    BOOL CreateFromTemplate(UINT templateId, HWND parent, bool child);
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOkCommand() { OnOK(); }
    afx_msg void OnCancelCommand() { OnCancel(); }
    DECLARE_MESSAGE_MAP()

    int modalResult = -1;
    bool modalEnded = true;
    bool modal = false;
};

// The demonstration dialog: every control kind, data exchange with validation, notifications
// that show what they saw in the status line, and a question in a message box.
#pragma once

#include <memory>

#include "afxcmn.h"
#include "afxwin.h"
#include "render/program_host.h"

// The callback message of the demonstration's notification-area icon.
inline constexpr UINT WM_DEMO_TRAY = WM_APP + 1;

namespace demo {

// A modal dialog a handler opens: one note to type.
class CDetailsDialog : public CDialog {
  public:
    explicit CDetailsDialog(CWnd* parent);
    CString note;

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
};

class CDemoDialog : public CDialog {
  public:
    explicit CDemoDialog(const render::ProgramOptions& options);

    CString name = "";
    int channel = 6;
    CString key = "";
    int radioOn = 1;
    int mode = 0;
    int rate = 3;

  protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    afx_msg void OnApply();
    afx_msg void OnReset();
    afx_msg void OnLogo();
    afx_msg void OnDetails();
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnNetworkChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnTrayIcon(WPARAM id, LPARAM mouseMessage);
    DECLARE_MESSAGE_MAP()

  private:
    void Status(const CString& text);

    render::ProgramOptions options;
    std::unique_ptr<render::MainWindowView> view;
    CListCtrl networks;
    CTabCtrl tabs;
};

}  // namespace demo

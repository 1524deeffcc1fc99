// The utility's main window: a fixed-size frame (caption and system menu only) with menu 128, a
// one-pane status bar and the tabbed view. It keeps the zero-configuration client library on
// XP and Server 2003 (the utility does not start without it there) and Coriax32 on the 9x
// family, answers the two registered messages and closes the utility when the system resumes
// from suspend.
#pragma once

#include "adapter/zeroconfig/zero_config_coexistence.h"
#include "afxext.h"
#include "afxwin.h"
#include "fixed_client_frame.h"

class CMainFrame : public CFixedClientFrame {
    DECLARE_DYNCREATE(CMainFrame)
  public:
    CMainFrame();
    ~CMainFrame() override;

    ZeroConfigClient& ZeroConfig() { return zeroConfig; }
    HMODULE CoriaxModule() const { return coriax; }
    CStatusBar& StatusBar() { return statusBar; }

  protected:
    BOOL PreCreateWindow(CREATESTRUCTA& create) override;
    afx_msg int OnCreate(CREATESTRUCTA* create);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnDestroy();
    afx_msg UINT OnPowerBroadcast(UINT event, LPARAM data);
    afx_msg LRESULT OnCheckRunning(WPARAM, LPARAM);
    afx_msg LRESULT OnCloseExit(WPARAM, LPARAM);
    afx_msg void OnProfile();
    afx_msg void OnLaunchSkylet();
    DECLARE_MESSAGE_MAP()

  private:
    int BarsHeight();
    void FreeLibraries();

    HMODULE coriax = nullptr;
    ZeroConfigClient zeroConfig;
    CStatusBar statusBar;
    CDialog* profileDialog = nullptr;  // while the profile dialog is open
};

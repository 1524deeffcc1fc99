// The tray program's main window: a dialog that is never shown. It owns the notification-area
// icon and its two looks, the popup menu (two copies, one per start-up state), the menu's
// pictures and the adapter monitor; it answers the suite's registered messages.
#pragma once

#include <atomic>

#include "afxwin.h"
#include "coolmenu/cool_menu_manager.h"
#include "tray_plug_thread.h"

// The registered messages, numbered by TrayApp at start.
extern UINT CheckSkyletIsRunningMessage;
extern UINT SkyletTaskbarCreatedMessage;
extern UINT ShowTrayIconMessage;  // "ShowHalvoWNICTrayIcon"
extern UINT CloseExitSkyletMessage;

// What the utility posts in WM_USER + 1's lParam about its current adapter.
inline constexpr LPARAM UtilityAssociatedNotify = 0x9A;
inline constexpr LPARAM UtilityNotAssociatedNotify = 0x9B;
inline constexpr UINT TrayIconId = 120;

class TrayWindow : public CDialog {
  public:
    TrayWindow();
    ~TrayWindow() override;

    bool IconShown() const { return iconShown; }
    bool HiddenByUser() const { return hiddenByUser.load() != 0; }
    tray::CPlugThread* Monitor() const { return monitor; }

  protected:
    BOOL OnInitDialog() override;
    afx_msg int OnCreate(CREATESTRUCT* create);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckRunning(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowTrayIcon(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCloseExit(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLaunchRavlan();
    afx_msg void OnHideTrayIcon();
    afx_msg void OnExit();
    afx_msg void OnExitNoStartup();
    afx_msg void OnStartAtStartup();
    // Neither OK nor Cancel may end the hidden main window behind the program's back.
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()

  private:
    // The icon operations, each one Shell_NotifyIcon call.
    void AddIcon();
    void RemoveIcon();
    void RefreshIcon();
    void ChangeIcon(UINT iconId);
    BOOL NotifyIcon(DWORD operation, UINT flags, UINT iconId);
    void LaunchUtility();
    void ShowPopupMenu();
    // Deletes Skylet's entry under the Run key; nothing when the key cannot be opened.
    void DeleteRunEntry();

    CCoolMenuManager coolMenus;
    CMenu exitMenu;     // offers "E&xit and do not Launch at Start Up"
    CMenu startupMenu;  // offers "&Start Tray Icon at Start Up"
    bool iconShown = false;
    std::atomic<ULONG> hiddenByUser{0};
    tray::CPlugThread* monitor = nullptr;
};

// Whether the value named string 11 under HKLM's Run key reads (into 128 bytes) as string 12,
// letters' case aside: Skylet then starts with Windows.
bool SkyletStartsWithWindows();

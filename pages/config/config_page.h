// The "Config" tab (dialog 131). The wireless parameters and their editing come with the pages
// work; what the view and the plug monitor need of it is here already.
#pragma once

#include <string>

#include "page_dialog.h"

class CConfigPage : public CPageDialog {
    DECLARE_DYNAMIC(CConfigPage)
  public:
    enum { IDD = 131 };
    CConfigPage();

    // Reloads the controls from the current slot.
    virtual void ReloadFromSlot();
    // The "Windows Zero Config" check box is available (1) or not (0).
    virtual void SetWzcAvailable(BOOL available);
    // Takes desiredMode of the current slot into the mode choice and applies the slot's
    // DesiredSettings (the site survey's "Join Network", the profile dialog).
    virtual void TakeDesiredModeAndApply();
    // The site survey's "Join Network": the joined network's SSID text goes into the SSID field
    // (the slot's desiredSsid is set by the caller), and a network with privacy asks for the WEP
    // key dialog with the next Apply.
    virtual void PutSsidText(const std::string& ssidText);
    virtual void ShowWepDialogOnNextApply();
    // What the last SetWzcAvailable said: the system service may manage the adapter.
    BOOL WzcAvailable() const { return wzcAvailable; }

  protected:
    DECLARE_MESSAGE_MAP()

  private:
    std::atomic<BOOL> wzcAvailable{FALSE};
};

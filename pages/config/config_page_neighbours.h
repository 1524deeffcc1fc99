// What the Config page asks of the rest of the tabbed view: the tabs that need a radio, the site
// survey's "Join Network", the Status page's remembered SSID and the frame's "&Profile" command.
// The form view answers; a page without neighbours (a test's) does without.
#pragma once

#include "win32/ndis_wlan.h"

class ConfigPageNeighbours {
  public:
    // Site Survey, Statistic and Signal: nothing to show while the radio is off.
    virtual void EnableRadioTabs(bool enable) = 0;
    virtual void EnableJoinNetwork(bool enable) = 0;
    // The SSID the Status page saw last; the radio switch joins it when no SSID is desired.
    virtual NDIS_802_11_SSID RememberedSsid() = 0;
    virtual void RememberSsid(const NDIS_802_11_SSID& ssid) = 0;
    // Grayed while the zero-configuration service is in charge of the adapter.
    virtual void EnableProfileCommand(bool enable) = 0;

  protected:
    ~ConfigPageNeighbours() = default;
};

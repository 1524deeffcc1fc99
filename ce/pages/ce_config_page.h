// RavlanCE's Config page: the current slot's wireless settings, read from the adapter and
// sent to it; the shell calls it when the device changes and when an apply is posted.
#pragma once

#include "ce_page.h"

class CCeConfigPage : public CCePage {
  public:
    CCeConfigPage();
    // 0 no WEP wanted, 1 ask for keys at the next apply, 2 keys configured.
    void SetWepState(int state) { wepState = state; }
    int WepState() const { return wepState; }
    // Reads the adapter's present settings into the current slot: -1 after a failure message,
    // 0 when the adapter is associated, 1 when it is not.
    int ReadAdapterSettings();
    // Shows the current slot in the controls.
    void RefreshConfigPage();
    // Sends the current slot's settings to the adapter.
    void ApplySettings();
    // Applies run so far (the form view's private message runs them).
    int AppliesRun() const { return appliesRun; }

  private:
    int wepState = 0;
    int appliesRun = 0;
};

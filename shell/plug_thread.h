// The plug monitor: a worker thread that, after every 200 sleeps of 1 ms (200 ms where the
// system's clock ticks every millisecond, 3.125 s on a stock NT-family system), finds the
// maker's adapters, binds new ones to slots and opens them, closes the slots of adapters that
// have gone (or were swapped for others), disables the pages while none is open, supervises the
// zero-configuration choice, reloads default profiles when asked, and has the view tell the tray
// program the link state.
#pragma once

#include <atomic>

#include "adapter_slots.h"
#include "afxwin.h"
#include "win32/types.h"

class CControlSetFormView;

class CPlugThread : public CWinThread {
    DECLARE_DYNCREATE(CPlugThread)
  public:
    // Sets OpenSlotCount to 0 and asks the system for its clock tick.
    CPlugThread();
    ~CPlugThread() override;
    void SetView(CControlSetFormView* monitored) { view = monitored; }
    // Any thread: the loop ends at its next check.
    void RequestStop();

    BOOL InitInstance() override { return TRUE; }
    // -1 without a view or a main window; 0 once stopped.
    int Run() override;
    // Passes completed so far (for tests and diagnostics).
    ULONG Passes() const { return passes.load(); }

  private:
    // One pass after the wait: enumerate, bind or release, supervise, notify.
    void Pass();
    // Closes open slots whose adapter is no longer among the entries, or whose handle no longer
    // reaches it (the adapter was unplugged and plugged in again); true if any was.
    bool CloseSwappedSlots(const AdapterEntry* entries, BYTE found);

    // The pass's 200 sleeps of 1 ms and its one sleep of 2 ms as they last on the system's clock.
    DWORD passWaitMilliseconds = 200;
    DWORD settleMilliseconds = 2;
    BYTE count = 0;
    BYTE previousCount = 0;
    BYTE skipFirstWait = 1;
    CControlSetFormView* view = nullptr;
    std::atomic<ULONG> stop{0};
    HANDLE stopEvent = nullptr;  // manual-reset, set with the stop flag
    std::atomic<ULONG> passes{0};
};

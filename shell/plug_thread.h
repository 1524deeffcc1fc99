// The plug monitor: a worker thread that, about every 200 ms, finds the maker's adapters, binds
// new ones to slots and opens them, closes the slots of adapters that have gone (or were swapped
// for others), disables the pages while none is open, supervises the zero-configuration choice,
// reloads default profiles when asked, and has the view tell the tray program the link state.
#pragma once

#include <atomic>

#include "adapter_slots.h"
#include "afxwin.h"
#include "win32/types.h"

class CControlSetFormView;

class CPlugThread : public CWinThread {
    DECLARE_DYNCREATE(CPlugThread)
  public:
    static constexpr DWORD PassWaitMilliseconds = 200;  // ended early by a stop

    // Sets OpenSlotCount to 0.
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
    // Closes open slots whose adapter is no longer among the entries; true if any was.
    bool CloseSwappedSlots(const AdapterEntry* entries, BYTE found);

    BYTE count = 0;
    BYTE previousCount = 0;
    BYTE skipFirstWait = 1;
    CControlSetFormView* view = nullptr;
    std::atomic<ULONG> stop{0};
    HANDLE stopEvent = nullptr;  // manual-reset, set with the stop flag
    std::atomic<ULONG> passes{0};
};

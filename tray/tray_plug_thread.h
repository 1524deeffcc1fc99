// The tray's adapter monitor: a worker thread that, in passes 200 sleeps of 1 ms apart, finds the
// maker's wireless adapters, tells the tray window whether to show its icon, and while the
// AutoConnect switch is on makes each adapter follow its default profile. It opens the adapters
// for the pass and closes them again; the link state is the utility's to report, not the
// monitor's. Not the utility's plug monitor, which keeps its adapters open and has pages to feed.
#pragma once

#include <atomic>

#include "afxwin.h"
#include "tray_requests.h"
#include "tray_slot.h"
#include "win32/types.h"

namespace tray {

inline constexpr UINT TrayNotifyMessage = WM_USER + 1;
inline constexpr LPARAM AdapterPresenceNotify = 0x99;
inline constexpr BYTE TraySlotCount = 4;

class CPlugThread : public CWinThread {
    DECLARE_DYNCREATE(CPlugThread)
  public:
    CPlugThread();
    ~CPlugThread() override;

    // Before the thread is resumed: the window to post presence to and the flag the person set
    // with "Hide Tray Icon" (read on every pass, never written here).
    void SetOwner(HWND window, const std::atomic<ULONG>* hiddenByUser);
    // Any thread: the thread ends at once if it waits, after its pass otherwise.
    void RequestStop();

    BOOL InitInstance() override { return TRUE; }
    // -1 without an owner window; 0 once stopped.
    int Run() override;
    // Passes completed so far (for tests and diagnostics).
    ULONG Passes() const { return passes.load(); }

    // One pass without its wait (the thread runs it; tests call it directly).
    void Pass();
    TraySlot& Slot(int index) { return slots[index]; }
    TrayRequests& Requests() { return requests; }

  private:
    BYTE FindAdapters();
    void OpenSlot(TraySlot& slot);
    void CloseSlot(TraySlot& slot);
    void AutoConnect();
    // Takes over the adapter's default profile, if the store names one that exists, and applies
    // the slot's desired settings either way.
    void FollowDefaultProfile(TraySlot& slot);

    BYTE previousCount = 0;
    BYTE foundCount = 0;
    BYTE openCount = 0;
    TrayRequests requests;
    TraySlot slots[TraySlotCount];
    BYTE firstPass = 1;
    HWND owner = nullptr;
    const std::atomic<ULONG>* hidden = nullptr;
    std::atomic<ULONG> stop{0};
    HANDLE stopEvent = nullptr;  // manual-reset, set with the stop flag
    DWORD passWaitMilliseconds = 200;
    std::atomic<ULONG> passes{0};
};

}  // namespace tray

#include "plug_thread.h"

#include <cstring>

#include "adapter_slots.h"
#include "control_set_form_view.h"
#include "ferrox.h"
#include "profile_store.h"
#include "short_sleeps.h"
#include "win32/handles.h"
#include "win32/sync.h"

IMPLEMENT_DYNCREATE(CPlugThread, CWinThread)

namespace {

// Whether a slot's handle still reaches its adapter. An adapter pulled out and put back between
// two passes is found again with the same address, but the handle was opened on the driver's
// binding that went with the unplug: every request on it fails in the driver. The driver answers
// its time base only for the handle's own open instance on a live binding (a new binding that
// happens to take the old one's place does not have it), and without asking the adapter, so the
// check adds nothing to what the adapter receives.
bool StillBound(W32N_HANDLE handle) {
    TimeBase base{};
    return FxQueryTimeBase(handle, &base) == 0;
}

}  // namespace

CPlugThread::CPlugThread() : stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    OpenSlotCount.store(0);
    // Asked here, on the creating thread, so the monitor's first wait starts with its pass.
    const DWORD tick = ClockTick();
    passWaitMilliseconds = ShortSleepsMilliseconds(200, 1, tick);
    settleMilliseconds = ShortSleepsMilliseconds(1, 2, tick);
}

CPlugThread::~CPlugThread() {
    if (stopEvent != nullptr) {
        CloseHandle(stopEvent);
    }
}

void CPlugThread::RequestStop() {
    stop.store(1);
    if (stopEvent != nullptr) {
        SetEvent(stopEvent);
    }
}

int CPlugThread::Run() {
    if (view == nullptr || view->MainWindow() == nullptr) {
        return -1;
    }
    while (stop.load() == 0) {
        if (skipFirstWait != 0) {
            skipFirstWait = 0;
        } else {
            // One wait that a stop ends at once, rather than 200 sleeps of 1 ms each followed
            // by a look at the flag: the same pass rate, without a wake-up at every tick.
            if (stopEvent != nullptr) {
                WaitForSingleObject(stopEvent, passWaitMilliseconds);
            } else {
                Sleep(passWaitMilliseconds);
            }
            if (stop.load() != 0) {
                return 0;
            }
        }
        Sleep(settleMilliseconds);
        Pass();
        passes.fetch_add(1);
    }
    return 0;
}

void CPlugThread::Pass() {
    AdapterEntry entries[MaxAdapterEntries];
    for (AdapterEntry& entry : entries) {
        entry = AdapterEntry{};
    }
    EnumerateAdapters(entries, &count);
    if (count > previousCount) {
        BindAdapters(*view, entries, count);
        previousCount = count;
    } else if (count < previousCount) {
        ReleaseMissingAdapters(*view, entries, count);
        previousCount = count;
    } else if (OpenSlotCount.load() != 0) {
        if (CloseSwappedSlots(entries, count)) {
            BindAdapters(*view, entries, count);  // an adapter was swapped for another
        }
    } else {
        view->EnablePages(false);
    }

    if (ZeroConfigSupervisor* supervisor = view->Supervisor();
        supervisor != nullptr && supervisor->Supervising()) {
        supervisor->Supervise();
    }

    if (ReloadDefaultProfileFlag.exchange(0) != 0) {
        const int items = view->DeviceItemCount();
        for (int item = 0; item < items; ++item) {
            const int index = view->DeviceSlotIndex(item);
            if (index >= 0 && index < AdapterSlotCount) {
                LoadDefaultProfile(AdapterSlots[index]);
            }
        }
        view->PostAdapterNotify(0, 0);
    }

    if (OpenSlotCount.load() != 0) {
        view->PostAdapterNotify(0, 3);
    }
    view->EndOfPlugPass();
}

bool CPlugThread::CloseSwappedSlots(const AdapterEntry* entries, BYTE found) {
    bool closed = false;
    for (AdapterSlot& slot : AdapterSlots) {
        ULONG open = 0;
        LONG handle = -1;
        BYTE mac[6] = {};
        {
            SlotLock lock(slot);
            open = slot.state.open;
            handle = slot.state.handle;
            std::memcpy(mac, slot.state.macAddress, sizeof mac);
        }
        if (open == 0) {
            continue;
        }
        bool present = false;
        for (BYTE entry = 0; entry < found && handle != -1; ++entry) {
            present = present || std::memcmp(entries[entry].macAddress, mac, sizeof mac) == 0;
        }
        // Unplugged and plugged in again within the pass: closed and bound again, as a swap.
        if (!present || !StillBound(handle)) {
            CloseSlot(*view, slot);
            closed = true;
        }
    }
    return closed;
}

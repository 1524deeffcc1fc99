/*
 * Runs a loop of passes until it is told to stop. A pass lists the matching adapters into the
 * first slots, opens them, posts to the owner window whether the icon should be hidden, optionally
 * applies each default profile, and closes what it opened. The count from the previous pass
 * decides whether the current one goes beyond the listing. The slots' open state and settings are
 * changed under their locks, while driver requests are made outside them.
 */
#include "tray_plug_thread.h"

#include <cstring>
#include <string>

#include "kestrin_ids.h"
#include "private_oids.h"
#include "profile_record.h"
#include "profile_store.h"
#include "short_sleeps.h"
#include "tray_apply.h"
#include "win32/handles.h"
#include "win32/ndis_oids.h"

namespace tray {

IMPLEMENT_DYNCREATE(CPlugThread, CWinThread)

namespace {

constexpr ULONG kWirelessMedium = 1;  // NdisPhysicalMediumWirelessLan

std::string AdapterName(const AdapterInfoRecord& info) {
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// "\Device\" and the adapter's name on the NT family, the name alone elsewhere.
std::string DeviceName(const AdapterInfoRecord& info) {
    return (W32N_IsWindowsNT() & 0xFF) != 0 ? "\\Device\\" + AdapterName(info) : AdapterName(info);
}

}  // namespace

// The event is manual-reset, so a stop requested before the thread reaches its wait is still seen
// there.
CPlugThread::CPlugThread() : stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Asked on the creating thread, so the first wait starts with the first pass.
    passWaitMilliseconds = ShortSleepsMilliseconds(200, 1, ClockTick());
}

CPlugThread::~CPlugThread() {
    if (stopEvent != nullptr) {
        CloseHandle(stopEvent);
    }
}

void CPlugThread::SetOwner(HWND window, const std::atomic<ULONG>* hiddenByUser) {
    owner = window;
    hidden = hiddenByUser;
}

void CPlugThread::RequestStop() {
    // The flag goes first: a thread woken by the event then finds it set and leaves instead of
    // making another pass.
    stop.store(1);
    if (stopEvent != nullptr) {
        SetEvent(stopEvent);
    }
}

int CPlugThread::Run() {
    if (owner == nullptr) {
        return -1;
    }
    while (stop.load() == 0) {
        // The first pass runs without waiting, so the window learns about the adapters as soon as
        // the thread starts.
        if (firstPass != 0) {
            firstPass = 0;
        } else {
            // The 200 sleeps of 1 ms as one wait that a stop ends at once: the same pass rate
            // without a wake-up at every tick of an idle program.
            WaitForSingleObject(stopEvent, passWaitMilliseconds);
            if (stop.load() != 0) {
                return 0;
            }
        }
        Pass();
        passes.fetch_add(1);
    }
    return 0;
}

void CPlugThread::Pass() {
    foundCount = FindAdapters();
    // A pass in which an adapter has gone changes nothing else: the next one sees the rest.
    if (foundCount >= previousCount) {
        for (BYTE index = 0; index < foundCount; ++index) {
            OpenSlot(slots[index]);
        }
        // The icon is hidden when no adapter could be opened or when the user's flag is set, so
        // this must follow the opening loop.
        const bool hide = openCount == 0 || (hidden != nullptr && hidden->load() != 0);
        // Posted rather than sent, because the window's thread waits for this thread while the
        // window is being destroyed; a send would then leave both waiting.
        PostMessageA(owner, TrayNotifyMessage, hide ? 1 : 0, AdapterPresenceNotify);
        if (ReadAutoConnect() != 0) {
            AutoConnect();
        }
        // Every slot is closed before the pass ends, since the next listing overwrites the
        // registry records the slots were opened from.
        for (TraySlot& slot : slots) {
            if (slot.open != 0) {
                CloseSlot(slot);
            }
        }
    }
    // Updated even when the pass did nothing else. If the count falls from 2 to 1, this pass stops
    // short, and the next compares 1 with 1 and runs in full.
    previousCount = foundCount;
}

BYTE CPlugThread::FindAdapters() {
    BYTE found = 0;
    AdapterInfoRecord info{};
    // The record is cleared before each further call, also after a continue, so nothing of one
    // adapter carries over to the next. The walk ends at the first nonzero result or once four
    // slots are filled.
    for (ULONG result = W32N_GetFirstAdapterRegistryInfo(&info);
         result == 0 && found < TraySlotCount;
         info = AdapterInfoRecord{}, result = W32N_GetNextAdapterRegistryInfo(&info)) {
        if (info.skip != 0) {
            continue;
        }
        const W32N_HANDLE adapter = W32N_OpenAdapterA(DeviceName(info).c_str());
        if (adapter == W32N_INVALID_HANDLE) {
            continue;
        }
        ULONG medium = 0;
        ULONG identifier = 0;
        // The order matters: the private identifier is asked only of adapters that have reported a
        // wireless medium.
        if (requests.QueryUlong(adapter, OID_GEN_PHYSICAL_MEDIUM, &medium) == 0 &&
            medium == kWirelessMedium &&
            requests.QueryUlong(adapter, OID_KS_ADAPTER_ID, &identifier) == 0 &&
            IsKestrinAdapterId(identifier)) {
            TraySlot& slot = slots[found];
            slot.registryInfo = info;
            requests.QueryBuffer(adapter, OID_802_3_CURRENT_ADDRESS, slot.macAddress,
                                 sizeof slot.macAddress);
            ++found;
        }
        // This handle served only the queries; OpenSlot opens the adapter again for the rest of
        // the pass.
        W32N_CloseAdapter(adapter);
    }
    return found;
}

void CPlugThread::OpenSlot(TraySlot& slot) {
    const W32N_HANDLE adapter = W32N_OpenAdapterA(DeviceName(slot.registryInfo).c_str());
    if (adapter == W32N_INVALID_HANDLE) {
        W32N_GetLastError();  // asked, as the library expects, and not reported
        return;
    }
    ULONG identifier = 0;
    if (requests.QueryUlong(adapter, OID_KS_ADAPTER_ID, &identifier) != 0) {
        // A failed query has left 0xFFFFFFFF here; the slot stores 0 instead.
        identifier = 0;
    }
    {
        TraySlotLock lock(slot);
        slot.handle = adapter;
        slot.open = 1;
        slot.adapterId = identifier;
    }
    ++openCount;
}

// Closing takes three steps. The open flag is cleared under the lock so that later copies are
// refused, the adapter is closed with the lock released, and then the handle is invalidated.
void CPlugThread::CloseSlot(TraySlot& slot) {
    W32N_HANDLE adapter = W32N_INVALID_HANDLE;
    {
        TraySlotLock lock(slot);
        slot.open = 0;
        adapter = slot.handle;
    }
    W32N_CloseAdapter(adapter);
    {
        TraySlotLock lock(slot);
        slot.handle = W32N_INVALID_HANDLE;
    }
    --openCount;
}

void CPlugThread::AutoConnect() {
    for (BYTE index = 0; index < foundCount; ++index) {
        TraySlot& slot = slots[index];
        bool open = false;
        {
            TraySlotLock lock(slot);
            open = slot.handle != W32N_INVALID_HANDLE && slot.open == 1;
        }
        if (open) {
            FollowDefaultProfile(slot);
        }
    }
}

void CPlugThread::FollowDefaultProfile(TraySlot& slot) {
    // The store's walk: names compared byte for byte, letters' case included.
    const int number = FindDefaultProfile(AdapterName(slot.registryInfo).c_str());
    // A negative number means that there is no default profile, and the store is then not read.
    const std::optional<ProfileRecord> record =
        number >= 0 ? ReadProfileRecord(number) : std::nullopt;
    if (record) {
        // One lock covers both steps, so nobody who takes it sees new settings with key texts
        // still in their stored form. The cipher takes the SSID just copied, so it must come
        // second; it works in place on the 512 bytes of key text.
        TraySlotLock lock(slot);
        std::memcpy(&slot.desired, record->data() + TrayDesiredSettingsOffset, sizeof slot.desired);
        ProfileKeyCipher(slot.desired.desiredSsid, reinterpret_cast<BYTE*>(slot.desired.keyTexts),
                         sizeof slot.desired.keyTexts);
    }
    // Without a record the slot's earlier settings are applied, which are the built-in ones until
    // a profile has been taken over.
    ApplyTrayProfile(requests, slot);
}

}  // namespace tray

// The plug monitor's part of the coexistence: the kind chosen once after the first binding, the
// state taken over from the system when a slot opens, and the per-pass supervision that carries
// out the user's wish and follows what other programs change.
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter_params.h"
#include "adapter_slots.h"
#include "svcctl/scm_defs.h"
#include "win32/errors.h"
#include "wlan_service_control.h"
#include "zero_config_coexistence.h"

namespace {

// The slot's fields this handling needs, taken under the lock.
struct SlotFacts {
    ULONG open = 0;
    LONG handle = -1;
    std::string name;         // the bound adapter's name
    std::string description;  // the opened adapter's description, for the restart
    ULONG wanted = 0;
    ULONG state = 0;
};

SlotFacts Facts(AdapterSlot& slot) {
    SlotLock lock(slot);
    SlotFacts facts;
    facts.open = slot.state.open;
    facts.handle = slot.state.handle;
    facts.name.assign(slot.state.boundInfo.name,
                      strnlen(slot.state.boundInfo.name, sizeof(slot.state.boundInfo.name)));
    facts.description.assign(
        slot.state.openedInfo.description,
        strnlen(slot.state.openedInfo.description, sizeof(slot.state.openedInfo.description)));
    facts.wanted = slot.state.zeroConfigWanted;
    facts.state = slot.state.zeroConfigState;
    return facts;
}

// Takes the adapter from the WLAN service: the service goes, and the adapter is restarted (about
// one second) so that it comes back free of it, with the slot's handle opened anew.
void ReleaseFromWlanService(AdapterSlot& slot, const SlotFacts& facts) {
    StopWlanService();
    RestartAdapter(facts.description.c_str(), nullptr);
    ReopenSlot(slot);
}

}  // namespace

ZeroConfigSupervisor::ZeroConfigSupervisor(ZeroConfigClient& client, ZeroConfigHost& host,
                                           SlotHost& slots, const ZeroConfigSystem& system)
    : client(client), host(host), slots(slots), system(system) {}

void ZeroConfigSupervisor::AfterSlotOpened(AdapterSlot& slot) {
    if (!kindChosen) {
        kindChosen = true;
        ZeroConfigKind kind = 0;
        if (system.vistaOrLater) {
            // The WLAN service whatever the service pack: the client library is not loaded from
            // Vista on, so a kind of the library would fail every call there.
            kind = 3;
        } else if (system.xpOrLater && system.serverEdition) {
            kind = system.servicePack == 0 ? 1 : 2;
        } else if (system.xpOrLater && system.servicePack == 1) {
            kind = 1;
        } else if (system.xpOrLater && system.servicePack == 2) {
            kind = 2;
        }
        // XP without a service pack or with a later one than 2, and every earlier system: none.
        client.SetKind(kind);
        supervising = kind != 0;
        host.SetWzcAvailable(supervising ? 1 : 0);
    }

    const ZeroConfigKind kind = client.Kind();
    if (kind == 1 || kind == 2) {
        const SlotFacts facts = Facts(slot);
        ULONG state = 0;
        if (client.QueryZeroConfig(facts.name.c_str(), &state) == 0) {
            SetZeroConfigState(host, slot, state);
        } else {
            char text[64];
            std::snprintf(text, sizeof(text), "Get WZC status return error code %lu",
                          static_cast<unsigned long>(GetLastError()));
            host.ShowMessage(text);
        }
    } else if (kind == 3) {
        DWORD serviceState = 0;
        if (!QueryWlanServiceState(&serviceState)) {
            return;
        }
        const SlotFacts facts = Facts(slot);
        const bool stopped = serviceState == SERVICE_STOPPED;
        ULONG state = 0;
        if (ReadWlanControlFlag(facts.name.c_str()) == 1) {
            if (stopped) {
                WriteWlanControlFlag(facts.name.c_str(), 1);
                StartWlanService();
            }
            state = 1;
        } else if (!stopped) {
            WriteWlanControlFlag(facts.name.c_str(), 0);
            ReleaseFromWlanService(slot, facts);
        }
        SetZeroConfigState(host, slot, state);
    }
}

void ZeroConfigSupervisor::Supervise() {
    if (!supervising) {
        return;
    }
    const ZeroConfigKind kind = client.Kind();
    for (AdapterSlot& slot : AdapterSlots) {
        SlotFacts facts = Facts(slot);
        if (facts.open == 0 || facts.handle == -1) {
            continue;
        }
        ULONG current = 0;
        if (kind == 1 || kind == 2) {
            if (client.QueryZeroConfig(facts.name.c_str(), &current) != 0) {
                continue;  // tried again next pass
            }
        } else if (kind == 3) {
            DWORD serviceState = 0;
            if (!QueryWlanServiceState(&serviceState)) {
                continue;
            }
            current = serviceState != SERVICE_STOPPED ? 1 : 0;
        } else {
            continue;
        }
        if (current != facts.state) {
            // Another program switched the service: the user's wish follows it.
            SetZeroConfigState(host, slot, current);
            slots.PostAdapterNotify(0, 0);
        }
        // The Config page may have written the wish meanwhile.
        facts = Facts(slot);
        if (facts.wanted == facts.state) {
            continue;
        }
        const ULONG wanted = facts.wanted != 0 ? 1 : 0;
        if (kind == 3) {
            if (wanted == 0) {
                ReleaseFromWlanService(slot, facts);
            } else {
                StartWlanService();
            }
            SetZeroConfigState(host, slot, wanted);
            WriteWlanControlFlag(facts.name.c_str(), wanted);
        } else if (client.SetZeroConfig(facts.name.c_str(), wanted) == 0) {
            SetZeroConfigState(host, slot, wanted);
        }
    }
}

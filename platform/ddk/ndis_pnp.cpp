// Plug and Play and power events to protocols.
#include <algorithm>
#include <utility>

#include "ddk/ndis_blocks.h"
#include "ddk/ndis_system.h"

using ndis_detail::MiniportBlock;
using ndis_detail::OpenBlock;
using ndis_detail::ProtocolBlock;

namespace {

// The event record carries NDIS's wait for a pended answer in its NDIS-reserved slots.
struct PendingEvent {
    // Set after status is stored, so the thread that wakes from Wait reads the final answer.
    ndis_detail::OneShot done;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
};

// Makes a handler call that may pend look synchronous: on NDIS_STATUS_PENDING this thread blocks
// until NdisCompletePnPEvent signals, and the completed status is returned instead. A null handler
// yields NDIS_STATUS_NOT_SUPPORTED, which SetMiniportPower takes as a reason to unbind.
NDIS_STATUS Deliver(PNP_EVENT_HANDLER handler, NDIS_HANDLE bindingContext, NET_PNP_EVENT_CODE code,
                    PVOID buffer, ULONG bufferLength) {
    if (handler == nullptr) {
        return NDIS_STATUS_NOT_SUPPORTED;
    }
    PendingEvent pending;
    NET_PNP_EVENT event{};
    event.NetEvent = code;
    event.Buffer = buffer;
    event.BufferLength = bufferLength;
    // Both the record and the PendingEvent live in this stack frame, so a protocol that pends may
    // use the record only until it completes the event.
    event.NdisReserved[0] = reinterpret_cast<ULONG_PTR>(&pending);
    NDIS_STATUS status = handler(bindingContext, &event);
    if (status == NDIS_STATUS_PENDING) {
        pending.done.Wait();
        status = pending.status;
    }
    return status;
}

NDIS_STATUS DeliverToBinding(const OpenBlock& open, NET_PNP_EVENT_CODE code, PVOID buffer,
                             ULONG bufferLength) {
    return Deliver(open.protocol->characteristics.PnPEventHandler, open.protocolContext, code,
                   buffer, bufferLength);
}

}  // namespace

void NdisCompletePnPEvent(NDIS_STATUS Status, NDIS_HANDLE /*NdisBindingHandle*/,
                          PNET_PNP_EVENT NetPnPEvent) {
    auto* pending = reinterpret_cast<PendingEvent*>(NetPnPEvent->NdisReserved[0]);
    // Deliver zeroes the record before filling the slot, so a null here means that no wait is
    // attached and there is nothing to wake.
    if (pending == nullptr) {
        return;
    }
    // The status must go in before Set: once signalled, the waiting thread may leave Deliver and
    // take the PendingEvent with it.
    pending->status = Status;
    pending->done.Set();
}

NDIS_STATUS NdisSystem::DeliverPnPEvent(const std::u16string& deviceName, NET_PNP_EVENT_CODE code,
                                        PVOID buffer, ULONG bufferLength) {
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::shared_ptr<MiniportBlock> block = FindByName(deviceName);
    if (!block) {
        return NDIS_STATUS_ADAPTER_NOT_FOUND;
    }
    KernelScope scope(kernel);
    NDIS_STATUS result = NDIS_STATUS_SUCCESS;
    for (const auto& open : ndis_detail::OpenBindings(*block)) {
        const NDIS_STATUS status = DeliverToBinding(*open, code, buffer, bufferLength);
        // The first answer other than success is kept, but later bindings still get the event:
        // success, failure, not supported returns the failure.
        if (result == NDIS_STATUS_SUCCESS) {
            result = status;
        }
    }
    return result;
}

void NdisSystem::DeliverProtocolPnPEvent(NET_PNP_EVENT_CODE code) {
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::vector<std::shared_ptr<ProtocolBlock>> registered;
    {
        // The list is copied under the mutex and the handlers run without it. The copied pointers
        // keep each protocol block alive meanwhile.
        std::lock_guard lock(mutex);
        registered = protocols;
    }
    KernelScope scope(kernel);
    for (const auto& protocol : registered) {
        // The null binding context shows that the event concerns the protocol as a whole. The
        // answers are dropped.
        Deliver(protocol->characteristics.PnPEventHandler, nullptr, code, nullptr, 0);
    }
}

// The order depends on the direction. Leaving D0, the protocols hear of it while the adapter still
// has power; returning to D0, the adapter is powered first, so that protocols find it working.
NDIS_STATUS NdisSystem::SetMiniportPower(const std::u16string& deviceName,
                                         NET_DEVICE_POWER_STATE state) {
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::shared_ptr<MiniportBlock> block = FindByName(deviceName);
    if (!block) {
        return NDIS_STATUS_ADAPTER_NOT_FOUND;
    }
    KernelScope scope(kernel);
    NET_DEVICE_POWER_STATE power = state;
    NDIS_STATUS result = NDIS_STATUS_SUCCESS;
    if (state != NetDeviceStateD0) {
        for (const auto& open : ndis_detail::OpenBindings(*block)) {
            const NDIS_STATUS status =
                DeliverToBinding(*open, NetEventSetPower, &power, sizeof(power));
            // Not counted as a failure on the way down: the binding is removed and its protocol
            // remembered for the return to D0.
            if (status == NDIS_STATUS_NOT_SUPPORTED) {
                block->unboundForPower.push_back(open->protocol);
                ndis_detail::Unbind(*block, open);
            } else if (result == NDIS_STATUS_SUCCESS) {
                result = status;
            }
        }
        block->miniport->SetPower(state);
        return result;
    }

    block->miniport->SetPower(state);
    for (const auto& open : ndis_detail::OpenBindings(*block)) {
        const NDIS_STATUS status = DeliverToBinding(*open, NetEventSetPower, &power, sizeof(power));
        if (result == NDIS_STATUS_SUCCESS) {
            result = status;
        }
    }
    // A protocol that had several bindings here is offered the adapter once, as at its arrival.
    std::vector<std::shared_ptr<ProtocolBlock>> rebind;
    // The exchange empties the member, so the next return to D0 does not rebind these again.
    // Entries A, A, B become A, B.
    for (auto& protocol : std::exchange(block->unboundForPower, {})) {
        if (std::find(rebind.begin(), rebind.end(), protocol) == rebind.end()) {
            rebind.push_back(std::move(protocol));
        }
    }
    for (const auto& protocol : rebind) {
        bool registered = false;
        {
            // The protocol may have deregistered while the adapter was without power. The flag is
            // read under the mutex, which is released before BindProtocol runs.
            std::lock_guard lock(mutex);
            registered = !protocol->deregistered;
        }
        if (registered) {
            BindProtocol(protocol, *block);
        }
    }
    return result;
}

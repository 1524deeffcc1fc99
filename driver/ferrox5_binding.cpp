// The binding list: making a binding (NDIS offers an adapter, or an application asks for one by
// name), finishing the adapter open, closing a binding with or without force, and the lookups
// every control request makes before it touches a binding.
#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// Last step of a binding's life: the caller must already have taken it off the binding list and
// closed the adapter, or never have got that far, because nothing here does either. The null tests
// serve bindings given up while being built and rely on AllocateBinding zeroing the memory.
void FreeBinding(ADAPTER_BINDING* binding) {
    if (binding->packetPool != nullptr) {
        NdisFreePacketPool(binding->packetPool);
    }
    if (binding->bufferPool != nullptr) {
        NdisFreeBufferPool(binding->bufferPool);
    }
    NdisFreeSpinLock(&binding->requestLock);
    NdisFreeSpinLock(&binding->openLock);
    if (binding->adapterName.Buffer != nullptr) {
        FreeMemory(binding->adapterName.Buffer, binding->adapterName.MaximumLength);
    }
    FreeMemory(binding, sizeof(*binding));
}

void CompleteBindRequest(PIRP irp, NTSTATUS status) {
    if (irp != nullptr) {
        CompleteIrp(irp, status, 0);
    }
}

// Allocates a binding with its pools, locks and request slots; null when memory runs out.
ADAPTER_BINDING* AllocateBinding(DRIVER_GLOBALS& globals) {
    auto* binding = static_cast<ADAPTER_BINDING*>(AllocateZeroed(sizeof(ADAPTER_BINDING)));
    if (binding == nullptr) {
        return nullptr;
    }
    binding->globals = &globals;
    binding->id = NextId(globals);
    NDIS_STATUS status;
    NdisAllocatePacketPool(&status, &binding->packetPool, kPoolDescriptors,
                           sizeof(PACKET_RESERVED));
    if (status != NDIS_STATUS_SUCCESS) {
        binding->packetPool = nullptr;
        FreeBinding(binding);
        return nullptr;
    }
    NdisAllocateBufferPool(&status, &binding->bufferPool, kPoolDescriptors);
    if (status != NDIS_STATUS_SUCCESS) {
        binding->bufferPool = nullptr;
        FreeBinding(binding);
        return nullptr;
    }
    NdisAllocateSpinLock(&binding->requestLock);
    InitializeListHead(&binding->freeRequestSlots);
    for (REQUEST_SLOT& slot : binding->requestSlots) {
        InsertTailList(&binding->freeRequestSlots, &slot.links);
    }
    NdisAllocateSpinLock(&binding->openLock);
    InitializeListHead(&binding->openInstances);
    KeInitializeEvent(&binding->closeEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&binding->unreferenced, NotificationEvent, FALSE);
    return binding;
}

// Compares addresses alone and does not look inside the candidate. The caller holds
// bindingListLock, as it must for the two finders below.
BOOLEAN OnListLocked(DRIVER_GLOBALS& globals, PVOID pointer) {
    for (PLIST_ENTRY entry = globals.bindingList.Flink; entry != &globals.bindingList;
         entry = entry->Flink) {
        if (CONTAINING_RECORD(entry, ADAPTER_BINDING, links) == pointer) {
            return TRUE;
        }
    }
    return FALSE;
}

ADAPTER_BINDING* FindByIdLocked(DRIVER_GLOBALS& globals, ULONG64 id) {
    for (PLIST_ENTRY entry = globals.bindingList.Flink; entry != &globals.bindingList;
         entry = entry->Flink) {
        auto* binding = CONTAINING_RECORD(entry, ADAPTER_BINDING, links);
        if (binding->id == id) {
            return binding;
        }
    }
    return nullptr;
}

ADAPTER_BINDING* FindByNameLocked(DRIVER_GLOBALS& globals, PNDIS_STRING name) {
    for (PLIST_ENTRY entry = globals.bindingList.Flink; entry != &globals.bindingList;
         entry = entry->Flink) {
        auto* binding = CONTAINING_RECORD(entry, ADAPTER_BINDING, links);
        if (RtlEqualUnicodeString(&binding->adapterName, name, TRUE)) {
            return binding;
        }
    }
    return nullptr;
}

// Waits until no control request but the caller's still uses the unlinked binding.
void WaitForReferences(ADAPTER_BINDING* binding, LONG allowed) {
    DRIVER_GLOBALS& globals = *binding->globals;
    for (;;) {
        NdisAcquireSpinLock(&globals.bindingListLock);
        // The caller's own reference is not waited for: with allowed 1, a count of 3 waits until
        // two others are dropped.
        if (binding->references <= allowed) {
            NdisReleaseSpinLock(&globals.bindingListLock);
            return;
        }
        // Cleared under the lock that DereferenceBinding holds for its decrement and its signal: a
        // drop after this point sets the event again, so the wait below cannot miss it. A wake-up
        // proves only that some reference went, hence the loop.
        KeClearEvent(&binding->unreferenced);
        NdisReleaseSpinLock(&globals.bindingListLock);
        KeWaitForSingleObject(&binding->unreferenced, Executive, KernelMode, FALSE, nullptr);
    }
}

}  // namespace

// The result carries no reference and the binding may be freed once the lock is dropped, so it
// serves to tell whether a name is taken. Code that goes on to use the binding calls
// ReferenceBindingByName.
ADAPTER_BINDING* FindBindingByName(DRIVER_GLOBALS& globals, PNDIS_STRING name) {
    NdisAcquireSpinLock(&globals.bindingListLock);
    ADAPTER_BINDING* found = FindByNameLocked(globals, name);
    NdisReleaseSpinLock(&globals.bindingListLock);
    return found;
}

// File handles keep an id rather than a pointer, so a handle whose binding has been closed finds
// nothing here. The count is raised under the same lock as the search, so CloseBinding cannot free
// the binding in between. A non-null result must be given back with DereferenceBinding, or handed
// to CloseBinding with holdsReference set.
ADAPTER_BINDING* ReferenceLiveBinding(DRIVER_GLOBALS& globals, ULONG64 id) {
    if (id == 0) {
        return nullptr;
    }
    NdisAcquireSpinLock(&globals.bindingListLock);
    ADAPTER_BINDING* binding = FindByIdLocked(globals, id);
    if (binding != nullptr) {
        ++binding->references;
    }
    NdisReleaseSpinLock(&globals.bindingListLock);
    return binding;
}

ADAPTER_BINDING* ReferenceBindingByName(DRIVER_GLOBALS& globals, PNDIS_STRING name) {
    NdisAcquireSpinLock(&globals.bindingListLock);
    ADAPTER_BINDING* binding = FindByNameLocked(globals, name);
    if (binding != nullptr) {
        ++binding->references;
    }
    NdisReleaseSpinLock(&globals.bindingListLock);
    return binding;
}

void DereferenceBinding(ADAPTER_BINDING* binding) {
    // Fetched first, since the binding may be freed as soon as the lock is released.
    DRIVER_GLOBALS& globals = *binding->globals;
    NdisAcquireSpinLock(&globals.bindingListLock);
    --binding->references;
    if (binding->closing) {
        // Signalled with the lock still held: the closer has to take that lock before it can go on
        // to free the binding, so the event outlives this call.
        KeSetEvent(&binding->unreferenced, IO_NO_INCREMENT, FALSE);
    }
    NdisReleaseSpinLock(&globals.bindingListLock);
}

// Serves both origins. With a null irp NDIS is offering the adapter and the result goes out
// through status; with an irp an application asked, and the irp is completed with the result, here
// or in OpenAdapterCompleteHandler. The binding keeps its own copy of the name.
void CreateBinding(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING adapterName,
                   PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    *status = NDIS_STATUS_FAILURE;
    const NDIS_HANDLE protocolHandle = ProtocolHandle(globals);
    if (protocolHandle == nullptr) {
        CompleteBindRequest(irp, STATUS_UNSUCCESSFUL);
        return;
    }
    // A second request for the same adapter, in any letter case, shares the binding.
    if (FindBindingByName(globals, adapterName) != nullptr) {
        *status = NDIS_STATUS_SUCCESS;
        CompleteBindRequest(irp, STATUS_SUCCESS);
        return;
    }

    ADAPTER_BINDING* binding = AllocateBinding(globals);
    if (binding == nullptr) {
        CompleteBindRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
        return;
    }
    // Stored before the open, since a pended open may complete on another thread and the handler
    // takes the irp from here.
    binding->pendingBindRequest = irp;
    if (irp == nullptr) {
        // CloseBinding leaves such a binding alone unless it is forced, which UnbindAdapterHandler
        // does.
        binding->boundByNdis = TRUE;
        __atomic_store_n(&globals.ndisHasBound, BOOLEAN{TRUE}, __ATOMIC_RELEASE);
    }

    // An odd length loses its last byte: 7 becomes 6, and copySize is then 8, with the zeroed last
    // two bytes ending the name.
    const USHORT nameBytes = adapterName->Length & ~USHORT{1};
    const UINT copySize = UINT{nameBytes} + sizeof(WCHAR);
    auto* nameCopy = static_cast<PWSTR>(AllocateZeroed(copySize));
    if (nameCopy == nullptr) {
        FreeBinding(binding);
        CompleteBindRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
        return;
    }
    if (nameBytes > 0) {
        NdisMoveMemory(nameCopy, adapterName->Buffer, nameBytes);
    }
    binding->adapterName.Buffer = nameCopy;
    binding->adapterName.Length = nameBytes;
    binding->adapterName.MaximumLength = static_cast<USHORT>(copySize);

    binding->medium = static_cast<NDIS_MEDIUM>(-1);
    binding->openStatus = NDIS_STATUS_FAILURE;
    binding->openErrorStatus = NDIS_STATUS_FAILURE;
    // NDIS answers with an index into this array, so its order and the count 3 passed below belong
    // together: index 1 means 802.5.
    binding->mediumArray[0] = NdisMedium802_3;
    binding->mediumArray[1] = NdisMedium802_5;
    binding->mediumArray[2] = NdisMediumDix;
    binding->bindContext = bindContext;

    // The statuses go to our stack, not the binding: a pended open may complete (and a failed
    // one free the binding) on the adapter's thread before NdisOpenAdapter returns.
    NDIS_STATUS openStatus = NDIS_STATUS_FAILURE;
    NDIS_STATUS openErrorStatus = NDIS_STATUS_FAILURE;
    NdisOpenAdapter(&openStatus, &openErrorStatus, &binding->bindingHandle,
                    &binding->selectedMediumIndex, binding->mediumArray, 3, protocolHandle, binding,
                    &binding->adapterName, 0, nullptr);
    if (openStatus == NDIS_STATUS_PENDING) {
        *status = NDIS_STATUS_PENDING;
        // From here on the binding belongs to the completion handler and may already be freed, so
        // it is not touched again.
        return;
    }
    // Finished at once: no NdisCompleteBindAdapter, the bind handler returns the status itself.
    binding->bindContext = nullptr;
    binding->openStatus = openStatus;
    binding->openErrorStatus = openErrorStatus;
    *status = openStatus;
    // Same ending as a pended open. It frees the binding on failure, so everything stored in it
    // above has to come first.
    OpenAdapterCompleteHandler(binding, openStatus, openErrorStatus);
}

void OpenAdapterCompleteHandler(NDIS_HANDLE protocolBindingContext, NDIS_STATUS status,
                                NDIS_STATUS openErrorStatus) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    DRIVER_GLOBALS& globals = *binding->globals;
    if (ProtocolHandle(globals) == nullptr) {
        return;
    }
    // Taken into locals because the failure path frees the binding before it reports to NDIS and
    // to the application.
    PIRP irp = binding->pendingBindRequest;
    binding->pendingBindRequest = nullptr;
    // A bind context is left only when the NDIS bind pended.
    NDIS_HANDLE pendedBind = binding->bindContext;

    if (status != NDIS_STATUS_SUCCESS) {
        FreeBinding(binding);
        if (pendedBind != nullptr) {
            NdisCompleteBindAdapter(pendedBind, status, openErrorStatus);
        }
        CompleteBindRequest(irp, status);
        return;
    }
    // Set before the binding is listed, so whoever finds it on the list sees its medium.
    binding->medium = binding->mediumArray[binding->selectedMediumIndex];
    NdisAcquireSpinLock(&globals.bindingListLock);
    InsertHeadList(&globals.bindingList, &binding->links);
    NdisReleaseSpinLock(&globals.bindingListLock);
    if (pendedBind != nullptr) {
        NdisCompleteBindAdapter(pendedBind, NDIS_STATUS_SUCCESS, openErrorStatus);
    }
    // Completed after the binding is listed, so an application that opens an instance as soon as
    // its bind succeeds finds the binding by name.
    CompleteBindRequest(irp, STATUS_SUCCESS);
}

// Unlinks the binding, closes its instances and the adapter, waits for remaining users and then
// frees it, in that order. It may wait, so it must not be called with a spin lock held. With
// holdsReference the caller's reference is used up whether the close goes ahead or is given up.
void CloseBinding(PNDIS_STATUS status, ADAPTER_BINDING* binding, BOOLEAN force,
                  BOOLEAN holdsReference) {
    if (binding == nullptr) {
        return;
    }
    DRIVER_GLOBALS& globals = *binding->globals;
    auto giveUp = [&] {
        if (holdsReference) {
            DereferenceBinding(binding);
        }
    };
    if (ProtocolHandle(globals) == nullptr) {
        giveUp();
        return;
    }
    NdisAcquireSpinLock(&globals.bindingListLock);
    if (!OnListLocked(globals, binding) || (binding->boundByNdis && !force)) {
        // Not live (someone else closes it), or made by NDIS: it outlives application handles.
        NdisReleaseSpinLock(&globals.bindingListLock);
        giveUp();
        return;
    }
    // Unlinking and setting closing share one hold of the lock: a second closer fails the list
    // test above, lookups take no new references, and later drops signal the event.
    RemoveEntryList(&binding->links);
    binding->closing = TRUE;
    NdisReleaseSpinLock(&globals.bindingListLock);

    for (;;) {
        NdisAcquireSpinLock(&binding->openLock);
        if (IsListEmpty(&binding->openInstances)) {
            NdisReleaseSpinLock(&binding->openLock);
            break;
        }
        CloseOpenInstance(CONTAINING_RECORD(binding->openInstances.Flink, OPEN_INSTANCE, links));
        NdisReleaseSpinLock(&binding->openLock);
    }

    // Prepared before the close call, because CloseAdapterCompleteHandler may signal it before
    // NdisCloseAdapter returns.
    KeInitializeEvent(&binding->closeEvent, NotificationEvent, FALSE);
    NDIS_STATUS closeStatus = NDIS_STATUS_FAILURE;
    NdisCloseAdapter(&closeStatus, binding->bindingHandle);
    if (closeStatus == NDIS_STATUS_PENDING) {
        KeWaitForSingleObject(&binding->closeEvent, Executive, KernelMode, FALSE, nullptr);
        *status = binding->closeStatus;
        KeResetEvent(&binding->closeEvent);
    } else {
        binding->closeStatus = closeStatus;
        KeSetEvent(&binding->closeEvent, IO_NO_INCREMENT, FALSE);
    }

    // Requests that found the binding before it was unlinked may still be using its pools, slots
    // and locks.
    WaitForReferences(binding, holdsReference ? 1 : 0);
    FreeBinding(binding);
}

void CloseAdapterCompleteHandler(NDIS_HANDLE protocolBindingContext, NDIS_STATUS status) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    if (ProtocolHandle(*binding->globals) == nullptr) {
        return;
    }
    // Written before the event is set, since CloseBinding reads it and frees the binding once it
    // wakes.
    binding->closeStatus = status;
    KeSetEvent(&binding->closeEvent, IO_NO_INCREMENT, FALSE);
}

void BindAdapterHandler(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName,
                        PVOID /*systemSpecific1*/, PVOID /*systemSpecific2*/) {
    CreateBinding(status, bindContext, deviceName, nullptr);
}

void UnbindAdapterHandler(PNDIS_STATUS status, NDIS_HANDLE protocolBindingContext,
                          NDIS_HANDLE /*unbindContext*/) {
    *status = NDIS_STATUS_SUCCESS;
    CloseBinding(status, static_cast<ADAPTER_BINDING*>(protocolBindingContext), TRUE);
}

}  // namespace ferrox5

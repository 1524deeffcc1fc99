// Loading and unloading: registration as an NDIS protocol (5.0, else 4.0), the control device
// and its DOS name, the Plug and Play answers, and the driver's small helpers.
#include <cstring>

#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// The globals of one simulated computer's copy of the driver.
class GlobalsComponent : public KernelComponent {
  public:
    // Zeroed here so that the first DriverEntry, which reads lastId before clearing the globals,
    // finds 0 and not garbage.
    explicit GlobalsComponent(Kernel&) { NdisZeroMemory(&globals, sizeof(globals)); }
    DRIVER_GLOBALS globals;
};

const WCHAR kDosDevicesPrefix[] = u"\\DosDevices\\";
constexpr USHORT kDevicePrefixChars = 8;  // "\Device\"

// "\DosDevices\" + the device name behind "\Device\", in a zeroed buffer of the device name's
// length + 26 bytes. STATUS_UNSUCCESSFUL for a device name too short to have a last part.
NTSTATUS MakeLinkName(PUNICODE_STRING link, PUNICODE_STRING deviceName) {
    NdisZeroMemory(link, sizeof(*link));
    // Lengths are in bytes: 18 bytes are 9 characters, the 8 of the prefix and at least one behind
    // it. The link is already zeroed, so after a failure FreeLinkName finds a null Buffer and does
    // nothing.
    if (deviceName->Length < 18) {
        return STATUS_UNSUCCESSFUL;
    }
    // For "\Device\Ferrox5" (15 characters, 30 bytes) the buffer has 56 bytes: 24 of prefix and 30
    // - 16 = 14 of tail make a Length of 38, and the zeroes left behind them terminate the string.
    const UINT size = deviceName->Length + 26;
    auto* buffer = static_cast<PWSTR>(AllocateZeroed(size));
    if (buffer == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const USHORT prefixBytes = sizeof(kDosDevicesPrefix) - sizeof(WCHAR);
    const USHORT tailBytes = deviceName->Length - kDevicePrefixChars * sizeof(WCHAR);
    NdisMoveMemory(buffer, kDosDevicesPrefix, prefixBytes);
    NdisMoveMemory(reinterpret_cast<UCHAR*>(buffer) + prefixBytes,
                   deviceName->Buffer + kDevicePrefixChars, tailBytes);
    link->Buffer = buffer;
    link->Length = prefixBytes + tailBytes;
    // FreeLinkName hands this value back as the allocation size, so it must stay the size that was
    // allocated.
    link->MaximumLength = static_cast<USHORT>(size);
    return STATUS_SUCCESS;
}

void FreeLinkName(PUNICODE_STRING link) {
    if (link->Buffer != nullptr) {
        FreeMemory(link->Buffer, link->MaximumLength);
        link->Buffer = nullptr;
    }
}

// NDIS calls these entries without asking whether the driver cares, so each needs a real function
// even where there is nothing to do.
void DoNothingReset(NDIS_HANDLE, NDIS_STATUS) {}
void DoNothingReceiveComplete(NDIS_HANDLE) {}
void DoNothingStatus(NDIS_HANDLE, NDIS_STATUS, PVOID, UINT) {}
void DoNothingStatusComplete(NDIS_HANDLE) {}

// One table serves both registration attempts; DriverEntry changes just the version and the size
// it passes for the second.
void FillCharacteristics(NDIS_PROTOCOL_CHARACTERISTICS* characteristics) {
    NdisZeroMemory(characteristics, sizeof(*characteristics));
    characteristics->MajorNdisVersion = 5;
    characteristics->MinorNdisVersion = 0;
    characteristics->Flags = 0;
    characteristics->OpenAdapterCompleteHandler = OpenAdapterCompleteHandler;
    characteristics->CloseAdapterCompleteHandler = CloseAdapterCompleteHandler;
    characteristics->SendCompleteHandler = SendCompleteHandler;
    characteristics->TransferDataCompleteHandler = TransferDataCompleteHandler;
    characteristics->ResetCompleteHandler = DoNothingReset;
    characteristics->RequestCompleteHandler = RequestCompleteHandler;
    characteristics->ReceiveHandler = ReceiveHandler;
    characteristics->ReceiveCompleteHandler = DoNothingReceiveComplete;
    characteristics->StatusHandler = DoNothingStatus;
    characteristics->StatusCompleteHandler = DoNothingStatusComplete;
    NdisInitUnicodeString(&characteristics->Name, FERROX5_SERVICE_NAME);
    // Without this handler NDIS indicates received frames through ReceiveHandler, which leaves a
    // single receive path.
    characteristics->ReceivePacketHandler = nullptr;
    characteristics->BindAdapterHandler = BindAdapterHandler;
    characteristics->UnbindAdapterHandler = UnbindAdapterHandler;
    characteristics->PnPEventHandler = PnPEventHandler;
    characteristics->UnloadHandler = nullptr;
}

// The release store pairs with the acquire load in ProtocolHandle. The driver itself stores only
// null here; a live handle is written by NDIS during registration.
void SetProtocolHandle(DRIVER_GLOBALS& globals, NDIS_HANDLE handle) {
    __atomic_store_n(&globals.protocolHandle, handle, __ATOMIC_RELEASE);
}

}  // namespace

// Each simulated computer has its own globals, chosen by the kernel the calling thread runs under.
// The dereference after the check relies on the bug check not returning.
DRIVER_GLOBALS& Globals() {
    Kernel* kernel = CurrentKernel();
    if (kernel == nullptr) {
        KeBugCheckMessage("Ferrox5 entered on a thread without a kernel");
    }
    return kernel->Component<GlobalsComponent>().globals;
}

NDIS_HANDLE ProtocolHandle(const DRIVER_GLOBALS& globals) {
    return __atomic_load_n(&globals.protocolHandle, __ATOMIC_ACQUIRE);
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING /*registryPath*/) {
    DRIVER_GLOBALS& globals = Globals();
    // Ids go on from the driver's previous load in this computer, so that they are never given
    // twice even to a handle that outlived an unload.
    const ULONG64 lastId = globals.lastId;
    NdisZeroMemory(&globals, sizeof(globals));
    globals.lastId = lastId;
    globals.wdm = IoIsWdmVersionAvailable(1, 0x10);
    // The lock and the list must be ready before registration, because the bind handler can
    // already run inside that call.
    NdisAllocateSpinLock(&globals.bindingListLock);
    InitializeListHead(&globals.bindingList);
    globals.driverObject = driverObject;

    NDIS_PROTOCOL_CHARACTERISTICS characteristics;
    FillCharacteristics(&characteristics);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    // NDIS writes the handle through our pointer before it binds, so the bind handler that runs
    // inside the call already finds it.
    NdisRegisterProtocol(&status, &globals.protocolHandle, &characteristics,
                         sizeof(NDIS50_PROTOCOL_CHARACTERISTICS));
    if (status != NDIS_STATUS_SUCCESS) {
        // The version and the structure size must change together, since NDIS checks one against
        // the other.
        characteristics.MajorNdisVersion = 4;
        characteristics.MinorNdisVersion = 0;
        NdisRegisterProtocol(&status, &globals.protocolHandle, &characteristics,
                             sizeof(NDIS40_PROTOCOL_CHARACTERISTICS));
        if (status != NDIS_STATUS_SUCCESS) {
            SetProtocolHandle(globals, nullptr);
            globals.driverObject = nullptr;
            return status;
        }
    }

    // Filled in before the device is created, so no request can reach an entry that is not yet
    // set.
    driverObject->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchCleanupClose;
    driverObject->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanupClose;
    driverObject->MajorFunction[IRP_MJ_READ] = DispatchRead;
    driverObject->MajorFunction[IRP_MJ_WRITE] = DispatchWrite;
    driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driverObject->DriverUnload = DriverUnload;

    UNICODE_STRING deviceName;
    RtlInitUnicodeString(&deviceName, FERROX5_DEVICE_NAME);
    PDEVICE_OBJECT device = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(driverObject, 0, &deviceName, FILE_DEVICE_TRANSPORT, 0, FALSE,
                                   &device))) {
        // A driver that does not load must not stay registered: NDIS would go on calling
        // handlers of code that is about to go away.
        NDIS_STATUS ignored;
        NdisDeregisterProtocol(&ignored, ProtocolHandle(globals));
        SetProtocolHandle(globals, nullptr);
        globals.driverObject = nullptr;
        return STATUS_UNSUCCESSFUL;
    }

    UNICODE_STRING link;
    // A missing link does not fail the load: linkCreated stays FALSE from the zeroing above and
    // DriverUnload then skips the deletion. The string is freed at once, and unload builds it
    // again.
    if (NT_SUCCESS(MakeLinkName(&link, &deviceName))) {
        globals.linkCreated = NT_SUCCESS(IoCreateSymbolicLink(&link, &deviceName));
        FreeLinkName(&link);
    }

    // Makes the I/O manager describe read and write buffers with an MDL, which DispatchRead needs:
    // it fails a read that has none.
    device->Flags |= DO_DIRECT_IO;
    return STATUS_SUCCESS;
}

// The device goes first so that no new opens arrive, then the bindings, then the protocol
// registration they depend on. The list lock goes last, because the loop over the bindings uses
// it.
void DriverUnload(PDRIVER_OBJECT driverObject) {
    DRIVER_GLOBALS& globals = Globals();
    // IoDeleteDevice takes the device off this list, so the head is read afresh each round.
    while (driverObject->DeviceObject != nullptr) {
        IoDeleteDevice(driverObject->DeviceObject);
    }

    for (;;) {
        NdisAcquireSpinLock(&globals.bindingListLock);
        ADAPTER_BINDING* binding = nullptr;
        if (!IsListEmpty(&globals.bindingList)) {
            binding = CONTAINING_RECORD(globals.bindingList.Flink, ADAPTER_BINDING, links);
        }
        NdisReleaseSpinLock(&globals.bindingListLock);
        if (binding == nullptr) {
            break;
        }
        NDIS_STATUS status = NDIS_STATUS_SUCCESS;
        // Called with the list lock released. The loop ends only if the binding has left the list
        // by the time this returns; otherwise the same head would be picked again.
        CloseBinding(&status, binding, TRUE);
    }
    NDIS_STATUS status;
    NdisDeregisterProtocol(&status, ProtocolHandle(globals));
    SetProtocolHandle(globals, nullptr);

    if (globals.linkCreated) {
        UNICODE_STRING deviceName;
        UNICODE_STRING link;
        RtlInitUnicodeString(&deviceName, FERROX5_DEVICE_NAME);
        if (NT_SUCCESS(MakeLinkName(&link, &deviceName))) {
            IoDeleteSymbolicLink(&link);
            FreeLinkName(&link);
        }
        globals.linkCreated = FALSE;
    }
    NdisFreeSpinLock(&globals.bindingListLock);
    // The globals are not zeroed here, so lastId survives for the next load.
    globals.driverObject = nullptr;
}

NDIS_STATUS PnPEventHandler(NDIS_HANDLE /*protocolBindingContext*/, PNET_PNP_EVENT netPnPEvent) {
    if (netPnPEvent == nullptr) {
        return NDIS_STATUS_NOT_SUPPORTED;
    }
    switch (netPnPEvent->NetEvent) {
        case NetEventSetPower: {
            // A missing or short buffer leaves the state unspecified and is refused like any state
            // other than D0.
            NET_DEVICE_POWER_STATE state = NetDeviceStateUnspecified;
            if (netPnPEvent->Buffer != nullptr && netPnPEvent->BufferLength >= sizeof(state)) {
                std::memcpy(&state, netPnPEvent->Buffer, sizeof(state));
            }
            return state == NetDeviceStateD0 ? NDIS_STATUS_SUCCESS : NDIS_STATUS_NOT_SUPPORTED;
        }
        case NetEventQueryPower:
        case NetEventQueryRemoveDevice:
        case NetEventCancelRemoveDevice:
        case NetEventReconfigure:
        case NetEventBindsComplete:
            return NDIS_STATUS_SUCCESS;
        default:
            return NDIS_STATUS_NOT_SUPPORTED;
    }
}

// Callers count on the zeroes, as MakeLinkName does for its terminator. Returns null on failure.
PVOID AllocateZeroed(UINT length) {
    PVOID memory = nullptr;
    if (NdisAllocateMemory(&memory, length, 0, NdisAnyPhysicalAddress()) != NDIS_STATUS_SUCCESS) {
        return nullptr;
    }
    NdisZeroMemory(memory, length);
    return memory;
}

// The length must be the one allocated, so owners keep it beside the pointer, as FILTER_PROGRAM
// does.
void FreeMemory(PVOID memory, UINT length) {
    NdisFreeMemory(memory, length, 0);
}

ULONG ReadUlong(const void* buffer, ULONG length) {
    ULONG value = 0;
    // Copies at most four bytes, at any alignment. A short buffer fills the low bytes on a
    // little-endian machine: 34 12 with length 2 gives 0x1234, and length 0 gives 0.
    std::memcpy(&value, buffer, length < sizeof(value) ? length : sizeof(value));
    return value;
}

// Must run in the context of the process that owns the address. On success the caller owns the
// MDL, and the returned pointer holds until UnlockUserBuffer; on failure *mdl stays null and every
// step taken is undone.
UCHAR* LockUserBuffer(ULONG address, ULONG length, PMDL* mdl) {
    *mdl = nullptr;
    PMDL made =
        IoAllocateMdl(reinterpret_cast<PVOID>(ULONG_PTR{address}), length, FALSE, FALSE, nullptr);
    if (made == nullptr) {
        return nullptr;
    }
    // Where Windows raises for a bad user range, our probe answers with a status.
    if (!NT_SUCCESS(MmProbeAndLockPages(made, UserMode, IoModifyAccess))) {
        IoFreeMdl(made);
        return nullptr;
    }
    auto* system = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(made, NormalPagePriority));
    if (system == nullptr) {
        // The pages are locked by now, so they must be unlocked before their MDL is freed.
        MmUnlockPages(made);
        IoFreeMdl(made);
        return nullptr;
    }
    *mdl = made;
    return system;
}

// Accepts null, because a request without an information buffer has no MDL and
// RequestCompleteHandler calls this regardless. The caller's own pointer is not cleared.
void UnlockUserBuffer(PMDL mdl) {
    if (mdl != nullptr) {
        MmUnlockPages(mdl);
        IoFreeMdl(mdl);
    }
}

}  // namespace ferrox5

// Stands outside the namespace to match the declaration in the shared interface header, so a
// loader needs none of the driver's internal headers.
NTSTATUS Ferrox5DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
    return ferrox5::DriverEntry(driverObject, registryPath);
}

/*
 * Passes OID requests from user mode to network adapters through NDIS and lists the adapters that
 * can be reached. NdisUioDriverEntry makes the device and registers the protocol; NDIS then calls
 * Bind for an adapter, which adds a UioBinding and opens it. A control request enters at
 * DispatchDeviceControl: QueryBinding answers from the list, while OidRequest finds a binding by
 * name and hands its handle to NdisRequest. FinishRequest ends a forwarded request, called either
 * by OidRequest itself or later by RequestComplete. The bindings live in UioState under its mutex,
 * which is released before calls into NDIS.
 */
#include "ndisuio/ndisuio_driver.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/kernel.h"
#include "ddk/ndis.h"
#include "ndisuio/ndisuio_defs.h"
#include "win32/le.h"

// METHOD_BUFFERED matters to the handlers below: input and output share one system buffer, so
// input must be read before the answer is written over it.
static_assert(IOCTL_NDISUIO_QUERY_OID_VALUE ==
              CTL_CODE(FILE_DEVICE_NETWORK, 0x201, METHOD_BUFFERED, FILE_ANY_ACCESS));
static_assert(IOCTL_NDISUIO_QUERY_BINDING ==
              CTL_CODE(FILE_DEVICE_NETWORK, 0x203, METHOD_BUFFERED, FILE_ANY_ACCESS));
static_assert(IOCTL_NDISUIO_SET_OID_VALUE ==
              CTL_CODE(FILE_DEVICE_NETWORK, 0x205, METHOD_BUFFERED, FILE_ANY_ACCESS));

namespace {

const WCHAR kDeviceName[] = u"\\Device\\Uio1";
const WCHAR kLinkName[] = u"\\DosDevices\\UIO1:";
const WCHAR kProtocolName[] = u"NDISUIO";
constexpr std::u16string_view kDevicePrefix = u"\\Device\\";

// One adapter the driver is bound to. Kept until the driver unloads, even after its unbind: a
// request that was in flight when the adapter left still completes against it.
struct UioBinding {
    std::u16string name;  // the device name without "\Device\"
    // Filled in by NdisOpenAdapter. Requests take it only from a listed binding, so a
    // half-finished open is not used.
    NDIS_HANDLE handle = nullptr;
    NDIS_HANDLE bindContext = nullptr;    // while the open pends
    NDIS_HANDLE unbindContext = nullptr;  // while the close pends
    UINT medium = 0;
    bool listed = false;  // open and not leaving: the binding list and requests find it
};

// One OID request on its way to an adapter.
struct UioRequest {
    // Must stay the first member: RequestComplete gets back just the NDIS_REQUEST pointer and
    // casts it to the whole UioRequest.
    NDIS_REQUEST request;
    PIRP irp;
    bool query;
};

class UioState final : public KernelComponent {
  public:
    explicit UioState(Kernel&) {}

    // Not recursive, so it must not be held across NDIS calls that can run Bind, Unbind or a
    // completion handler on the same thread: those lock it too.
    std::mutex mutex;
    NDIS_HANDLE protocol = nullptr;
    // Held by pointer because NDIS keeps a binding's address as its context; growing the vector
    // must not move the object.
    std::vector<std::unique_ptr<UioBinding>> bindings;  // in the order they were bound
    std::function<std::u16string(std::u16string_view)> describe;
    bool linked = false;
};

UioState& State() {
    return CurrentKernel()->Component<UioState>();
}

// Compares without regard to case for a to z alone ('a', 97, folds to 'A', 65); other characters
// must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// Ends a request and hands back its status, so dispatch routines can return the call directly. The
// status comes from the parameter because the IRP must not be touched after IoCompleteRequest. A
// failure reports zero bytes whatever the caller passed.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// The adapter's answer in the driver's terms: what user mode learns of a failed request.
NTSTATUS StatusOf(NDIS_STATUS status) {
    switch (status) {
        case NDIS_STATUS_SUCCESS:
            return STATUS_SUCCESS;
        case NDIS_STATUS_BUFFER_TOO_SHORT:
        case NDIS_STATUS_INVALID_LENGTH:
            return STATUS_BUFFER_TOO_SMALL;
        case NDIS_STATUS_INVALID_OID:
        case NDIS_STATUS_NOT_SUPPORTED:
            return STATUS_NOT_SUPPORTED;
        case NDIS_STATUS_ADAPTER_REMOVED:
        case NDIS_STATUS_CLOSING:
            return STATUS_DEVICE_DOES_NOT_EXIST;
        default:
            return STATUS_UNSUCCESSFUL;
    }
}

// The device name a request points at: wide characters up to a NUL, every one of them inside the
// calling process's I/O window. Copied out at once, since the process may change its window.
NTSTATUS ReadCallerName(ULONG address, std::u16string* name) {
    // The address means something only in the caller's address space, so this has to run while
    // that process is the current one. On failure the name may already hold some characters.
    IoProcess* process = CurrentIoProcess();
    if (process == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    // The bound is inclusive: a name of exactly kNdisUioMaxNameChars characters still needs one
    // more step to find its NUL.
    for (size_t i = 0; i <= kNdisUioMaxNameChars; ++i) {
        // Computed in 64 bits so that an address near 4 GB cannot wrap to zero. From 0xFFFFFFFE
        // the first character ends exactly at the limit and is allowed; the second would start at
        // 0x100000000 and is refused.
        const unsigned long long at = address + 2ULL * i;
        if (at + 2 > 0x100000000ULL) {
            return STATUS_ACCESS_VIOLATION;
        }
        // Translated one character at a time, so a short name that ends right at the edge of the
        // window is still accepted.
        const BYTE* unit = process->Memory().Translate(static_cast<ULONG>(at), 2);
        if (unit == nullptr) {
            return STATUS_ACCESS_VIOLATION;
        }
        const char16_t c = le::Load<uint16_t>(unit);
        if (c == 0) {
            return STATUS_SUCCESS;
        }
        name->push_back(c);
    }
    return STATUS_INVALID_PARAMETER;  // not terminated within the longest name
}

// The caller holds the mutex. Entries left behind by an unbind are skipped, so an adapter bound
// again under the same name is found through its newer entry.
UioBinding* FindListed(UioState& state, std::u16string_view name) {
    for (const auto& binding : state.bindings) {
        if (binding->listed && SameName(binding->name, name)) {
            return binding.get();
        }
    }
    return nullptr;
}

// Takes ownership of the request and completes its IRP, so it must run exactly once for a request.
void FinishRequest(UioRequest* request, NDIS_STATUS ndisStatus) {
    PIRP irp = request->irp;
    ULONG_PTR information = 0;
    if (ndisStatus == NDIS_STATUS_SUCCESS && request->query) {
        // The answer lies behind the fixed header in the same buffer, so the header counts as
        // well: 6 bytes from the adapter give kUioDataOffset + 6. A set reports 0.
        information = kUioDataOffset + request->request.DATA.QUERY_INFORMATION.BytesWritten;
    }
    delete request;
    Complete(irp, StatusOf(ndisStatus), information);
}

// Failures found before the request reaches NDIS complete the IRP at once with their own status.
// From IoMarkIrpPending on, the result travels in the IRP alone.
NTSTATUS OidRequest(PIRP irp, bool query) {
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    if (parameters.InputBufferLength < kUioDataOffset) {
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    auto* buffer = static_cast<BYTE*>(irp->AssociatedIrp.SystemBuffer);
    const ULONG oid = le::Load<ULONG>(buffer + kUioOidOffset);
    std::u16string name;
    const NTSTATUS read = ReadCallerName(le::Load<ULONG>(buffer + kUioDeviceNameOffset), &name);
    if (!NT_SUCCESS(read)) {
        return Complete(irp, read, 0);
    }
    UioState& state = State();
    // The handle is copied out under the lock and stays null when no listed binding has the name.
    NDIS_HANDLE handle = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (UioBinding* binding = FindListed(state, name)) {
            handle = binding->handle;
        }
    }
    if (handle == nullptr) {
        return Complete(irp, STATUS_OBJECT_NAME_NOT_FOUND, 0);
    }
    // The data area is the rest of the system buffer: all of the output for a query, the bytes
    // sent for a set.
    const ULONG dataLength = query ? (parameters.OutputBufferLength > kUioDataOffset
                                          ? parameters.OutputBufferLength - ULONG{kUioDataOffset}
                                          : 0)
                                   : parameters.InputBufferLength - ULONG{kUioDataOffset};
    // On the heap because a pending request outlives this call; FinishRequest deletes it.
    auto* request = new UioRequest{};
    request->irp = irp;
    request->query = query;
    request->request.RequestType = query ? NdisRequestQueryInformation : NdisRequestSetInformation;
    // Sets are filled in through the query member too: NDIS lays out the OID, buffer and length
    // alike in both.
    auto& info = request->request.DATA.QUERY_INFORMATION;
    info.Oid = oid;
    // The adapter works directly in the system buffer, with no copy between. A query with an
    // output buffer of kUioDataOffset + 4 bytes offers it 4 bytes; one with no room behind the
    // header passes null and length 0.
    info.InformationBuffer = dataLength > 0 ? buffer + kUioDataOffset : nullptr;
    info.InformationBufferLength = dataLength;
    // Has to come before NdisRequest: the completion can run before that call returns, and the IRP
    // is then no longer ours to mark.
    IoMarkIrpPending(irp);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRequest(&status, handle, &request->request);
    if (status != NDIS_STATUS_PENDING) {
        FinishRequest(request, status);
    }
    // Also returned when FinishRequest has just run, since an IRP marked pending must be answered
    // with STATUS_PENDING. Neither the IRP nor the request may be used here any more.
    return STATUS_PENDING;
}

// Lets a caller list the adapters by asking for index 0, 1, 2 and so on until
// STATUS_NO_MORE_ENTRIES. The index is a position among the listed bindings at that moment, so it
// can shift when an adapter comes or goes.
NTSTATUS QueryBinding(PIRP irp) {
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    if (parameters.InputBufferLength < sizeof(ULONG)) {
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    auto* buffer = static_cast<BYTE*>(irp->AssociatedIrp.SystemBuffer);
    const ULONG index = le::Load<ULONG>(buffer);
    UioState& state = State();
    std::u16string name;
    {
        std::lock_guard lock(state.mutex);
        ULONG seen = 0;
        for (const auto& binding : state.bindings) {
            // The count advances for listed bindings only. With three bindings of which the second
            // is leaving, index 1 yields the third.
            if (binding->listed && seen++ == index) {
                name = binding->name;
                break;
            }
        }
    }
    // An empty name means that the index was past the end.
    if (name.empty()) {
        return Complete(irp, STATUS_NO_MORE_ENTRIES, 0);
    }
    const std::u16string description = state.describe ? state.describe(name) : name;
    const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(WCHAR));
    const ULONG descrBytes = static_cast<ULONG>(description.size() * sizeof(WCHAR));
    const ULONG nameOffset = sizeof(NDISUIO_QUERY_BINDING);
    const ULONG descrOffset = nameOffset + nameBytes + sizeof(WCHAR);
    // Both strings get a NUL that their byte counts leave out. With a 5-character name and a
    // 3-character description, the name takes 10 bytes, the description starts 12 bytes after the
    // name does, and the total is the header plus 20.
    const ULONG total = descrOffset + descrBytes + sizeof(WCHAR);
    if (parameters.OutputBufferLength < total) {
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    // Clearing supplies both NULs. It also wipes the input, which is why the index was loaded
    // earlier.
    std::memset(buffer, 0, total);
    const NDISUIO_QUERY_BINDING answer{index, nameOffset, nameBytes, descrOffset, descrBytes};
    std::memcpy(buffer, &answer, sizeof(answer));
    std::memcpy(buffer + nameOffset, name.data(), nameBytes);
    std::memcpy(buffer + descrOffset, description.data(), descrBytes);
    return Complete(irp, STATUS_SUCCESS, total);
}

// Nothing is kept per handle, so create, cleanup and close have nothing to set up or free.
NTSTATUS DispatchOpenClose(PDEVICE_OBJECT, PIRP irp) {
    return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT, PIRP irp) {
    switch (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode) {
        case IOCTL_NDISUIO_QUERY_OID_VALUE:
            return OidRequest(irp, true);
        case IOCTL_NDISUIO_SET_OID_VALUE:
            return OidRequest(irp, false);
        case IOCTL_NDISUIO_QUERY_BINDING:
            return QueryBinding(irp);
        default:
            return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

// Finishes a bind whose NdisOpenAdapter returned pending. The context is the UioBinding that Bind
// passed to that call.
void OpenComplete(NDIS_HANDLE context, NDIS_STATUS status, NDIS_STATUS openError) {
    auto* binding = static_cast<UioBinding*>(context);
    UioState& state = State();
    NDIS_HANDLE bindContext = nullptr;
    {
        std::lock_guard lock(state.mutex);
        binding->listed = status == NDIS_STATUS_SUCCESS;
        // Taken and cleared under the lock, then used after it is released.
        bindContext = std::exchange(binding->bindContext, nullptr);
    }
    NdisCompleteBindAdapter(bindContext, status, openError);
}

// Finishes an unbind whose close was pending. Unbind has already unlisted the binding, and the
// object stays in the list until Unload.
void CloseComplete(NDIS_HANDLE context, NDIS_STATUS status) {
    auto* binding = static_cast<UioBinding*>(context);
    UioState& state = State();
    NDIS_HANDLE unbindContext = nullptr;
    {
        std::lock_guard lock(state.mutex);
        unbindContext = std::exchange(binding->unbindContext, nullptr);
    }
    NdisCompleteUnbindAdapter(unbindContext, status);
}

void RequestComplete(NDIS_HANDLE, PNDIS_REQUEST request, NDIS_STATUS status) {
    FinishRequest(reinterpret_cast<UioRequest*>(request), status);
}

// NDIS calls this for an adapter to bind to. The result goes out through status, or through
// OpenComplete if the open pends.
void Bind(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName, PVOID, PVOID) {
    UioState& state = State();
    std::u16string_view full(deviceName->Buffer, deviceName->Length / sizeof(WCHAR));
    // Strips the prefix, so "\Device\NIC1" is stored as "NIC1". A name that is nothing but the
    // prefix is kept whole, so that stripping cannot leave the empty name QueryBinding reads as
    // not found.
    if (full.size() > kDevicePrefix.size() &&
        SameName(full.substr(0, kDevicePrefix.size()), kDevicePrefix)) {
        full.remove_prefix(kDevicePrefix.size());
    }
    UioBinding* binding = nullptr;
    NDIS_HANDLE protocol = nullptr;
    {
        std::lock_guard lock(state.mutex);
        // Added before the open because NDIS needs its address as the context. It stays unlisted
        // until the open succeeds; after a failed open it remains, unlisted.
        state.bindings.push_back(std::make_unique<UioBinding>());
        binding = state.bindings.back().get();
        binding->name = std::u16string(full);
        binding->bindContext = bindContext;
        protocol = state.protocol;
    }
    // Ethernet is the one medium offered, so the index NDIS returns in medium is 0 on success.
    NDIS_MEDIUM media[] = {NdisMedium802_3};
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(status, &openError, &binding->handle, &binding->medium, media, 1, protocol,
                    binding, deviceName, 0, nullptr);
    if (*status == NDIS_STATUS_PENDING) {
        return;  // OpenComplete finishes the bind
    }
    std::lock_guard lock(state.mutex);
    // The open ended inside the call: NDIS takes the result from status, and OpenComplete does not
    // run for it.
    binding->bindContext = nullptr;
    binding->listed = *status == NDIS_STATUS_SUCCESS;
}

// Hides the binding from new requests before closing the adapter. The object is not freed, since
// requests and a pending close still refer to it.
void Unbind(PNDIS_STATUS status, NDIS_HANDLE context, NDIS_HANDLE unbindContext) {
    auto* binding = static_cast<UioBinding*>(context);
    UioState& state = State();
    {
        std::lock_guard lock(state.mutex);
        binding->listed = false;  // no new request reaches it
        // Stored before the close starts, because CloseComplete may need it before
        // NdisCloseAdapter returns.
        binding->unbindContext = unbindContext;
    }
    NdisCloseAdapter(status, binding->handle);
    if (*status != NDIS_STATUS_PENDING) {
        std::lock_guard lock(state.mutex);
        binding->unbindContext = nullptr;
    }
}

// The handlers below fill slots in the protocol table for work this driver does not start: it
// sends no packets and asks for no transfers or resets.
void IgnoreStatus(NDIS_HANDLE, NDIS_STATUS, PVOID, UINT) {}
void IgnoreHandle(NDIS_HANDLE) {}
void IgnoreReset(NDIS_HANDLE, NDIS_STATUS) {}
void IgnoreSend(NDIS_HANDLE, PNDIS_PACKET, NDIS_STATUS) {}
void IgnoreTransfer(NDIS_HANDLE, PNDIS_PACKET, NDIS_STATUS, UINT) {}
// The driver offers no frame path: received frames are not taken.
NDIS_STATUS IgnoreReceive(NDIS_HANDLE, NDIS_HANDLE, PVOID, UINT, PVOID, UINT, UINT) {
    return NDIS_STATUS_NOT_ACCEPTED;
}
// Agrees to every event, so the driver does not hold up a power or plug and play change.
NDIS_STATUS AcceptPnP(NDIS_HANDLE, PNET_PNP_EVENT) {
    return NDIS_STATUS_SUCCESS;
}

void Unload(PDRIVER_OBJECT driverObject) {
    UioState& state = State();
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    // Comes first and without the mutex: NDIS may call Unbind from here, which locks it. The
    // bindings are freed last because NDIS uses them as contexts until then.
    NdisDeregisterProtocol(&status, state.protocol);
    if (state.linked) {
        UNICODE_STRING link;
        RtlInitUnicodeString(&link, kLinkName);
        IoDeleteSymbolicLink(&link);
    }
    // IoDeleteDevice takes the device off the driver's list, so the head moves on until none is
    // left.
    while (driverObject->DeviceObject != nullptr) {
        IoDeleteDevice(driverObject->DeviceObject);
    }
    std::lock_guard lock(state.mutex);
    state.protocol = nullptr;
    state.linked = false;
    state.bindings.clear();
}

}  // namespace

NTSTATUS NdisUioDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING) {
    UioState& state = State();
    UNICODE_STRING deviceName;
    RtlInitUnicodeString(&deviceName, kDeviceName);
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status =
        IoCreateDevice(driverObject, 0, &deviceName, FILE_DEVICE_NETWORK, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, kLinkName);
    // A missing link does not fail the load. The result is kept so that just a link that was made
    // gets deleted.
    state.linked = NT_SUCCESS(IoCreateSymbolicLink(&link, &deviceName));
    driverObject->MajorFunction[IRP_MJ_CREATE] = DispatchOpenClose;
    driverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchOpenClose;
    driverObject->MajorFunction[IRP_MJ_CLEANUP] = DispatchOpenClose;
    driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driverObject->DriverUnload = Unload;

    // Zeroed, so handlers not set below are null. The device and its dispatch routines are ready
    // before registration, during which adapters can already be bound.
    NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
    characteristics.MajorNdisVersion = 5;
    characteristics.OpenAdapterCompleteHandler = OpenComplete;
    characteristics.CloseAdapterCompleteHandler = CloseComplete;
    characteristics.SendCompleteHandler = IgnoreSend;
    characteristics.TransferDataCompleteHandler = IgnoreTransfer;
    characteristics.ResetCompleteHandler = IgnoreReset;
    characteristics.RequestCompleteHandler = RequestComplete;
    characteristics.ReceiveHandler = IgnoreReceive;
    characteristics.ReceiveCompleteHandler = IgnoreHandle;
    characteristics.StatusHandler = IgnoreStatus;
    characteristics.StatusCompleteHandler = IgnoreHandle;
    characteristics.BindAdapterHandler = Bind;
    characteristics.UnbindAdapterHandler = Unbind;
    characteristics.PnPEventHandler = AcceptPnP;
    RtlInitUnicodeString(&characteristics.Name, kProtocolName);
    NDIS_STATUS registered = NDIS_STATUS_FAILURE;
    // The handle is stored before NDIS binds (inside this call), so Bind reads it from the state.
    NdisRegisterProtocol(&registered, &state.protocol, &characteristics, sizeof(characteristics));
    if (registered != NDIS_STATUS_SUCCESS) {
        // CE's NDIS may know only 4.0 characteristics; the driver needs nothing of 5.0.
        characteristics.MajorNdisVersion = 4;
        // The size has to match the announced version, so the shorter 4.0 structure is passed with
        // version 4.
        NdisRegisterProtocol(&registered, &state.protocol, &characteristics,
                             sizeof(NDIS40_PROTOCOL_CHARACTERISTICS));
    }
    // Both attempts failed. The link and the device are undone here because the unload routine is
    // not called for a driver whose entry fails.
    if (registered != NDIS_STATUS_SUCCESS) {
        if (state.linked) {
            IoDeleteSymbolicLink(&link);
            state.linked = false;
        }
        IoDeleteDevice(device);
        return STATUS_UNSUCCESSFUL;
    }
    return STATUS_SUCCESS;
}

void SetNdisUioDescriptions(Kernel& kernel,
                            std::function<std::u16string(std::u16string_view)> describe) {
    // Uses the kernel passed in, so unlike State() it does not depend on a current kernel.
    UioState& state = kernel.Component<UioState>();
    std::lock_guard lock(state.mutex);
    state.describe = std::move(describe);
}

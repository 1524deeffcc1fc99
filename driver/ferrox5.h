// Ferrox5's own records and the operations its parts share: the driver's global state, one
// AdapterBinding per bound adapter, one OpenInstance per application open, the request slots
// and the protocol-reserved area of the packet descriptors.
#pragma once

#include "ddk/io.h"
#include "ddk/ke_bug.h"
#include "ddk/ndis.h"
#include "driver/ferrox5_filter.h"
#include "driver/ferrox5_interface.h"
#include "win32/interlocked.h"
#include "win32/packet_records.h"

namespace ferrox5 {

struct ADAPTER_BINDING;
struct OPEN_INSTANCE;

// The driver's global state. A process may run several simulated computers, so there is one
// per kernel (see Globals()); everything else hangs off it.
struct DRIVER_GLOBALS {
    NDIS_HANDLE protocolHandle;  // null before registration and after deregistration
    PDRIVER_OBJECT driverObject;
    BOOLEAN wdm;  // adapter names from user mode arrive as ANSI and are converted
    // Live bindings, newest first. A spin lock: the open-complete handler inserts at
    // DISPATCH_LEVEL.
    NDIS_SPIN_LOCK bindingListLock;
    LIST_ENTRY bindingList;
    BOOLEAN linkCreated;
    BOOLEAN ndisHasBound;  // set by the first NDIS bind, never cleared
    // The last number given to a binding or an instance. Handles name them by number, never by
    // address: memory freed with a binding may hold the next one, and a number is never given
    // twice, so a stale handle finds nothing instead of another adapter.
    ULONG64 lastId;
};

// The next binding or instance number (the first is 1; 0 means none).
inline ULONG64 NextId(DRIVER_GLOBALS& globals) {
    return __atomic_add_fetch(&globals.lastId, 1, __ATOMIC_RELAXED);
}

inline constexpr ULONG kRequestSlots = 4;
inline constexpr UINT kPoolDescriptors = 32;

struct REQUEST_SLOT {
    LIST_ENTRY links;  // on the binding's free list while free
    PIRP irp;
    RequestRecord* record;  // the IRP's system buffer
    PMDL mdl;               // the caller's locked information buffer, or null
    NDIS_STATUS status;
    NDIS_REQUEST request;
    ULONG64 openId;  // the handle's instance when the request came in (0: none)
};

struct ADAPTER_BINDING {
    LIST_ENTRY links;
    ULONG64 id;  // what handles hold (NextId)
    BOOLEAN boundByNdis;
    NDIS_HANDLE bindingHandle;
    NDIS_HANDLE bindContext;
    NDIS_STATUS openStatus;
    NDIS_STATUS openErrorStatus;
    PIRP pendingBindRequest;
    UINT selectedMediumIndex;
    NDIS_MEDIUM medium;
    NDIS_MEDIUM mediumArray[3];
    ULONG packetFilter;
    NDIS_STRING adapterName;  // our own copy, NUL-terminated
    LONG transmitOk;
    LONG transmitNoDescriptor;
    LONG receiveDelivered;
    LONG receiveNoDescriptor;
    LONG receiveNoRead;
    NDIS_HANDLE packetPool;
    NDIS_HANDLE bufferPool;
    KEVENT closeEvent;
    NDIS_STATUS closeStatus;
    NDIS_SPIN_LOCK requestLock;
    LIST_ENTRY freeRequestSlots;
    REQUEST_SLOT requestSlots[kRequestSlots];
    NDIS_SPIN_LOCK openLock;
    LIST_ENTRY openInstances;  // oldest first
    // Ours: the globals, and the dispatch routines working on the binding right now. A binding
    // found live by a control request stays allocated until that request lets go of it, so an
    // unbind racing with the request never frees the memory under it.
    DRIVER_GLOBALS* globals;
    LONG references;  // guarded by the binding list lock
    KEVENT unreferenced;
    BOOLEAN closing;  // guarded by the binding list lock
};

struct EXCLUDE_PATTERN {
    ULONG offset;
    ULONG length;  // 0: none
    UCHAR bytes[EXCLUDE_PATTERN_MAX];
};

struct OPEN_INSTANCE {
    LIST_ENTRY links;
    ULONG64 id;  // NextId
    ADAPTER_BINDING* binding;
    BOOLEAN active;  // guarded by the open lock
    NDIS_SPIN_LOCK readLock;
    LIST_ENTRY readQueue;  // IRPs through Tail.Overlay.ListEntry, oldest first
    BOOLEAN transferDataMode;
    LARGE_INTEGER acceptedCount;
    BOOLEAN performanceCounterStamps;  // guarded by the open lock
    ULONG packetFilter;                // guarded by the open lock
    EXCLUDE_PATTERN excludePattern;    // guarded by the open lock
    FILTER_PROGRAM filter;             // guarded by the open lock
    // Ours: the receive path keeps the winner past the open lock (for a read it must put back),
    // so the instance is freed by the last of the list and such users; a read put back on a
    // closed instance is completed as closed instead.
    LONG references;
    BOOLEAN closed;  // guarded by the read lock
};

// The protocol-reserved area of our packet descriptors. The pool is made with its sizeof: it
// holds pointers, which are 8 bytes here.
struct PACKET_RESERVED {
    ULONG marker;  // PacketMarker while the driver uses the descriptor
    NDIS_STATUS transferStatus;
    UINT bytesTransferred;
    PIRP request;
    BOOLEAN ownBuffers;
    OPEN_INSTANCE* instance;
    UCHAR* captureBuffer;
    ULONG captured;  // header bytes stored before the transfer
    ULONG capacity;  // frame bytes the read buffer really holds behind the header
};
static_assert(offsetof(PACKET_RESERVED, transferStatus) == 4);
static_assert(offsetof(PACKET_RESERVED, request) == 16);
static_assert(offsetof(PACKET_RESERVED, captureBuffer) == 40);
static_assert(sizeof(PACKET_RESERVED) == 56);

inline constexpr ULONG PacketMarker = 0x50355846;  // "FX5P" in memory

inline PACKET_RESERVED* ReservedOf(PNDIS_PACKET packet) {
    return reinterpret_cast<PACKET_RESERVED*>(packet->ProtocolReserved);
}

// The handle's context: FsContext holds the binding's id, FsContext2 the instance's (0: none),
// numbers rather than the binding's address (see DRIVER_GLOBALS::lastId). Completion handlers on
// adapter threads read them while a dispatch routine may set them, hence atomics.
static_assert(sizeof(PVOID) >= sizeof(ULONG64));
inline ULONG64 FileBindingId(PFILE_OBJECT file) {
    return reinterpret_cast<ULONG_PTR>(__atomic_load_n(&file->FsContext, __ATOMIC_ACQUIRE));
}
inline ULONG64 FileOpenId(PFILE_OBJECT file) {
    return reinterpret_cast<ULONG_PTR>(__atomic_load_n(&file->FsContext2, __ATOMIC_ACQUIRE));
}
inline void SetFileContext(PFILE_OBJECT file, ULONG64 bindingId, ULONG64 openId) {
    __atomic_store_n(&file->FsContext2, reinterpret_cast<PVOID>(ULONG_PTR{openId}),
                     __ATOMIC_RELEASE);
    __atomic_store_n(&file->FsContext, reinterpret_cast<PVOID>(ULONG_PTR{bindingId}),
                     __ATOMIC_RELEASE);
}
inline PFILE_OBJECT FileOf(PIRP irp) {
    return IoGetCurrentIrpStackLocation(irp)->FileObject;
}

// ---- globals and entry (ferrox5_entry.cpp) ----
DRIVER_GLOBALS& Globals();
NDIS_HANDLE ProtocolHandle(const DRIVER_GLOBALS& globals);
NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
void DriverUnload(PDRIVER_OBJECT driverObject);
NDIS_STATUS PnPEventHandler(NDIS_HANDLE protocolBindingContext, PNET_PNP_EVENT netPnPEvent);

// ---- bindings (ferrox5_binding.cpp) ----
void CreateBinding(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING adapterName,
                   PIRP irp);
// holdsReference: the caller took a reference on the binding (ReferenceLiveBinding) and keeps
// it until after the call.
void CloseBinding(PNDIS_STATUS status, ADAPTER_BINDING* binding, BOOLEAN force,
                  BOOLEAN holdsReference = FALSE);
ADAPTER_BINDING* FindBindingByName(DRIVER_GLOBALS& globals, PNDIS_STRING name);
// The live binding of that id (a handle's FileBindingId), kept allocated until
// DereferenceBinding; null when there is none (0, or the binding closed).
ADAPTER_BINDING* ReferenceLiveBinding(DRIVER_GLOBALS& globals, ULONG64 id);
ADAPTER_BINDING* ReferenceBindingByName(DRIVER_GLOBALS& globals, PNDIS_STRING name);
void DereferenceBinding(ADAPTER_BINDING* binding);
void BindAdapterHandler(PNDIS_STATUS status, NDIS_HANDLE bindContext, PNDIS_STRING deviceName,
                        PVOID systemSpecific1, PVOID systemSpecific2);
void UnbindAdapterHandler(PNDIS_STATUS status, NDIS_HANDLE protocolBindingContext,
                          NDIS_HANDLE unbindContext);
void OpenAdapterCompleteHandler(NDIS_HANDLE protocolBindingContext, NDIS_STATUS status,
                                NDIS_STATUS openErrorStatus);
void CloseAdapterCompleteHandler(NDIS_HANDLE protocolBindingContext, NDIS_STATUS status);

// ---- handles and instances (ferrox5_dispatch.cpp) ----
NTSTATUS DispatchCreate(PDEVICE_OBJECT deviceObject, PIRP irp);
NTSTATUS DispatchCleanupClose(PDEVICE_OBJECT deviceObject, PIRP irp);
NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT deviceObject, PIRP irp);
// Call with the binding's open lock held.
OPEN_INSTANCE* FindOpenInstance(ADAPTER_BINDING* binding, ULONG64 id);
// The instance must already be off every lookup path or the open lock held.
void CloseOpenInstance(OPEN_INSTANCE* instance);
void ReferenceInstance(OPEN_INSTANCE* instance);
void DereferenceInstance(OPEN_INSTANCE* instance);
// Marks a queued read's header closed (when its buffer maps) and completes it cancelled.
void CompleteReadClosed(PIRP irp);
NTSTATUS CompleteIrp(PIRP irp, NTSTATUS status, ULONG_PTR information,
                     CCHAR boost = IO_NO_INCREMENT);

// ---- control requests (ferrox5_ndis_request.cpp, ferrox5_driver_request.cpp) ----
// What a control request works on: its record, read and written in place in the IRP's system
// buffer, and its handle's live binding, referenced. When either is missing the IRP has been
// completed (STATUS_BUFFER_TOO_SMALL, or `noBinding`) and `binding` is null.
struct RequestTarget {
    RequestRecord* record = nullptr;
    PFILE_OBJECT file = nullptr;
    ADAPTER_BINDING* binding = nullptr;
    NTSTATUS completed = STATUS_SUCCESS;
};
inline RequestTarget TakeRequest(DRIVER_GLOBALS& globals, PIRP irp, NTSTATUS noBinding) {
    RequestTarget target;
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    if (parameters.InputBufferLength < sizeof(RequestRecord) ||
        parameters.OutputBufferLength < sizeof(RequestRecord)) {
        target.completed = CompleteIrp(irp, STATUS_BUFFER_TOO_SMALL, 0);
        return target;
    }
    target.record = static_cast<RequestRecord*>(irp->AssociatedIrp.SystemBuffer);
    target.file = FileOf(irp);
    target.binding = ReferenceLiveBinding(globals, FileBindingId(target.file));
    if (target.binding == nullptr) {
        target.completed = CompleteIrp(irp, noBinding, 0);
    }
    return target;
}
NTSTATUS NdisRequestControl(DRIVER_GLOBALS& globals, PIRP irp);
void RequestCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_REQUEST ndisRequest,
                            NDIS_STATUS status);
NTSTATUS DriverRequestControl(DRIVER_GLOBALS& globals, PIRP irp);

// ---- frames (ferrox5_send.cpp, ferrox5_read.cpp, ferrox5_receive.cpp) ----
NTSTATUS DispatchWrite(PDEVICE_OBJECT deviceObject, PIRP irp);
NTSTATUS SendFrameControl(DRIVER_GLOBALS& globals, PIRP irp);
void SendCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_PACKET packet,
                         NDIS_STATUS status);
void ReleasePacket(PNDIS_PACKET packet);
NTSTATUS DispatchRead(PDEVICE_OBJECT deviceObject, PIRP irp);
NTSTATUS CancelReadControl(DRIVER_GLOBALS& globals, PIRP irp);
void CancelRead(PDEVICE_OBJECT deviceObject, PIRP irp);
// Puts a read the receive path took back at the end of its queue (or completes it cancelled,
// when it was cancelled in the meantime).
void RequeueRead(OPEN_INSTANCE* instance, PIRP irp);
NDIS_STATUS ReceiveHandler(NDIS_HANDLE protocolBindingContext, NDIS_HANDLE macReceiveContext,
                           PVOID headerBuffer, UINT headerBufferSize, PVOID lookAheadBuffer,
                           UINT lookaheadBufferSize, UINT packetSize);
void TransferDataCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_PACKET packet,
                                 NDIS_STATUS status, UINT bytesTransferred);

// ---- memory ----
// Zeroed non-paged memory, as every allocation of the driver.
PVOID AllocateZeroed(UINT length);
void FreeMemory(PVOID memory, UINT length);

// Locks and maps `length` bytes at the caller's user address; null (nothing held) when the
// range is not the caller's or cannot be mapped.
UCHAR* LockUserBuffer(ULONG address, ULONG length, PMDL* mdl);
void UnlockUserBuffer(PMDL mdl);

// Reads up to four bytes as a little-endian u32, zero-extended: short set buffers never make
// the driver read past them.
ULONG ReadUlong(const void* buffer, ULONG length);

}  // namespace ferrox5

// NDIS requests through the adapter (IOCTL_NDIS_REQUEST) and the driver's own requests
// (IOCTL_DRIVER_REQUEST, filter programs), and sending a frame.
#include <cstring>
#include <vector>

#include "driver/ferrox5_interface.h"
#include "ferrox_internal.h"
#include "iowindow/io_window.h"
#include "win32/errors.h"
#include "win32/file_status.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_request.h"
#include "win32/ntstatus.h"
#include "win32/sync.h"

namespace ferrox {
namespace {

// What a request that never reached the driver's answer reports: the control request's own
// status when there is one, else a plain failure.
ULONG FailureStatus(NTSTATUS status) {
    // Success and pending are replaced because a caller takes 0 for success and
    // NDIS_STATUS_PENDING for a request still running. A control request that failed before any
    // status was stored leaves 0 here, and 0 becomes NDIS_STATUS_FAILURE.
    return status != STATUS_SUCCESS && status != STATUS_PENDING
               ? static_cast<ULONG>(status)
               : static_cast<ULONG>(NDIS_STATUS_FAILURE);
}

// A request record with an information buffer, both in the process's I/O window, as the
// driver reaches them.
struct WindowRequest {
    // The record holds only the address of info, so both buffers have to stay until the request
    // has completed. The functions here keep the struct in scope across a call that waits.
    iowindow::IoBuffer record;
    iowindow::IoBuffer info;

    // Has to return true before Record() or info is used; it fails when the process has no I/O
    // window or either allocation does not succeed.
    bool Make(ULONG requestType, NDIS_OID oid, ULONG infoLength) {
        iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
        if (window == nullptr) {
            return false;
        }
        record = window->Allocate(sizeof(RequestRecord));
        info = window->Allocate(infoLength);
        if (!record || !info) {
            return false;
        }
        RequestRecord* r = Record();
        r->requestType = requestType;
        r->oid = oid;
        // The record gets the buffer's user address, while this library reads and writes the same
        // bytes through Data().
        r->informationBuffer = info.UserAddress();
        r->informationBufferLength = infoLength;
        return true;
    }
    RequestRecord* Record() { return reinterpret_cast<RequestRecord*>(record.Data()); }
};

// Copies the value into the window before asking, so data may point at a caller's local variable.
// The handle is checked only afterwards, by FxDriverRequest.
ULONG DriverSet(W32N_HANDLE adapter, NDIS_OID oid, const void* data, ULONG length) {
    WindowRequest request;
    if (!request.Make(NdisRequestSetInformation, oid, length)) {
        return static_cast<ULONG>(NDIS_STATUS_RESOURCES);
    }
    std::memcpy(request.info.Data(), data, length);
    return FxDriverRequest(adapter, request.Record());
}

}  // namespace

}  // namespace ferrox

using namespace ferrox;

ULONG W32N_MakeNdisRequest(W32N_HANDLE adapter, RequestRecord* request, LPOVERLAPPED overlapped,
                           ULONG wait) {
    // This reference keeps the device open while the call waits, even if another thread closes the
    // handle meanwhile.
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(adapter);
    if (!open) {
        SetLibraryError(ERROR_INVALID_HANDLE);
        return static_cast<ULONG>(STATUS_INVALID_HANDLE);
    }
    // With wait 0 the OVERLAPPED must outlive this call, which the local one below could not, so
    // the caller has to bring it.
    if (request == nullptr || (overlapped == nullptr && wait == 0)) {
        SetLibraryError(ERROR_INVALID_PARAMETER);
        return static_cast<ULONG>(STATUS_INVALID_PARAMETER);
    }
    // Without an OVERLAPPED of the caller's the request still needs one, with an event of its
    // own, so that threads sharing the handle each wait for their own request.
    OVERLAPPED own{};
    HANDLE ownEvent = nullptr;
    if (overlapped == nullptr) {
        ownEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (ownEvent == nullptr) {
            return static_cast<ULONG>(NDIS_STATUS_RESOURCES);
        }
        own.hEvent = ownEvent;
        overlapped = &own;
    }
    DWORD bytes = 0;
    // The record is both input and output, so the answer overwrites the caller's record in place.
    BOOL ok = DeviceIoControl(open->device, IOCTL_NDIS_REQUEST, request, sizeof(RequestRecord),
                              request, sizeof(RequestRecord), &bytes, overlapped);
    ULONG result = 0;
    if (!ok && GetLastError() == static_cast<DWORD>(ERROR_IO_PENDING)) {
        if (wait == 0) {
            // No event leaks on this return: wait 0 got past the check above only with the
            // caller's OVERLAPPED, so ownEvent is null.
            return static_cast<ULONG>(NDIS_STATUS_PENDING);
        }
        ok = GetOverlappedResult(open->device, overlapped, &bytes, TRUE);
    }
    // The control request succeeds once the driver took the request in; the adapter's answer
    // is the record's status.
    if (ok) {
        // An NDIS failure reported here is only returned; W32N_GetLastError changes only when the
        // control request itself fails.
        result = static_cast<ULONG>(request->status);
    } else {
        SetLibraryError(GetLastError());
        result = FailureStatus(static_cast<NTSTATUS>(static_cast<ULONG>(overlapped->Internal)));
    }
    if (ownEvent != nullptr) {
        CloseHandle(ownEvent);
    }
    return result;
}

// Entries that cannot be sent get their result at once and are left out of the batch, so item and
// request indexes can differ. For requests {A, null, B}, asked is {0, 2}: results[1] is
// STATUS_INVALID_PARAMETER and the answer of items[1] goes to results[2].
void FxMakeNdisRequests(W32N_HANDLE adapter, RequestRecord* const* requests, ULONG count,
                        ULONG* results) {
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(adapter);
    std::vector<DeviceIoControlItem> items;
    std::vector<ULONG> asked;  // the index of each item's request
    for (ULONG i = 0; i < count; ++i) {
        if (!open || requests[i] == nullptr) {
            SetLibraryError(open ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            results[i] =
                static_cast<ULONG>(open ? STATUS_INVALID_PARAMETER : STATUS_INVALID_HANDLE);
            continue;
        }
        DeviceIoControlItem& item = items.emplace_back();
        item.ioControlCode = IOCTL_NDIS_REQUEST;
        item.inBuffer = item.outBuffer = requests[i];
        item.inBufferSize = item.outBufferSize = sizeof(RequestRecord);
        asked.push_back(i);
    }
    // Also protects the use of open->device below: with an unknown handle no item was added, so
    // the function ends here.
    if (items.empty()) {
        return;
    }
    if (!DeviceIoControlBatch(open->device, items.data(), static_cast<DWORD>(items.size()))) {
        SetLibraryError(GetLastError());
        // The batch failed as a whole, so every request in it gets the same status; the Win32
        // reason is left for W32N_GetLastError.
        for (ULONG i : asked) {
            results[i] = static_cast<ULONG>(STATUS_INVALID_HANDLE);
        }
        return;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        const ULONG i = asked[k];
        if (items[k].succeeded) {
            results[i] = static_cast<ULONG>(requests[i]->status);
        } else {
            // When several items fail, the error of the last one in order remains.
            SetLibraryError(items[k].error);
            results[i] = FailureStatus(items[k].status);
        }
    }
}

// The request must not be null, and its status is read only after Control has waited for
// completion.
ULONG FxDriverRequest(W32N_HANDLE adapter, RequestRecord* request) {
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(adapter);
    if (!open) {
        SetLibraryError(ERROR_INVALID_HANDLE);
        return static_cast<ULONG>(STATUS_INVALID_HANDLE);
    }
    // Control can fail before it writes a status, when it gets no event; the initial value then
    // makes FailureStatus return NDIS_STATUS_FAILURE.
    NTSTATUS status = STATUS_SUCCESS;
    if (!Control(open->device, IOCTL_DRIVER_REQUEST, request, sizeof(RequestRecord), request,
                 sizeof(RequestRecord), nullptr, &status)) {
        SetLibraryError(GetLastError());
        return FailureStatus(status);
    }
    return static_cast<ULONG>(request->status);
}

ULONG FxQueryDriverUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value) {
    WindowRequest request;
    if (!request.Make(NdisRequestQueryInformation, oid, sizeof(ULONG))) {
        return static_cast<ULONG>(NDIS_STATUS_RESOURCES);
    }
    const ULONG status = FxDriverRequest(adapter, request.Record());
    // On failure *value keeps what it had; a null value just asks for the status.
    if (status == 0 && value != nullptr) {
        std::memcpy(value, request.info.Data(), sizeof(ULONG));
    }
    return status;
}

ULONG FxSetPacketFilter(W32N_HANDLE adapter, ULONG packetFilter) {
    WindowRequest request;
    if (!request.Make(NdisRequestSetInformation, OID_GEN_CURRENT_PACKET_FILTER, sizeof(ULONG))) {
        return static_cast<ULONG>(NDIS_STATUS_RESOURCES);
    }
    std::memcpy(request.info.Data(), &packetFilter, sizeof(packetFilter));
    // Goes to the adapter with IOCTL_NDIS_REQUEST, not through DriverSet. Waiting is required, as
    // the window buffers belong to this function.
    return W32N_MakeNdisRequest(adapter, request.Record(), nullptr, 1);
}

ULONG FxSetFilterProgram(W32N_HANDLE adapter, const void* program, ULONG bytes) {
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(adapter);
    if (!open) {
        return ERROR_INVALID_HANDLE;
    }
    // A null program with 0 bytes passes, since that is how a filter is removed.
    if (program == nullptr && bytes != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!Control(open->device, IOCTL_SET_FILTER_PROGRAM, program, bytes, nullptr, 0, nullptr)) {
        SetLibraryError(GetLastError());
        // SetLibraryError only stores its argument, so GetLastError still gives the error Control
        // left. The result is a Win32 error, not an NDIS status.
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

ULONG FxSetTimestampMode(W32N_HANDLE adapter, BOOL performanceCounter) {
    // Any nonzero BOOL becomes exactly 1, so the driver sees only 0 or 1.
    const ULONG flag = performanceCounter ? 1 : 0;
    return DriverSet(adapter, OID_DRV_TIMESTAMP_MODE, &flag, sizeof(flag));
}

ULONG FxQueryTimeBase(W32N_HANDLE adapter, TimeBase* timeBase) {
    WindowRequest request;
    if (!request.Make(NdisRequestQueryInformation, OID_DRV_TIME_BASE, sizeof(TimeBase))) {
        return static_cast<ULONG>(NDIS_STATUS_RESOURCES);
    }
    const ULONG status = FxDriverRequest(adapter, request.Record());
    if (status == 0 && timeBase != nullptr) {
        std::memcpy(timeBase, request.info.Data(), sizeof(TimeBase));
    }
    return status;
}

ULONG FxSendFrame(W32N_HANDLE adapter, const void* frame, ULONG length) {
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(adapter);
    if (!open) {
        return ERROR_INVALID_HANDLE;
    }
    if (frame == nullptr && length != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The frame is passed directly as the request's input, without a window buffer. Control
    // returns after completion, so the caller may then reuse the frame's memory.
    if (!Control(open->device, IOCTL_SEND_FRAME, frame, length, nullptr, 0, nullptr)) {
        SetLibraryError(GetLastError());
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

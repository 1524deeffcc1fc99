/*
 * Sends queries and sets to the driver through one common path that holds a lock from before the
 * buffer is allocated until the result has been copied back. The caller's data goes into a buffer
 * in the I/O window, the request record points at that buffer, and for queries the contents come
 * back afterwards. The ULONG and buffer forms differ only in request type, 0 for a query and 1 for
 * a set, and in how the value is held.
 */
#include "tray_requests.h"

#include <cstring>

#include "iowindow/io_window.h"
#include "ndis_requests.h"
#include "win32/handles.h"

TrayRequests::TrayRequests() : event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock);
}

TrayRequests::~TrayRequests() {
    DeleteCriticalSection(&lock);
    if (event != nullptr) {
        CloseHandle(event);
    }
}

ULONG TrayRequests::Request(W32N_HANDLE adapter, ULONG requestType, NDIS_OID oid, void* buffer,
                            ULONG length) {
    // Checked before the lock is taken, so this early return has nothing to release.
    if (event == nullptr || adapter == W32N_INVALID_HANDLE || adapter == 0) {
        return RequestFailure;
    }
    EnterCriticalSection(&lock);
    // The driver reaches only the process's I/O window: the information buffer goes there.
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    iowindow::IoBuffer information;
    if (window != nullptr && length != 0) {
        information = window->Allocate(length);
    }
    ULONG status = RequestFailure;
    // A request without data needs no window buffer; one with data is sent only if the allocation
    // succeeded, and otherwise reports failure.
    if (length == 0 || information) {
        if (length != 0) {
            // Queries copy in as well, so bytes the driver does not write return to the caller
            // with their old values.
            std::memcpy(information.Data(), buffer, length);
        }
        RequestRecord record{};
        record.requestType = requestType;
        record.oid = oid;
        record.informationBuffer = length != 0 ? information.UserAddress() : 0;
        record.informationBufferLength = length;
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        // Clears a signal left over from an earlier request, which could otherwise pass for the
        // end of this one.
        ResetEvent(event);
        status = W32N_MakeNdisRequest(adapter, &record, &overlapped, 1);
        // Copied back whatever the status, so a caller must check the status before relying on the
        // buffer.
        if (requestType == 0 && length != 0) {
            std::memcpy(buffer, information.Data(), length);
        }
    }
    LeaveCriticalSection(&lock);
    return status;
}

ULONG TrayRequests::QueryUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value) {
    // The answer goes to a local first, so the caller's variable receives either a successful
    // result or 0xFFFFFFFF.
    ULONG answer = *value;
    const ULONG status = Request(adapter, 0, oid, &answer, sizeof answer);
    *value = status == 0 ? answer : 0xFFFFFFFF;
    return status;
}

ULONG TrayRequests::QueryBuffer(W32N_HANDLE adapter, NDIS_OID oid, void* buffer, ULONG length) {
    return Request(adapter, 0, oid, buffer, length);
}

ULONG TrayRequests::SetUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG value) {
    return Request(adapter, 1, oid, &value, sizeof value);
}

ULONG TrayRequests::SetBuffer(W32N_HANDLE adapter, NDIS_OID oid, const void* buffer, ULONG length) {
    // A set only reads the caller's buffer: the copy into the window is all that touches it.
    return Request(adapter, 1, oid, const_cast<void*>(buffer), length);
}

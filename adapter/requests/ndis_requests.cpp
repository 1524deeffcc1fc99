#include "ndis_requests.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "channel_table.h"
#include "iowindow/io_window.h"
#include "private_oids.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

bool NoAdapter(W32N_HANDLE adapter) {
    return adapter == -1 || adapter == 0;
}

// The event a thread's requests wait on: made at its first request and kept until the thread
// ends. A thread has one request running at a time, so one event serves them all, and the poll
// threads' thousand requests a second make no kernel object each.
HANDLE ThreadRequestEvent() {
    struct Owned {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ~Owned() {
            if (event != nullptr) {
                CloseHandle(event);
            }
        }
    };
    thread_local Owned owned;
    return owned.event;
}

// One request as the library takes it: the record and the information buffer together in one
// block of the process's I/O window (the driver reaches only addresses there, and the transport
// then passes both by address without copying them again), the information copied from and
// back to the caller's buffer.
class WindowRequest {
  public:
    // False when the window has no room for the information.
    bool Prepare(ULONG requestType, NDIS_OID oid, const void* buffer, ULONG length) {
        iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
        if (window != nullptr) {
            block = window->Allocate(sizeof(RequestRecord) + length);
        }
        if (length != 0 && !block) {
            return false;
        }
        record = block ? reinterpret_cast<RequestRecord*>(block.Data()) : &onStack;
        information = block ? block.Data() + sizeof(RequestRecord) : nullptr;
        if (length != 0) {
            std::memcpy(information, buffer, length);
        }
        record->requestType = requestType;
        record->oid = oid;
        record->informationBuffer = length != 0 ? block.UserAddress() + sizeof(RequestRecord) : 0;
        record->informationBufferLength = length;
        record->bytesWritten = 0;
        record->bytesNeeded = 0;
        return true;
    }
    RequestRecord* Record() const { return record; }
    // A query's answer back into the caller's buffer.
    void CopyOut(void* buffer, ULONG length) const {
        if (record->requestType == 0 && length != 0) {
            std::memcpy(buffer, information, length);
        }
    }

  private:
    iowindow::IoBuffer block;
    RequestRecord onStack{};
    RequestRecord* record = nullptr;
    BYTE* information = nullptr;
};

// One request, waited for on the thread's event.
ULONG Request(W32N_HANDLE adapter, ULONG requestType, NDIS_OID oid, void* buffer, ULONG length) {
    if (NoAdapter(adapter)) {
        return RequestFailure;
    }
    HANDLE event = ThreadRequestEvent();
    if (event == nullptr) {
        return RequestFailure;
    }
    // A request that ended at once may have left it signalled.
    ResetEvent(event);
    WindowRequest request;
    if (!request.Prepare(requestType, oid, buffer, length)) {
        return RequestFailure;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    const ULONG status = W32N_MakeNdisRequest(adapter, request.Record(), &overlapped, 1);
    request.CopyOut(buffer, length);
    return status;
}

}  // namespace

ULONG NdisQueryUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value) {
    if (NoAdapter(adapter)) {
        return RequestFailure;
    }
    ULONG answer = *value;
    const ULONG status = Request(adapter, 0, oid, &answer, sizeof answer);
    *value = status == 0 ? answer : 0xFFFFFFFF;
    return status;
}

ULONG NdisQueryBuffer(W32N_HANDLE adapter, NDIS_OID oid, void* buffer, ULONG length) {
    return Request(adapter, 0, oid, buffer, length);
}

ULONG NdisQueryPrivateByte(W32N_HANDLE adapter, BYTE item, BYTE* value) {
    if (NoAdapter(adapter)) {
        return RequestFailure;
    }
    BYTE payload[6] = {KsPrivateReadOperation, item, 1, 0, 0, 0};
    const ULONG status = Request(adapter, 0, OID_KS_PRIVATE_READ, payload, sizeof payload);
    *value = payload[4];
    return status;
}

NdisQuery QueryUlong(NDIS_OID oid, ULONG* value) {
    return NdisQuery{oid, value, sizeof(ULONG), true};
}

NdisQuery QueryBuffer(NDIS_OID oid, void* buffer, ULONG length) {
    return NdisQuery{oid, buffer, length, false};
}

void NdisQueryEach(W32N_HANDLE adapter, std::span<NdisQuery> queries) {
    std::vector<WindowRequest> requests(queries.size());
    std::vector<RequestRecord*> records;
    std::vector<NdisQuery*> asked;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        NdisQuery& query = queries[i];
        query.status = RequestFailure;
        if (NoAdapter(adapter)) {
            continue;  // as alone: no request, and a ULONG left untouched
        }
        if (!requests[i].Prepare(0, query.oid, query.buffer, query.length)) {
            if (query.ulong) {
                *static_cast<ULONG*>(query.buffer) = 0xFFFFFFFF;
            }
            continue;
        }
        records.push_back(requests[i].Record());
        asked.push_back(&query);
    }
    std::vector<ULONG> statuses(records.size());
    FxMakeNdisRequests(adapter, records.data(), static_cast<ULONG>(records.size()),
                       statuses.data());
    std::size_t k = 0;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        if (k == asked.size() || asked[k] != &queries[i]) {
            continue;
        }
        NdisQuery& query = queries[i];
        query.status = statuses[k++];
        if (query.ulong) {
            ULONG answer = 0xFFFFFFFF;
            requests[i].CopyOut(&answer, sizeof answer);
            *static_cast<ULONG*>(query.buffer) = query.status == 0 ? answer : 0xFFFFFFFF;
        } else {
            requests[i].CopyOut(query.buffer, query.length);
        }
    }
}

ULONG NdisSetUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG value) {
    ULONG copy = value;
    return Request(adapter, 1, oid, &copy, sizeof copy);
}

ULONG NdisSetBuffer(W32N_HANDLE adapter, NDIS_OID oid, const void* buffer, ULONG length) {
    // The set only reads the caller's buffer; the copy into the window is all that touches it.
    return Request(adapter, 1, oid, const_cast<void*>(buffer), length);
}

std::string FormatMacAddress(const BYTE address[6]) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

NDIS_802_11_CONFIGURATION MakeConfiguration(ULONG beaconPeriod, ULONG atimWindow, ULONG position) {
    NDIS_802_11_CONFIGURATION configuration{};
    configuration.Length = sizeof configuration;
    configuration.BeaconPeriod = beaconPeriod;
    configuration.ATIMWindow = atimWindow;
    configuration.DSConfig = FrequencyFromPosition(position);
    configuration.FHConfig.Length = sizeof configuration.FHConfig;
    return configuration;
}

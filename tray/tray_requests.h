// The tray monitor's requests: the four request operations, serialised by one lock and ending on
// one event (auto-reset, made when the area is), instead of an event per request. The tray runs
// one request at a time, so one event serves them all.
#pragma once

#include "ferrox.h"
#include "win32/sync.h"
#include "win32/types.h"

class TrayRequests {
  public:
    TrayRequests();
    ~TrayRequests();
    TrayRequests(const TrayRequests&) = delete;
    TrayRequests& operator=(const TrayRequests&) = delete;

    // As the utility's request functions: the NDIS status, NDIS_STATUS_FAILURE without an event
    // or an adapter; a failed ULONG query leaves 0xFFFFFFFF.
    ULONG QueryUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value);
    ULONG QueryBuffer(W32N_HANDLE adapter, NDIS_OID oid, void* buffer, ULONG length);
    ULONG SetUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG value);
    ULONG SetBuffer(W32N_HANDLE adapter, NDIS_OID oid, const void* buffer, ULONG length);

  private:
    ULONG Request(W32N_HANDLE adapter, ULONG requestType, NDIS_OID oid, void* buffer, ULONG length);

    HANDLE event = nullptr;
    CRITICAL_SECTION lock{};
};

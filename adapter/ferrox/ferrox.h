// Ferrox, the packet library: lists the adapters the system knows, opens one through the
// protocol driver Ferrox5's control device, and passes NDIS requests to it. The W32N calls are
// what Ravlan and Skylet import; the Fx calls below them are the frame path our own tools use.
//
// An adapter handle is a 32-bit number of the library's own table, never a pointer: -1 is a
// failed open and neither -1 nor 0 is ever handed out, so both mean "no adapter" to callers.
// Every call may be made from any thread; requests on one handle may run at the same time.
#pragma once

#include "win32/file.h"
#include "win32/packet_records.h"
#include "win32/types.h"

using W32N_HANDLE = LONG;
inline constexpr W32N_HANDLE W32N_INVALID_HANDLE = -1;

// The adapters of the network class key, one record per call: 0 when a record was filled, else
// the Win32 error that ends the enumeration (ERROR_NO_MORE_ITEMS after the last). The list is
// taken when GetFirst is called and walked per thread; a record whose adapter the driver has
// no binding for (unplugged, or the driver not loaded) carries a nonzero skip flag.
ULONG W32N_GetFirstAdapterRegistryInfo(AdapterInfoRecord* info);
ULONG W32N_GetNextAdapterRegistryInfo(AdapterInfoRecord* info);

// The system family; nonzero in the low byte when true.
BOOL W32N_IsWindowsNT();
BOOL W32N_IsWindows95();

// Opens an adapter by its NDIS device name ("\Device\{GUID}" on the NT family, the record's
// name alone elsewhere): opens the control device, binds the adapter, opens an instance. -1 on
// failure, with the reason for W32N_GetLastError.
W32N_HANDLE W32N_OpenAdapterA(LPCSTR adapterName);
// The Win32 error of the calling thread's last failed call of this library.
ULONG W32N_GetLastError();
// Closes the handle; requests still running on it finish first. FALSE for an unknown handle.
BOOL W32N_CloseAdapter(W32N_HANDLE adapter);

// Passes the request record to the adapter (IOCTL_NDIS_REQUEST). The record's information
// buffer is a user address in the caller's I/O window; the record itself may lie anywhere, but
// with wait 0 it must outlive the request. With wait nonzero the call returns when the request
// has completed: 0 on success, else the NDIS status (or the failure of the control request).
// With wait 0 a request still running gives NDIS_STATUS_PENDING and ends on `overlapped`.
// `overlapped` may be null only with wait nonzero.
ULONG W32N_MakeNdisRequest(W32N_HANDLE adapter, RequestRecord* request, LPOVERLAPPED overlapped,
                           ULONG wait);
// NDIS requests on one adapter that the caller would make one after the other with
// W32N_MakeNdisRequest (wait nonzero), sent together so that simhost and the caller wake once
// for all of them. The adapter receives them in this order; results[i] is what that call
// would have returned for requests[i].
void FxMakeNdisRequests(W32N_HANDLE adapter, RequestRecord* const* requests, ULONG count,
                        ULONG* results);

// ---- The frame path and the driver's own requests, for our tools ----

// A driver request (IOCTL_DRIVER_REQUEST) answered by Ferrox5 itself: 0 or the NDIS status.
ULONG FxDriverRequest(W32N_HANDLE adapter, RequestRecord* request);
// One of the driver's 32-bit counters (OID_DRV_RCV_NO_READ, OID_GEN_RCV_OK, ...).
ULONG FxQueryDriverUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value);
// OID_GEN_CURRENT_PACKET_FILTER through the adapter (the driver keeps it per handle).
ULONG FxSetPacketFilter(W32N_HANDLE adapter, ULONG packetFilter);
// Sets this handle's filter program (classic BPF instructions, 8 bytes each; 0 bytes removes
// it). ERROR_SUCCESS, or ERROR_INVALID_PARAMETER when the driver refuses the program.
ULONG FxSetFilterProgram(W32N_HANDLE adapter, const void* program, ULONG bytes);
// Time stamps from the performance counter (TRUE) or the system time (FALSE).
ULONG FxSetTimestampMode(W32N_HANDLE adapter, BOOL performanceCounter);
ULONG FxQueryTimeBase(W32N_HANDLE adapter, TimeBase* timeBase);
// Sends one frame, header included, and waits until the adapter has taken it: ERROR_SUCCESS or
// the Win32 error of the send.
ULONG FxSendFrame(W32N_HANDLE adapter, const void* frame, ULONG length);

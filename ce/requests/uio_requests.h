// RavlanCE's way to the adapter: the system's NDIS user-mode I/O driver, opened as "UIO1:". One
// handle serves every adapter; each query and set names the adapter by its device name, which
// the request buffer points at. The buffer is the driver's query and set record with its data
// area extended to 2016 bytes, zero-filled before each request.
#pragma once

#include "win32/types.h"

// The process's one handle to "UIO1:", INVALID_HANDLE_VALUE while closed. The device selection
// dialog opens it; the form view closes it.
extern HANDLE UioHandle;

inline constexpr ULONG UioRequestSize = 2024;
inline constexpr ULONG UioDataSize = 2016;

HANDLE UioOpen();
// TRUE; closes the handle unless it is INVALID_HANDLE_VALUE.
BOOL UioClose(HANDLE handle);

// Copies `length` bytes of the answer to `output` whatever the driver reported as returned, so
// the part it did not write comes from the zero-filled buffer. An output longer than the
// 2016-byte data area gets a request buffer with a data area that long (the Site Survey's
// list). FALSE without a request when `output` or `bytesReturned` is null; on failure the
// output is left as it was.
BOOL UioQueryOid(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, PVOID output, ULONG length,
                 ULONG* bytesReturned);
// Sends 8 + `length` bytes; a set without data sends 12 (a zero ULONG as data). FALSE without a
// request when `bytesReturned` is null or the data does not fit the data area.
BOOL UioSetOid(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, LPCVOID data, ULONG length,
               ULONG* bytesReturned);
// 0 on success, the system's last error on failure, 1 without a request for a null `value`.
DWORD UioQueryUlong(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, ULONG* value);
// The maker's private read: `length` bytes of the adapter's item space from `start`.
BOOL UioReadPrivate(HANDLE handle, LPCWSTR deviceName, BYTE start, PVOID destination,
                    USHORT length);

// The records of the packet library and its protocol driver: what user mode hands the driver's
// control device and what the driver writes back. They cross the process boundary (through
// the caller's I/O window), so each is a plain little-endian struct whose size and every field
// offset are pinned here. Field names are ours; NDIS names are kept where the field mirrors
// NDIS_REQUEST.
#pragma once

#include <cstddef>

#include "win32/types.h"

// One NDIS request, 556 bytes, owned by the caller. The library leaves the first 20 bytes to
// itself; the driver reports the request's NDIS status in the first four of them.
// informationBuffer is a 32-bit user address in the caller's I/O window (0: no buffer): the
// driver locks the caller's buffer in place instead of copying it into the record.
struct RequestRecord {
    NDIS_STATUS status;  // out, written by the driver
    BYTE reserved[16];   // returned as sent
    ULONG requestType;   // NDIS_REQUEST_TYPE: 0 query, 1 set, 2 query statistics
    NDIS_OID oid;
    ULONG informationBuffer;  // user address, or 0
    ULONG informationBufferLength;
    ULONG bytesWritten;  // BytesWritten of a query, BytesRead of a set
    ULONG bytesNeeded;
    BYTE reservedTail[512];  // returned as sent
};
static_assert(sizeof(RequestRecord) == 556);
static_assert(offsetof(RequestRecord, status) == 0);
static_assert(offsetof(RequestRecord, requestType) == 20);
static_assert(offsetof(RequestRecord, oid) == 24);
static_assert(offsetof(RequestRecord, informationBuffer) == 28);
static_assert(offsetof(RequestRecord, informationBufferLength) == 32);
static_assert(offsetof(RequestRecord, bytesWritten) == 36);
static_assert(offsetof(RequestRecord, bytesNeeded) == 40);
static_assert(offsetof(RequestRecord, reservedTail) == 44);
inline constexpr ULONG REQUEST_RECORD_LIBRARY_RESERVED = 20;

// The library's description of one adapter, 788 bytes. Strings are NUL-terminated ANSI.
struct AdapterInfoRecord {
    char description[260];
    char title[260];  // "[<instance number>]..." (the network class key's instance)
    char name[264];   // the NDIS device name to open the adapter with
    ULONG skip;       // nonzero: skip this entry
};
static_assert(sizeof(AdapterInfoRecord) == 788);
static_assert(offsetof(AdapterInfoRecord, description) == 0);
static_assert(offsetof(AdapterInfoRecord, title) == 260);
static_assert(offsetof(AdapterInfoRecord, name) == 520);
static_assert(offsetof(AdapterInfoRecord, skip) == 784);

// The first 56 bytes of every read buffer; the frame follows at offset 56. The 64-bit fields
// sit on 4-byte boundaries (28 and 36), hence the packing to 4.
#pragma pack(push, 4)
struct CaptureHeader {
    BYTE reserved[24];         // not touched by the driver
    NDIS_STATUS status;        // PENDING while queued, then the transfer status, or CLOSING
    ULONGLONG sequenceNumber;  // the instance's accepted count after this frame
    ULONGLONG timeStamp;       // performance counter or system time (100 ns since 1601)
    ULONG frameLength;         // header size + packet size as NDIS reported them
    ULONG capturedLength;      // frame bytes stored from offset 56
    ULONG capacity;            // in: bytes the caller makes available from offset 56
};
#pragma pack(pop)
static_assert(sizeof(CaptureHeader) == 56);
static_assert(offsetof(CaptureHeader, status) == 24);
static_assert(offsetof(CaptureHeader, sequenceNumber) == 28);
static_assert(offsetof(CaptureHeader, timeStamp) == 36);
static_assert(offsetof(CaptureHeader, frameLength) == 44);
static_assert(offsetof(CaptureHeader, capturedLength) == 48);
static_assert(offsetof(CaptureHeader, capacity) == 52);
inline constexpr ULONG CAPTURE_HEADER_SIZE = sizeof(CaptureHeader);

// One entry of the driver's binding list (OID_DRV_BINDING_LIST). Names are packed from the end
// of the same information buffer; nameOffset is counted from the buffer's start.
struct BindingListEntry {
    ULONG origin;    // BINDING_ORIGIN_*
    ULONG nameSize;  // characters + 1 for the NUL
    ULONG nameOffset;
};
static_assert(sizeof(BindingListEntry) == 12);
static_assert(offsetof(BindingListEntry, nameSize) == 4);
static_assert(offsetof(BindingListEntry, nameOffset) == 8);
inline constexpr ULONG BINDING_ORIGIN_NDIS = 1;
inline constexpr ULONG BINDING_ORIGIN_APPLICATION = 2;

// The time base of an open instance (OID_DRV_TIME_BASE), 18 bytes, packed.
#pragma pack(push, 1)
struct TimeBase {
    BYTE performanceCounter;   // 1: the instance stamps frames with the performance counter
    BYTE valid;                // always 1
    ULONGLONG currentTime;     // now, in the instance's time base
    ULONGLONG ticksPerSecond;  // the counter's frequency, or 10000000 for system time
};
#pragma pack(pop)
static_assert(sizeof(TimeBase) == 18);
static_assert(offsetof(TimeBase, valid) == 1);
static_assert(offsetof(TimeBase, currentTime) == 2);
static_assert(offsetof(TimeBase, ticksPerSecond) == 10);

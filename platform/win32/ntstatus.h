// NDIS_STATUS and NTSTATUS values with their public numbers. Both types are signed 32-bit (as
// on Windows), so the error values, which have the top bit set, are spelled through a cast.
#pragma once

#include "win32/types.h"

namespace status_detail {
// Keeps the bit pattern and changes the sign: 0xC0000001 becomes -1073741823. Being constexpr, it
// lets the constants below stay compile-time values, usable as case labels.
constexpr LONG Value(ULONG bits) {
    return static_cast<LONG>(bits);
}
}  // namespace status_detail

// NTSTATUS, as the kernel side completes requests with them.
inline constexpr NTSTATUS STATUS_SUCCESS = 0x00000000;
// Positive, so NT_SUCCESS accepts it. Code that needs a finished result has to compare with
// STATUS_PENDING before it tests for success.
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
// The top two bits give the severity, and 10 is a warning. The value is still negative, so
// NT_SUCCESS treats it as a failure; a caller that wants to accept partial data must test for it
// by name.
inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = status_detail::Value(0x80000005);
// A list read past its end (the CE user-mode I/O driver's binding query).
inline constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = status_detail::Value(0x8000001A);
// From here on the values start with 0xC, severity 11, which marks an error.
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = status_detail::Value(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = status_detail::Value(0xC0000002);
inline constexpr NTSTATUS STATUS_ACCESS_VIOLATION = status_detail::Value(0xC0000005);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = status_detail::Value(0xC0000008);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = status_detail::Value(0xC000000D);
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = status_detail::Value(0xC000000E);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = status_detail::Value(0xC0000010);
inline constexpr NTSTATUS STATUS_NO_MEMORY = status_detail::Value(0xC0000017);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = status_detail::Value(0xC0000022);
// Distinct from STATUS_BUFFER_OVERFLOW: this one has error severity, the other is a warning.
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = status_detail::Value(0xC0000023);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = status_detail::Value(0xC0000034);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = status_detail::Value(0xC000009A);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = status_detail::Value(0xC00000BB);
inline constexpr NTSTATUS STATUS_CANCELLED = status_detail::Value(0xC0000120);
inline constexpr NTSTATUS STATUS_DEVICE_DOES_NOT_EXIST = status_detail::Value(0xC00000C0);

// Tests the sign bit alone, so success and informational codes (0x0 to 0x7FFFFFFF) pass, while
// warnings and errors (0x80000000 and up) do not. STATUS_PENDING, 259, passes;
// STATUS_BUFFER_OVERFLOW, -2147483643, fails.
constexpr bool NT_SUCCESS(NTSTATUS status) {
    return status >= 0;
}

// NDIS_STATUS, as miniports answer requests and the driver reports them in its records.
inline constexpr NDIS_STATUS NDIS_STATUS_SUCCESS = 0x00000000;
// Same number as STATUS_PENDING, so a pending answer reads alike in both types.
inline constexpr NDIS_STATUS NDIS_STATUS_PENDING = 0x00000103;
// This value and the two after it have the top bit clear, so a sign test takes them for success
// although their names say otherwise. Compare with NDIS_STATUS_SUCCESS where that matters.
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_RECOGNIZED = 0x00010001;
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_COPIED = 0x00010002;
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_ACCEPTED = 0x00010003;
// The 0x4001 values have informational severity (01) and are positive, so they too pass a sign
// test.
inline constexpr NDIS_STATUS NDIS_STATUS_RESET_START = 0x40010004;
inline constexpr NDIS_STATUS NDIS_STATUS_RESET_END = 0x40010005;
inline constexpr NDIS_STATUS NDIS_STATUS_CLOSED = 0x40010007;
inline constexpr NDIS_STATUS NDIS_STATUS_MEDIA_CONNECT = 0x4001000B;
inline constexpr NDIS_STATUS NDIS_STATUS_MEDIA_DISCONNECT = 0x4001000C;
// Equal to STATUS_BUFFER_OVERFLOW. The failure, resources and not-supported values below also
// share their numbers with NTSTATUS: NDIS_STATUS_FAILURE is STATUS_UNSUCCESSFUL, for example.
inline constexpr NDIS_STATUS NDIS_STATUS_BUFFER_OVERFLOW = status_detail::Value(0x80000005);
inline constexpr NDIS_STATUS NDIS_STATUS_FAILURE = status_detail::Value(0xC0000001);
inline constexpr NDIS_STATUS NDIS_STATUS_RESOURCES = status_detail::Value(0xC000009A);
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_SUPPORTED = status_detail::Value(0xC00000BB);
// The 0xC001 values are NDIS's own and equal none of the NTSTATUS constants above, so they need
// mapping where a caller compares with those. NDIS_STATUS_CLOSING is an error, unlike the
// informational NDIS_STATUS_CLOSED.
inline constexpr NDIS_STATUS NDIS_STATUS_CLOSING = status_detail::Value(0xC0010002);
inline constexpr NDIS_STATUS NDIS_STATUS_BAD_VERSION = status_detail::Value(0xC0010004);
inline constexpr NDIS_STATUS NDIS_STATUS_BAD_CHARACTERISTICS = status_detail::Value(0xC0010005);
inline constexpr NDIS_STATUS NDIS_STATUS_ADAPTER_NOT_FOUND = status_detail::Value(0xC0010006);
inline constexpr NDIS_STATUS NDIS_STATUS_OPEN_FAILED = status_detail::Value(0xC0010007);
inline constexpr NDIS_STATUS NDIS_STATUS_DEVICE_FAILED = status_detail::Value(0xC0010008);
inline constexpr NDIS_STATUS NDIS_STATUS_REQUEST_ABORTED = status_detail::Value(0xC001000C);
inline constexpr NDIS_STATUS NDIS_STATUS_RESET_IN_PROGRESS = status_detail::Value(0xC001000D);
inline constexpr NDIS_STATUS NDIS_STATUS_INVALID_PACKET = status_detail::Value(0xC001000F);
inline constexpr NDIS_STATUS NDIS_STATUS_OPEN_LIST_FULL = status_detail::Value(0xC0010010);
inline constexpr NDIS_STATUS NDIS_STATUS_ADAPTER_NOT_READY = status_detail::Value(0xC0010011);
inline constexpr NDIS_STATUS NDIS_STATUS_ADAPTER_NOT_OPEN = status_detail::Value(0xC0010012);
inline constexpr NDIS_STATUS NDIS_STATUS_NOT_INDICATING = status_detail::Value(0xC0010013);
inline constexpr NDIS_STATUS NDIS_STATUS_INVALID_LENGTH = status_detail::Value(0xC0010014);
inline constexpr NDIS_STATUS NDIS_STATUS_INVALID_DATA = status_detail::Value(0xC0010015);
// Not the number of STATUS_BUFFER_TOO_SMALL (0xC0000023), despite the similar name.
inline constexpr NDIS_STATUS NDIS_STATUS_BUFFER_TOO_SHORT = status_detail::Value(0xC0010016);
inline constexpr NDIS_STATUS NDIS_STATUS_INVALID_OID = status_detail::Value(0xC0010017);
inline constexpr NDIS_STATUS NDIS_STATUS_ADAPTER_REMOVED = status_detail::Value(0xC0010018);
inline constexpr NDIS_STATUS NDIS_STATUS_UNSUPPORTED_MEDIA = status_detail::Value(0xC0010019);

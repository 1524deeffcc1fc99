// The CE system's NDIS user-mode I/O driver as user mode sees it: the stream device "UIO1:",
// its control codes and the layouts of the buffers they carry. Shared by the driver in simhost
// and the programs that open the device.
//
// Every OID request names its adapter: the buffer's second field is the 32-bit user address
// (in the caller's I/O window) of the adapter's NUL-terminated wide device name. The binding
// query answers binding n's device name and description, as wide strings placed behind the
// fixed part at the offsets it gives.
#pragma once

#include <cstddef>

#include "win32/types.h"

inline constexpr const WCHAR* kNdisUioDeviceName = u"UIO1:";

// FILE_DEVICE_NETWORK, METHOD_BUFFERED, FILE_ANY_ACCESS; functions 0x201, 0x203 and 0x205.
inline constexpr DWORD IOCTL_NDISUIO_QUERY_OID_VALUE = 0x00120804;
inline constexpr DWORD IOCTL_NDISUIO_QUERY_BINDING = 0x0012080C;
inline constexpr DWORD IOCTL_NDISUIO_SET_OID_VALUE = 0x00120814;

// NDISUIO_QUERY_OID and NDISUIO_SET_OID: Oid, ptcDeviceName (a user address), then the data.
inline constexpr size_t kUioOidOffset = 0;
inline constexpr size_t kUioDeviceNameOffset = 4;
inline constexpr size_t kUioDataOffset = 8;

// NDISUIO_QUERY_BINDING: five ULONGs, then the strings the offsets point at.
struct NDISUIO_QUERY_BINDING {
    ULONG BindingIndex;
    ULONG DeviceNameOffset;  // from the start of the buffer
    ULONG DeviceNameLength;  // bytes, without the NUL that follows the name
    ULONG DeviceDescrOffset;
    ULONG DeviceDescrLength;
};
static_assert(sizeof(NDISUIO_QUERY_BINDING) == 20);
static_assert(offsetof(NDISUIO_QUERY_BINDING, DeviceNameOffset) == 4);
static_assert(offsetof(NDISUIO_QUERY_BINDING, DeviceNameLength) == 8);
static_assert(offsetof(NDISUIO_QUERY_BINDING, DeviceDescrOffset) == 12);
static_assert(offsetof(NDISUIO_QUERY_BINDING, DeviceDescrLength) == 16);

// The longest device name the driver reads from a caller (characters, without the NUL).
inline constexpr size_t kNdisUioMaxNameChars = 256;

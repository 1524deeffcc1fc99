// The wire interface of the Ferrox5 control device, shared by the driver and the packet library:
// the device names, the control codes and the driver's own OIDs. The records that travel with
// them (request record, capture header, binding list entry, time base) are in
// win32/packet_records.h.
#pragma once

#include "ddk/io_types.h"
#include "win32/types.h"

inline constexpr const char16_t* FERROX5_DEVICE_NAME = u"\\Device\\Ferrox5";
inline constexpr const char16_t* FERROX5_DOS_NAME = u"\\\\.\\Ferrox5";
inline constexpr const char16_t* FERROX5_SERVICE_NAME = u"Ferrox5";

// Device type 0x8000, functions 0 to 11, any access.
inline constexpr ULONG FERROX5_DEVICE_TYPE = 0x8000;
inline constexpr ULONG IOCTL_BIND_ADAPTER = CTL_CODE(0x8000, 0, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_LOOKUP_ADAPTER = CTL_CODE(0x8000, 1, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_OPEN_INSTANCE = CTL_CODE(0x8000, 2, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_NO_OPERATION = CTL_CODE(0x8000, 3, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_NDIS_REQUEST = CTL_CODE(0x8000, 4, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_SEND_FRAME = CTL_CODE(0x8000, 5, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_READ_FRAME = CTL_CODE(0x8000, 7, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_CANCEL_READ = CTL_CODE(0x8000, 9, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_DRIVER_REQUEST =
    CTL_CODE(0x8000, 10, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_SET_FILTER_PROGRAM =
    CTL_CODE(0x8000, 11, METHOD_BUFFERED, FILE_ANY_ACCESS);

static_assert(IOCTL_BIND_ADAPTER == 0x80000000);
static_assert(IOCTL_LOOKUP_ADAPTER == 0x80000004);
static_assert(IOCTL_OPEN_INSTANCE == 0x80000008);
static_assert(IOCTL_NO_OPERATION == 0x8000000C);
static_assert(IOCTL_NDIS_REQUEST == 0x80000010);
static_assert(IOCTL_SEND_FRAME == 0x80000015);
static_assert(IOCTL_READ_FRAME == 0x8000001D);
static_assert(IOCTL_CANCEL_READ == 0x80000025);
static_assert(IOCTL_DRIVER_REQUEST == 0x80000028);
static_assert(IOCTL_SET_FILTER_PROGRAM == 0x8000002C);

// OIDs the driver answers itself through IOCTL_DRIVER_REQUEST; they never reach an adapter.
inline constexpr NDIS_OID OID_DRV_RCV_NO_DESCRIPTOR = 0xF0020101;
inline constexpr NDIS_OID OID_DRV_RCV_NO_READ = 0xF0020102;
inline constexpr NDIS_OID OID_DRV_INTERFACE_VERSION = 0xF0020103;
inline constexpr NDIS_OID OID_DRV_BINDING_LIST = 0xF0020104;
inline constexpr NDIS_OID OID_DRV_XMIT_NO_DESCRIPTOR = 0xF0020105;
inline constexpr NDIS_OID OID_DRV_BINDING_FLAGS = 0xF0020106;
inline constexpr NDIS_OID OID_DRV_EXCLUDE_PATTERN = 0xF0020107;
inline constexpr NDIS_OID OID_DRV_TIMESTAMP_MODE = 0xF0020108;
inline constexpr NDIS_OID OID_DRV_TIME_BASE = 0xF0020109;
inline constexpr NDIS_OID OID_DRV_RESERVED = 0xF0020500;

inline constexpr ULONG FERROX5_INTERFACE_VERSION = 0x01000001;
inline constexpr USHORT FERROX5_DRIVER_VERSION = 0x0300;
inline constexpr const char* FERROX5_VENDOR_DESCRIPTION = "Ferrox5 Protocol Driver";

// OID_DRV_BINDING_FLAGS bits.
inline constexpr ULONG BINDING_FLAG_NDIS_HAS_BOUND = 0x1;
inline constexpr ULONG BINDING_FLAG_ANY_BINDING = 0x2;

// OID_DRV_BINDING_LIST answers a query without a buffer with this many bytes needed.
inline constexpr ULONG BINDING_LIST_SIZE_HINT = 512;

// OID_DRV_EXCLUDE_PATTERN: u32 offset, u32 length, then up to this many pattern bytes.
inline constexpr ULONG EXCLUDE_PATTERN_MAX = 32;
inline constexpr ULONG EXCLUDE_PATTERN_HEADER = 8;

// The driver's entry point, as the I/O manager's LoadDriver calls it (service "Ferrox5").
NTSTATUS Ferrox5DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);

// The I/O manager's structures as drivers use them: driver, device and file objects, IRPs with
// their stack location, MDLs, and the control-code layout. Only the fields our drivers touch are
// declared; each object also carries a pointer to the I/O manager's own bookkeeping
// (`Internals`), which drivers leave alone.
#pragma once

#include "ddk/ke_event.h"
#include "ddk/ke_irql.h"
#include "ddk/ke_list.h"
#include "ddk/rtl_string.h"
#include "win32/types.h"

struct DRIVER_OBJECT;
struct DEVICE_OBJECT;
struct FILE_OBJECT;
struct IRP;
struct MDL;
using PDRIVER_OBJECT = DRIVER_OBJECT*;
using PDEVICE_OBJECT = DEVICE_OBJECT*;
using PFILE_OBJECT = FILE_OBJECT*;
using PIRP = IRP*;
using PMDL = MDL*;
using CCHAR = CHAR;
using CSHORT = SHORT;
using DEVICE_TYPE = ULONG;

using PDRIVER_INITIALIZE = NTSTATUS (*)(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
using PDRIVER_UNLOAD = void (*)(PDRIVER_OBJECT driverObject);
using PDRIVER_DISPATCH = NTSTATUS (*)(PDEVICE_OBJECT deviceObject, PIRP irp);
using PDRIVER_CANCEL = void (*)(PDEVICE_OBJECT deviceObject, PIRP irp);

// Major function codes.
inline constexpr UCHAR IRP_MJ_CREATE = 0x00;
inline constexpr UCHAR IRP_MJ_CLOSE = 0x02;
inline constexpr UCHAR IRP_MJ_READ = 0x03;
inline constexpr UCHAR IRP_MJ_WRITE = 0x04;
inline constexpr UCHAR IRP_MJ_DEVICE_CONTROL = 0x0E;
inline constexpr UCHAR IRP_MJ_INTERNAL_DEVICE_CONTROL = 0x0F;
inline constexpr UCHAR IRP_MJ_CLEANUP = 0x12;
inline constexpr UCHAR IRP_MJ_MAXIMUM_FUNCTION = 0x1B;

// Device object flags.
inline constexpr ULONG DO_BUFFERED_IO = 0x00000004;
inline constexpr ULONG DO_EXCLUSIVE = 0x00000008;
inline constexpr ULONG DO_DIRECT_IO = 0x00000010;
inline constexpr ULONG DO_DEVICE_INITIALIZING = 0x00000080;

// Device types (the published numbers).
inline constexpr DEVICE_TYPE FILE_DEVICE_NETWORK = 0x00000012;
inline constexpr DEVICE_TYPE FILE_DEVICE_NULL = 0x00000015;
inline constexpr DEVICE_TYPE FILE_DEVICE_UNKNOWN = 0x00000022;
inline constexpr DEVICE_TYPE FILE_DEVICE_TRANSPORT = 0x00000021;
inline constexpr DEVICE_TYPE FILE_DEVICE_NETWORK_FILE_SYSTEM = 0x00000014;

// Control codes: device type in bits 16-31, required access in 14-15, function in 2-13 and
// transfer method in 0-1.
inline constexpr ULONG METHOD_BUFFERED = 0;
inline constexpr ULONG METHOD_IN_DIRECT = 1;
inline constexpr ULONG METHOD_OUT_DIRECT = 2;
inline constexpr ULONG METHOD_NEITHER = 3;
inline constexpr ULONG FILE_ANY_ACCESS = 0;
inline constexpr ULONG FILE_READ_ACCESS = 1;
inline constexpr ULONG FILE_WRITE_ACCESS = 2;

constexpr ULONG CTL_CODE(ULONG deviceType, ULONG function, ULONG method, ULONG access) {
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
constexpr ULONG DEVICE_TYPE_FROM_CTL_CODE(ULONG code) {
    return (code & 0xFFFF0000) >> 16;
}
constexpr ULONG METHOD_FROM_CTL_CODE(ULONG code) {
    return code & 3;
}

// Priority boosts for IoCompleteRequest; accepted and not applied (threads here have no
// scheduling order to gain).
inline constexpr CCHAR IO_NO_INCREMENT = 0;
inline constexpr CCHAR IO_NETWORK_INCREMENT = 2;

// IO_STACK_LOCATION.Control
inline constexpr UCHAR SL_PENDING_RETURNED = 0x01;

struct IO_STATUS_BLOCK {
    union {
        NTSTATUS Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};
using PIO_STATUS_BLOCK = IO_STATUS_BLOCK*;

struct DRIVER_OBJECT {
    PDEVICE_OBJECT DeviceObject;  // the driver's devices, newest first, through NextDevice
    ULONG Flags;
    UNICODE_STRING DriverName;  // "\Driver\" + service name
    PDRIVER_UNLOAD DriverUnload;
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
    struct DriverInternals* Internals;
};

struct DEVICE_OBJECT {
    PDRIVER_OBJECT DriverObject;
    PDEVICE_OBJECT NextDevice;
    ULONG Flags;
    ULONG Characteristics;
    DEVICE_TYPE DeviceType;
    PVOID DeviceExtension;
    CCHAR StackSize;
    struct DeviceInternals* Internals;
};

struct FILE_OBJECT {
    PDEVICE_OBJECT DeviceObject;
    PVOID FsContext;
    PVOID FsContext2;
    UNICODE_STRING FileName;  // what followed the device's name when opened (empty here)
    struct FileInternals* Internals;
};

struct IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    UCHAR Flags;
    UCHAR Control;
    union {
        struct {
            ULONG Options;
            USHORT FileAttributes;
            USHORT ShareAccess;
        } Create;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Read;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Write;
        struct {
            ULONG OutputBufferLength;
            ULONG InputBufferLength;
            ULONG IoControlCode;
            PVOID Type3InputBuffer;  // METHOD_NEITHER: the caller's input address
        } DeviceIoControl;
    } Parameters;
    PDEVICE_OBJECT DeviceObject;
    PFILE_OBJECT FileObject;
};
using PIO_STACK_LOCATION = IO_STACK_LOCATION*;

struct IRP {
    PMDL MdlAddress;  // direct I/O: the caller's buffer, locked; freed by the I/O manager
    union {
        PVOID SystemBuffer;  // buffered I/O
    } AssociatedIrp;
    IO_STATUS_BLOCK IoStatus;
    KPROCESSOR_MODE RequestorMode;
    BOOLEAN PendingReturned;
    BOOLEAN Cancel;
    KIRQL CancelIrql;
    PDRIVER_CANCEL CancelRoutine;  // changed only through IoSetCancelRoutine
    PVOID UserBuffer;              // METHOD_NEITHER: the caller's output address
    struct {
        struct {
            union {
                LIST_ENTRY ListEntry;  // free for the driver that owns the IRP
                PVOID DriverContext[4];
            };
            PIO_STACK_LOCATION CurrentStackLocation;
        } Overlay;
    } Tail;
    struct IrpInternals* Internals;
};

// A memory descriptor list: a buffer described by its (page-aligned) start address, the offset
// of its first byte in that page and its length. Over a process's buffer the addresses are the
// process's user addresses; MmGetSystemAddressForMdlSafe gives the kernel's pointer to it.
struct MDL {
    MDL* Next;
    CSHORT Size;
    CSHORT MdlFlags;
    PVOID MappedSystemVa;
    PVOID StartVa;
    ULONG ByteCount;
    ULONG ByteOffset;
    struct MdlInternals* Internals;
};

inline constexpr CSHORT MDL_MAPPED_TO_SYSTEM_VA = 0x0001;
inline constexpr CSHORT MDL_PAGES_LOCKED = 0x0002;
inline constexpr CSHORT MDL_SOURCE_IS_NONPAGED_POOL = 0x0004;
inline constexpr ULONG PAGE_SIZE = 0x1000;

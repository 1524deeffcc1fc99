/*
 * Lets user mode read PCI configuration space in two steps on one handle. A write says which bus,
 * slot, offset and length are wanted, and DispatchWrite stores that in the NtsimRequest made when
 * the handle was opened. A read then has DispatchRead fetch the bytes through the HAL. The stored
 * request stays until the next valid write, so repeated reads return the same place again.
 */
#include "ntsim_driver.h"

#include <algorithm>

#include "ddk/hal_pci.h"
#include "win32/le.h"

namespace {

constexpr const char16_t* kDeviceName = u"\\Device\\NTSIM";
constexpr const char16_t* kLinkName = u"\\DosDevices\\NTSIM";

// What the last write of a file asked for.
struct NtsimRequest {
    ULONG bus = 0;
    ULONG slot = 0;  // as the HAL takes it
    ULONG offset = 0;
    ULONG wanted = 0;
};

NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT, PIRP irp) {
    // One request per open file, so handles do not disturb each other. DispatchClose frees it.
    IoGetCurrentIrpStackLocation(irp)->FileObject->FsContext = new NtsimRequest{};
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchCleanup(PDEVICE_OBJECT, PIRP irp) {
    return Finish(irp, STATUS_SUCCESS, 0);  // nothing pends here
}

NTSTATUS DispatchClose(PDEVICE_OBJECT, PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    delete static_cast<NtsimRequest*>(file->FsContext);
    file->FsContext = nullptr;
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchWrite(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    auto* request = static_cast<NtsimRequest*>(stack->FileObject->FsContext);
    const ULONG length = stack->Parameters.Write.Length;
    const auto* bytes = static_cast<const BYTE*>(irp->AssociatedIrp.SystemBuffer);
    // A refused write leaves the earlier request as it was.
    if (request == nullptr || length < kNtsimRequestBytes || bytes == nullptr ||
        le::Load<USHORT>(bytes) != kNtsimReadConfig) {
        return Finish(irp, STATUS_INVALID_PARAMETER, 0);
    }
    // Packs bus, device and function into 16 bits: 0x0219 is bus 2, device 3 (0x19 >> 3) and
    // function 1 (0x19 & 7).
    const USHORT place = le::Load<USHORT>(bytes + 2);
    PCI_SLOT_NUMBER slot;
    // Clears the bits that the two fields below do not cover.
    slot.AsULONG = 0;
    slot.bits.DeviceNumber = (place >> 3) & 0x1F;
    slot.bits.FunctionNumber = place & 7;
    request->bus = place >> 8;
    request->slot = slot.AsULONG;
    request->offset = le::Load<USHORT>(bytes + 8);
    request->wanted = le::Load<ULONG>(bytes + 12);
    return Finish(irp, STATUS_SUCCESS, length);
}

NTSTATUS DispatchRead(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const auto* request = static_cast<const NtsimRequest*>(stack->FileObject->FsContext);
    if (request == nullptr) {
        return Finish(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
    // The smaller of the caller's buffer and the length asked for: 64 wanted with a 16-byte read
    // gives 16. Before any write wanted is 0, so the read succeeds with no bytes.
    const ULONG length = std::min(stack->Parameters.Read.Length, request->wanted);
    if (length == 0) {
        return Finish(irp, STATUS_SUCCESS, 0);
    }
    const ULONG read =
        HalGetBusDataByOffset(PCIConfiguration, request->bus, request->slot,
                              irp->AssociatedIrp.SystemBuffer, request->offset, length);
    return Finish(irp, STATUS_SUCCESS, read);
}

void Unload(PDRIVER_OBJECT driver) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, kLinkName);
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(driver->DeviceObject);
}

}  // namespace

NTSTATUS NtsimDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    UNICODE_STRING device, link;
    RtlInitUnicodeString(&device, kDeviceName);
    RtlInitUnicodeString(&link, kLinkName);
    PDEVICE_OBJECT object = nullptr;
    NTSTATUS status = IoCreateDevice(driver, 0, &device, FILE_DEVICE_UNKNOWN, 0, FALSE, &object);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // Makes the I/O manager supply the SystemBuffer that reads and writes use.
    object->Flags |= DO_BUFFERED_IO;
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
    driver->MajorFunction[IRP_MJ_READ] = DispatchRead;
    driver->MajorFunction[IRP_MJ_WRITE] = DispatchWrite;
    driver->DriverUnload = Unload;
    status = IoCreateSymbolicLink(&link, &device);
    if (!NT_SUCCESS(status)) {
        // Unload does not run after a failed entry, so the device is removed here.
        IoDeleteDevice(object);
    }
    return status;
}

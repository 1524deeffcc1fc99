/*
 * Carries requests from simulated processes to drivers as IRPs and brings the results back. A
 * request finds its open file, gets an IRP with its buffers prepared, goes through Dispatch to the
 * driver, and ends in CompleteRequest, perhaps later and on another thread. One mutex guards the
 * lists of drivers, devices, links, files and freed records; it is let go before driver routines
 * and completions run, because they call back in. Reference counts decide when IRPs and files end,
 * and the final close of a file waits in a queue until a thread at PASSIVE_LEVEL runs it.
 */
#include "ddk/io_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "ddk/io_calls.h"
#include "ddk/ke_bug.h"
#include "ddk/ke_status.h"
#include "ddk/kernel.h"

namespace {

// Set only while Dispatch runs a driver on this thread, so work the driver finishes on another
// thread sees no current process.
thread_local IoProcess* currentProcess = nullptr;

// How many freed IRPs, and separately freed MDLs, are kept back, so that a second completion or
// free still finds a record whose state exposes it.
constexpr size_t kQuarantineLength = 256;

// Restores the earlier process instead of null, so a dispatch nested inside another on the same
// thread leaves the outer one's process in place.
class ProcessScope {
  public:
    explicit ProcessScope(IoProcess* process) : previous(currentProcess) {
        currentProcess = process;
    }
    ~ProcessScope() { currentProcess = previous; }

  private:
    IoProcess* previous;
};

std::u16string Fold(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded) {
        c = RtlUpcaseUnicodeChar(c);
    }
    return folded;
}

std::u16string_view View(PCUNICODE_STRING s) {
    // Length counts bytes, so 10 means five characters. A null string or buffer becomes an empty
    // view, which CreateDevice treats as an unnamed device.
    return s == nullptr || s->Buffer == nullptr
               ? std::u16string_view{}
               : std::u16string_view(s->Buffer, s->Length / sizeof(WCHAR));
}

// "\DosDevices\X" and "\??\X" name the same link.
std::u16string LinkKey(std::u16string_view name) {
    std::u16string folded = Fold(name);
    constexpr std::u16string_view kDosDevices = u"\\DOSDEVICES\\";
    if (folded.starts_with(kDosDevices)) {
        return u"\\??\\" + folded.substr(kDosDevices.size());
    }
    return folded;
}

// The target borrows the text, so the storage must outlive it and stay unmodified. Five characters
// give Length 10 and MaximumLength 12, the latter counting the terminator.
void SetName(UNICODE_STRING& target, const std::u16string& storage) {
    target.Buffer = const_cast<PWSTR>(storage.c_str());
    target.Length = static_cast<USHORT>(storage.size() * sizeof(WCHAR));
    target.MaximumLength = static_cast<USHORT>(target.Length + sizeof(WCHAR));
}

// Answers a request for which no IRP was made; once there is one, CompleteRequest calls the
// completion instead.
void Report(const IoCompletion& completion, NTSTATUS status) {
    if (completion) {
        completion(IO_STATUS_BLOCK{{status}, 0});
    }
}

}  // namespace

IoProcess* CurrentIoProcess() {
    return currentProcess;
}

ULONG CurrentIoProcessId() {
    return currentProcess != nullptr ? currentProcess->ProcessId() : 0;
}

IoManager::IoManager(Kernel& kernel) : kernel(kernel) {}

IoManager::~IoManager() {
    // Requests that no driver will ever complete now (their driver is gone) are freed here, so a
    // kernel torn down in the middle of things leaves nothing behind.
    for (const auto& file : files) {
        for (IrpInternals* irp : file->pending) {
            for (PMDL mdl = irp->irp.MdlAddress; mdl != nullptr;) {
                // The MDL is a member of the record deleted next, so its link has to be read
                // first.
                PMDL next = mdl->Next;
                delete mdl->Internals;
                mdl = next;
            }
            delete irp;
        }
    }
}

// ---- drivers -------------------------------------------------------------------------------

NTSTATUS IoManager::LoadDriver(std::u16string_view serviceName, PDRIVER_INITIALIZE driverEntry,
                               PDRIVER_OBJECT* driverObject) {
    auto owned = std::make_unique<DriverInternals>();
    DriverInternals& driver = *owned;
    driver.manager = this;
    driver.name = u"\\Driver\\" + std::u16string(serviceName);
    SetName(driver.object.DriverName, driver.name);
    driver.object.Internals = &driver;
    driver.loaded = true;
    {
        // The record is listed before the entry routine runs, and the lock ends here because that
        // routine calls back into CreateDevice, which takes it again.
        std::lock_guard lock(mutex);
        drivers.push_back(std::move(owned));
    }
    std::u16string registryPath =
        u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + std::u16string(serviceName);
    // Path and text are locals of this call, so a driver that wants the registry path later must
    // copy it during its entry routine.
    UNICODE_STRING path;
    SetName(path, registryPath);

    KernelScope scope(kernel);
    NTSTATUS status = driverEntry(&driver.object, &path);
    if (!NT_SUCCESS(status)) {
        // A failed entry routine may leave devices behind. They go away here, while the driver's
        // record stays in the list marked as not loaded.
        DeleteDriverDevices(driver);
        std::lock_guard lock(mutex);
        driver.loaded = false;
        return status;
    }
    if (driverObject != nullptr) {
        *driverObject = &driver.object;
    }
    return status;
}

NTSTATUS IoManager::UnloadDriver(PDRIVER_OBJECT driverObject) {
    DriverInternals& driver = *driverObject->Internals;
    {
        std::lock_guard lock(mutex);
        if (!driver.loaded || driver.object.DriverUnload == nullptr) {
            return STATUS_INVALID_DEVICE_REQUEST;
        }
        // Cleared under the lock before the unload routine runs, so a second unload of the same
        // driver is refused.
        driver.loaded = false;
    }
    // Closes already due are sent now, while the driver can still serve them.
    RunDeferredCloses();
    KernelScope scope(kernel);
    driver.object.DriverUnload(&driver.object);
    // Removes the devices that the unload routine didn't delete itself.
    DeleteDriverDevices(driver);
    return STATUS_SUCCESS;
}

void IoManager::UnloadAllDrivers() {
    std::vector<PDRIVER_OBJECT> loaded;
    {
        std::lock_guard lock(mutex);
        // Newest first, so a driver is unloaded before those loaded ahead of it. The pointers are
        // collected because UnloadDriver takes the lock itself.
        for (auto it = drivers.rbegin(); it != drivers.rend(); ++it) {
            if ((*it)->loaded) {
                loaded.push_back(&(*it)->object);
            }
        }
    }
    for (PDRIVER_OBJECT driver : loaded) {
        UnloadDriver(driver);
    }
}

void IoManager::DeleteDriverDevices(DriverInternals& driver) {
    // Ends because each deletion unlinks the head of the driver's device list.
    while (driver.object.DeviceObject != nullptr) {
        IoDeleteDevice(driver.object.DeviceObject);
    }
}

// ---- devices and links ---------------------------------------------------------------------

NTSTATUS IoManager::CreateDevice(DriverInternals& driver, ULONG extensionSize, PUNICODE_STRING name,
                                 DEVICE_TYPE type, ULONG characteristics, BOOLEAN exclusive,
                                 PDEVICE_OBJECT* device) {
    auto owned = std::make_unique<DeviceInternals>();
    DeviceInternals& made = *owned;
    made.manager = this;
    made.key = Fold(View(name));
    if (extensionSize > 0) {
        // Zero-filled, and allocated without throwing so that a shortage becomes a status the
        // driver can handle.
        made.extension.reset(new (std::nothrow) BYTE[extensionSize]());
        if (!made.extension) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    DEVICE_OBJECT& object = made.object;
    object.DriverObject = &driver.object;
    object.DeviceType = type;
    object.Characteristics = characteristics;
    object.Flags = exclusive ? DO_EXCLUSIVE : 0;
    object.DeviceExtension = made.extension.get();
    object.StackSize = 1;
    object.Internals = &made;

    std::lock_guard lock(mutex);
    // Unnamed devices never collide. A deleted device that open files still hold doesn't block its
    // name either, so a driver can create the name again.
    if (!made.key.empty()) {
        for (const auto& other : devices) {
            if (!other->deleted && other->key == made.key) {
                return STATUS_OBJECT_NAME_COLLISION;
            }
        }
    }
    // New devices go to the head, so a driver's list runs from newest to oldest.
    object.NextDevice = driver.object.DeviceObject;
    driver.object.DeviceObject = &object;
    devices.push_back(std::move(owned));
    *device = &object;
    return STATUS_SUCCESS;
}

void IoManager::DeleteDevice(DeviceInternals& device) {
    std::lock_guard lock(mutex);
    if (device.deleted) {
        KeBugCheckMessage("IoDeleteDevice on a device already deleted");
    }
    device.deleted = true;
    PDRIVER_OBJECT driver = device.object.DriverObject;
    // Walking the links themselves, not the devices, lets the head and a middle entry be unlinked
    // in the same way.
    for (PDEVICE_OBJECT* link = &driver->DeviceObject; *link != nullptr;
         link = &(*link)->NextDevice) {
        if (*link == &device.object) {
            *link = device.object.NextDevice;
            break;
        }
    }
    ReleaseDeviceLocked(device);
}

// Called with the lock held wherever a device may have lost its last user: on deletion, after a
// refused create and after a close. The record may be destroyed here, so callers must not touch
// the device afterwards.
void IoManager::ReleaseDeviceLocked(DeviceInternals& device) {
    if (!device.deleted || device.openFiles > 0) {
        return;
    }
    std::erase_if(devices, [&](const auto& d) { return d.get() == &device; });
}

NTSTATUS IoManager::CreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device) {
    std::u16string linkKey = LinkKey(View(link));
    std::lock_guard lock(mutex);
    for (const Link& existing : links) {
        if (existing.linkKey == linkKey) {
            return STATUS_OBJECT_NAME_COLLISION;
        }
    }
    // The device name is stored without being looked up, so a link may be made before its device;
    // Open resolves it each time.
    links.push_back(Link{linkKey, Fold(View(device))});
    return STATUS_SUCCESS;
}

NTSTATUS IoManager::DeleteSymbolicLink(PUNICODE_STRING link) {
    std::u16string linkKey = LinkKey(View(link));
    std::lock_guard lock(mutex);
    auto removed = std::erase_if(links, [&](const Link& l) { return l.linkKey == linkKey; });
    return removed > 0 ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

// ---- processes and files -------------------------------------------------------------------

std::shared_ptr<IoProcess> IoManager::AttachProcess(std::shared_ptr<UserMemory> memory,
                                                    ULONG processId) {
    // Must be a shared object because Open calls shared_from_this on it.
    return std::make_shared<IoProcess>(*this, std::move(memory), processId);
}

FileInternals* IoManager::FindOpenFileLocked(IoProcess& process, PFILE_OBJECT file) {
    for (const auto& f : files) {
        // Compares addresses without reading through the caller's pointer, so a stale handle gives
        // null. So does a handle that is closed or belongs to another process.
        if (&f->object == file) {
            return f->handleOpen && f->process.get() == &process ? f.get() : nullptr;
        }
    }
    return nullptr;
}

NTSTATUS IoManager::Open(IoProcess& process, std::u16string_view name, PFILE_OBJECT* file) {
    RunDeferredCloses();
    std::u16string folded = Fold(name);
    constexpr std::u16string_view kUserPrefix = u"\\\\.\\";
    if (!folded.starts_with(kUserPrefix) || folded.size() == kUserPrefix.size()) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    std::u16string linkKey = u"\\??\\" + folded.substr(kUserPrefix.size());

    auto owned = std::make_unique<FileInternals>();
    FileInternals& made = *owned;
    {
        std::lock_guard lock(mutex);
        if (process.exited) {
            return STATUS_UNSUCCESSFUL;
        }
        auto link = std::find_if(links.begin(), links.end(),
                                 [&](const Link& l) { return l.linkKey == linkKey; });
        if (link == links.end()) {
            return STATUS_OBJECT_NAME_NOT_FOUND;
        }
        auto device = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
            return !d->deleted && d->key == link->deviceKey;
        });
        if (device == devices.end()) {
            return STATUS_OBJECT_NAME_NOT_FOUND;
        }
        DeviceInternals& target = **device;
        // The test and the increment below share one lock, so two simultaneous opens can't both
        // get an exclusive device.
        if ((target.object.Flags & DO_EXCLUSIVE) != 0 && target.openFiles > 0) {
            return STATUS_ACCESS_DENIED;
        }
        made.manager = this;
        made.process = process.shared_from_this();
        made.device = &target;
        made.object.DeviceObject = &target.object;
        made.object.Internals = &made;
        // This is the handle's reference, dropped by Close; each IRP other than the final close
        // adds its own.
        made.references = 1;
        ++target.openFiles;
        files.push_back(std::move(owned));
    }
    // handleOpen is still false here, so no other request can use the file before the driver has
    // accepted it.
    NTSTATUS status = SendAndWait(made, IRP_MJ_CREATE);
    if (!NT_SUCCESS(status)) {
        // A refused create leaves no file behind and gets no cleanup or close.
        std::lock_guard lock(mutex);
        --made.device->openFiles;
        ReleaseDeviceLocked(*made.device);
        std::erase_if(files, [&](const auto& f) { return f.get() == &made; });
        return status;
    }
    {
        std::lock_guard lock(mutex);
        made.handleOpen = true;
    }
    *file = &made.object;
    return status;
}

// ---- IRPs ------------------------------------------------------------------------------------

IrpInternals* IoManager::NewIrpLocked(FileInternals& file, UCHAR majorFunction,
                                      IoCompletion completion, bool holdsFile) {
    auto* made = new IrpInternals;
    made->manager = this;
    made->file = &file;
    made->memory = file.process->SharedMemory();
    made->completion = std::move(completion);
    // Dispatch or FailBeforeDispatch drops one and CompleteRequest the other, in either order. The
    // IRP therefore survives a driver that completes it inside its dispatch routine.
    made->references = 2;  // the dispatcher's and the completion's
    made->holdsFile = holdsFile;
    IRP& irp = made->irp;
    irp.Internals = made;
    irp.RequestorMode = UserMode;
    irp.Tail.Overlay.CurrentStackLocation = &made->stack;
    made->stack.MajorFunction = majorFunction;
    made->stack.DeviceObject = file.object.DeviceObject;
    made->stack.FileObject = &file.object;
    // The close IRP is left out because the file's count is already zero: going to 1 and back to 0
    // would make ReleaseFile queue the same close again.
    if (holdsFile) {
        ++file.references;
        file.pending.push_back(made);
    }
    return made;
}

// The completion is moved from only when an IRP is made; on null the caller still has it and can
// report the failure.
IrpInternals* IoManager::NewIrp(IoProcess& process, PFILE_OBJECT file, UCHAR majorFunction,
                                IoCompletion& completion) {
    std::lock_guard lock(mutex);
    FileInternals* open = FindOpenFileLocked(process, file);
    return open != nullptr ? NewIrpLocked(*open, majorFunction, std::move(completion), true)
                           : nullptr;
}

// Uses up the dispatcher's reference on every path that returns, so the caller must not touch the
// IRP afterwards unless it holds a reference of its own.
NTSTATUS IoManager::Dispatch(IrpInternals& irp) {
    bool deviceGone;
    {
        std::lock_guard lock(mutex);
        deviceGone = irp.file->device->deleted;
    }
    if (deviceGone) {
        // The driver may be gone with its device: cleanup and close have nothing left to tell.
        UCHAR major = irp.stack.MajorFunction;
        bool closing = major == IRP_MJ_CLEANUP || major == IRP_MJ_CLOSE;
        return FailBeforeDispatch(irp, closing ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE);
    }
    KernelScope kernelScope(kernel);
    ProcessScope processScope(irp.file->process.get());
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
        KeBugCheckMessage("a dispatch routine called above PASSIVE_LEVEL");
    }
    NTSTATUS status = IoCallDriver(irp.file->object.DeviceObject, &irp.irp);
    bool completed;
    {
        std::lock_guard lock(mutex);
        // The driver may have completed the IRP already, even on another thread. Reading its state
        // is possible because the dispatcher's reference is still held.
        completed = irp.state != IrpState::InFlight;
    }
    if (status != STATUS_PENDING && !completed) {
        KeBugCheckMessage("a dispatch routine returned without completing or pending its IRP");
    }
    ReleaseIrp(irp);
    return status;
}

// Goes through normal completion, so buffers or MDLs prepared so far are released and the
// requester is told in the same way as for a driver's failure.
NTSTATUS IoManager::FailBeforeDispatch(IrpInternals& irp, NTSTATUS status) {
    irp.irp.IoStatus.Status = status;
    irp.irp.IoStatus.Information = 0;
    CompleteRequest(irp);
    ReleaseIrp(irp);
    return status;
}

NTSTATUS IoManager::SendAndWait(FileInternals& file, UCHAR majorFunction) {
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK result{};
    IrpInternals* irp;
    {
        std::lock_guard lock(mutex);
        // The completion writes into this stack frame, so the function may return only after it
        // has run. Dispatch guarantees that for any status but STATUS_PENDING, and the wait covers
        // that one.
        irp = NewIrpLocked(
            file, majorFunction,
            [&](const IO_STATUS_BLOCK& status) {
                result = status;
                KeSetEvent(&done, IO_NO_INCREMENT, FALSE);
            },
            majorFunction != IRP_MJ_CLOSE);
    }
    if (Dispatch(*irp) == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    }
    // This is the status the driver put in the IRP, not the one its dispatch routine returned,
    // which may be just STATUS_PENDING.
    return result.Status;
}

void IoManager::CompleteRequest(IrpInternals& block) {
    IRP& irp = block.irp;
    {
        std::lock_guard lock(mutex);
        if (block.state != IrpState::InFlight) {
            KeBugCheckMessage("IoCompleteRequest on an IRP that was already completed");
        }
        // The driver must take its routine back with IoSetCancelRoutine first; otherwise a cancel
        // could still run it on a finished IRP.
        if (std::atomic_ref<PDRIVER_CANCEL>(irp.CancelRoutine).load() != nullptr) {
            KeBugCheckMessage("IoCompleteRequest on an IRP whose cancel routine is still set");
        }
        block.state = IrpState::Completed;
        if (block.holdsFile) {
            // Once off the list, the IRP is no longer found by Cancel or by the destructor.
            std::erase(block.file->pending, &block);
        }
    }
    // Buffered output reaches the caller unless the request failed outright (warnings such as
    // STATUS_BUFFER_OVERFLOW still carry data).
    bool isError = (static_cast<ULONG>(irp.IoStatus.Status) >> 30) == 3;
    if (block.copyBackTo != nullptr && block.systemBuffer && !isError) {
        // Limited to the caller's length: a driver that reports 100 bytes for a 64-byte buffer has
        // 64 copied.
        ULONG_PTR count = std::min<ULONG_PTR>(irp.IoStatus.Information, block.copyBackLength);
        std::memcpy(block.copyBackTo, block.systemBuffer.get(), count);
    }
    if ((block.stack.Control & SL_PENDING_RETURNED) != 0) {
        irp.PendingReturned = TRUE;
    }
    for (PMDL mdl = irp.MdlAddress; mdl != nullptr;) {
        // Read before IoFreeMdl, after which the MDL no longer belongs to this list.
        PMDL next = mdl->Next;
        if ((mdl->MdlFlags & MDL_PAGES_LOCKED) != 0) {
            MmUnlockPages(mdl);
        }
        IoFreeMdl(mdl);
        mdl = next;
    }
    irp.MdlAddress = nullptr;
    // Runs after the data is copied and the MDLs are gone, because the requester may use its
    // buffer as soon as it is told.
    IoCompletion completion = std::move(block.completion);
    IO_STATUS_BLOCK status = irp.IoStatus;
    if (completion) {
        completion(status);
    }
    ReleaseIrp(block);
}

void IoManager::AddIrpReference(IrpInternals& irp) {
    std::lock_guard lock(mutex);
    ++irp.references;
}

void IoManager::ReleaseIrp(IrpInternals& irp) {
    FileInternals* file = nullptr;
    {
        std::lock_guard lock(mutex);
        if (--irp.references > 0) {
            return;
        }
        irp.state = IrpState::Freed;
        irp.systemBuffer.reset();
        // Returns what BufferedTransfer charged; the amount is zero for an IRP without a system
        // buffer.
        systemBufferPool.fetch_sub(irp.systemBufferCharge);
        irp.systemBufferCharge = 0;
        irp.memory.reset();
        if (irp.holdsFile) {
            file = irp.file;
        }
        // The record moves to the quarantine with its state set to Freed, so completing it again
        // reaches the bug check. Beyond 256 entries the oldest is dropped.
        freedIrps.emplace_back(&irp);
        if (freedIrps.size() > kQuarantineLength) {
            freedIrps.pop_front();
        }
    }
    // Left until the lock is released, because ReleaseFile takes it again.
    if (file != nullptr) {
        ReleaseFile(*file);
    }
}

void IoManager::ReleaseFile(FileInternals& file) {
    std::lock_guard lock(mutex);
    // Both conditions matter: the close must follow the cleanup, and a file whose create was
    // refused gets no close at all.
    if (--file.references == 0 && file.cleanedUp) {
        // IRP_MJ_CLOSE runs at PASSIVE_LEVEL on a thread that serves requests; the last
        // reference may go on an adapter's thread at DISPATCH_LEVEL.
        deferredCloses.push_back(&file);
    }
}

// Called on entry to and exit from requests, so closes queued at a higher level are picked up by
// the next thread at PASSIVE_LEVEL.
void IoManager::RunDeferredCloses() {
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
        return;
    }
    for (;;) {
        std::vector<FileInternals*> due;
        {
            std::lock_guard lock(mutex);
            // Takes the whole batch so that the closes run without the lock. The loop then looks
            // again, since a close may lead to others.
            due.swap(deferredCloses);
        }
        if (due.empty()) {
            return;
        }
        for (FileInternals* file : due) {
            FinishClose(*file);
        }
    }
}

void IoManager::FinishClose(FileInternals& file) {
    SendAndWait(file, IRP_MJ_CLOSE);
    std::lock_guard lock(mutex);
    // The device is let go before the file record is erased, because it is reached through that
    // record.
    --file.device->openFiles;
    ReleaseDeviceLocked(*file.device);
    std::erase_if(files, [&](const auto& f) { return f.get() == &file; });
}

// ---- the per-process requests ----------------------------------------------------------------

NTSTATUS IoManager::BufferedTransfer(IrpInternals& irp, IoProcess& process, ULONG inAddress,
                                     ULONG inLength, ULONG outAddress, ULONG outLength) {
    BYTE* input = nullptr;
    BYTE* output = nullptr;
    // Both ranges are checked before any memory is charged. A zero length skips the check, so its
    // address doesn't matter.
    if (inLength > 0 && (input = process.Memory().Translate(inAddress, inLength)) == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    if (outLength > 0 && (output = process.Memory().Translate(outAddress, outLength)) == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    // One buffer serves both directions: 16 bytes in and 64 out need 64 bytes, and the driver's
    // output overwrites the input.
    ULONG size = std::max(inLength, outLength);
    if (size > 0) {
        // Charged before anything is allocated or copied, and refused whatever the control
        // code: the buffer is made before any driver could say it knows the request.
        if (size > kMaxSystemBufferBytes) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        // fetch_add returns the old total, so size is added again to test the new one; a request
        // that doesn't fit takes its charge back.
        if (systemBufferPool.fetch_add(size) + size > kSystemBufferPoolBytes) {
            systemBufferPool.fetch_sub(size);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        // Recorded before the allocation, so if that fails ReleaseIrp still returns the charge.
        irp.systemBufferCharge = size;
        // Zero-filled, so a driver that reports more output than it wrote hands the caller zeros
        // and not old heap contents.
        irp.systemBuffer.reset(new (std::nothrow) BYTE[size]());
        if (!irp.systemBuffer) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        irp.irp.AssociatedIrp.SystemBuffer = irp.systemBuffer.get();
    }
    if (inLength > 0) {
        std::memcpy(irp.systemBuffer.get(), input, inLength);
    }
    irp.copyBackTo = output;
    irp.copyBackLength = outLength;
    return STATUS_SUCCESS;
}

NTSTATUS IoManager::LockCallerBuffer(IrpInternals& irp, IoProcess& process, ULONG address,
                                     ULONG length, LOCK_OPERATION) {
    PMDL mdl = AllocateMdlFor(this, reinterpret_cast<PVOID>(ULONG_PTR{address}), length);
    if (mdl == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    NTSTATUS status = LockMdlInProcess(mdl, process.SharedMemory());
    if (!NT_SUCCESS(status)) {
        // Freed here because the IRP doesn't know the MDL yet; once attached below, it is unlocked
        // and freed by CompleteRequest.
        IoFreeMdl(mdl);
        return status;
    }
    irp.irp.MdlAddress = mdl;
    return STATUS_SUCCESS;
}

NTSTATUS IoManager::DeviceControl(IoProcess& process, PFILE_OBJECT file, ULONG ioControlCode,
                                  ULONG inputAddress, ULONG inputLength, ULONG outputAddress,
                                  ULONG outputLength, IoCompletion completion) {
    RunDeferredCloses();
    IrpInternals* irp = NewIrp(process, file, IRP_MJ_DEVICE_CONTROL, completion);
    if (irp == nullptr) {
        Report(completion, STATUS_INVALID_HANDLE);
        return STATUS_INVALID_HANDLE;
    }
    auto& parameters = irp->stack.Parameters.DeviceIoControl;
    parameters.OutputBufferLength = outputLength;
    parameters.InputBufferLength = inputLength;
    parameters.IoControlCode = ioControlCode;
    NTSTATUS status = STATUS_SUCCESS;
    // The transfer method is part of the control code itself, so the caller's choice of code
    // decides how its buffers reach the driver.
    switch (METHOD_FROM_CTL_CODE(ioControlCode)) {
        case METHOD_BUFFERED:
            status = BufferedTransfer(*irp, process, inputAddress, inputLength, outputAddress,
                                      outputLength);
            break;
        case METHOD_IN_DIRECT:
        case METHOD_OUT_DIRECT:
            // The input still travels through the system buffer; the output buffer is locked
            // in place and reaches the driver as an MDL.
            status = BufferedTransfer(*irp, process, inputAddress, inputLength, 0, 0);
            if (NT_SUCCESS(status) && outputLength > 0) {
                LOCK_OPERATION operation = METHOD_FROM_CTL_CODE(ioControlCode) == METHOD_IN_DIRECT
                                               ? IoReadAccess
                                               : IoWriteAccess;
                status = LockCallerBuffer(*irp, process, outputAddress, outputLength, operation);
            }
            break;
        default:  // METHOD_NEITHER: the driver gets the caller's addresses as they are
            parameters.Type3InputBuffer = reinterpret_cast<PVOID>(ULONG_PTR{inputAddress});
            irp->irp.UserBuffer = reinterpret_cast<PVOID>(ULONG_PTR{outputAddress});
            break;
    }
    // Either way the completion gets called, and the IRP may be gone when this returns.
    status = NT_SUCCESS(status) ? Dispatch(*irp) : FailBeforeDispatch(*irp, status);
    RunDeferredCloses();
    return status;
}

NTSTATUS IoManager::Transfer(IoProcess& process, PFILE_OBJECT file, UCHAR majorFunction,
                             ULONG address, ULONG length, IoCompletion completion) {
    RunDeferredCloses();
    IrpInternals* irp = NewIrp(process, file, majorFunction, completion);
    if (irp == nullptr) {
        Report(completion, STATUS_INVALID_HANDLE);
        return STATUS_INVALID_HANDLE;
    }
    bool reading = majorFunction == IRP_MJ_READ;
    irp->stack.Parameters.Read.Length = length;  // Write has the same layout
    // The device's flags choose the method here, and direct I/O wins if a driver sets both flags.
    ULONG flags = file->DeviceObject->Flags;
    NTSTATUS status = STATUS_SUCCESS;
    if (length == 0) {
        // Nothing to lock or copy: the driver sees a request without a buffer.
    } else if ((flags & DO_DIRECT_IO) != 0) {
        // The access is the driver's view of the memory: a read request writes into the caller's
        // buffer.
        status = LockCallerBuffer(*irp, process, address, length,
                                  reading ? IoWriteAccess : IoReadAccess);
    } else if ((flags & DO_BUFFERED_IO) != 0) {
        status = reading ? BufferedTransfer(*irp, process, 0, 0, address, length)
                         : BufferedTransfer(*irp, process, address, length, 0, 0);
    } else {
        irp->irp.UserBuffer = reinterpret_cast<PVOID>(ULONG_PTR{address});
    }
    status = NT_SUCCESS(status) ? Dispatch(*irp) : FailBeforeDispatch(*irp, status);
    RunDeferredCloses();
    return status;
}

NTSTATUS IoManager::Read(IoProcess& process, PFILE_OBJECT file, ULONG address, ULONG length,
                         IoCompletion completion) {
    return Transfer(process, file, IRP_MJ_READ, address, length, std::move(completion));
}

NTSTATUS IoManager::Write(IoProcess& process, PFILE_OBJECT file, ULONG address, ULONG length,
                          IoCompletion completion) {
    return Transfer(process, file, IRP_MJ_WRITE, address, length, std::move(completion));
}

NTSTATUS IoManager::Cancel(IoProcess& process, PFILE_OBJECT file) {
    RunDeferredCloses();
    std::vector<IrpInternals*> pending;
    {
        std::lock_guard lock(mutex);
        FileInternals* open = FindOpenFileLocked(process, file);
        if (open == nullptr) {
            return STATUS_INVALID_HANDLE;
        }
        // Works on a copy because each completion removes its IRP from the file's own list.
        pending = open->pending;
        for (IrpInternals* irp : pending) {
            ++irp->references;  // keeps it from being freed while we cancel it
        }
    }
    for (IrpInternals* irp : pending) {
        // Called without the lock, since a cancel routine normally completes the IRP and that
        // takes it. An IRP without a cancel routine is only marked and stays pending.
        IoCancelIrp(&irp->irp);
        ReleaseIrp(*irp);
    }
    RunDeferredCloses();
    return STATUS_SUCCESS;
}

NTSTATUS IoManager::Close(IoProcess& process, PFILE_OBJECT file) {
    RunDeferredCloses();
    FileInternals* open;
    {
        std::lock_guard lock(mutex);
        open = FindOpenFileLocked(process, file);
        if (open == nullptr) {
            return STATUS_INVALID_HANDLE;
        }
        // From here on new requests and a second Close get STATUS_INVALID_HANDLE, while IRPs
        // already pending keep the file alive.
        open->handleOpen = false;
    }
    SendAndWait(*open, IRP_MJ_CLEANUP);
    {
        std::lock_guard lock(mutex);
        // Set before the handle's reference goes, so whichever release comes last, this one or a
        // pending IRP's, queues the close.
        open->cleanedUp = true;
    }
    ReleaseFile(*open);  // the handle's reference
    RunDeferredCloses();
    return STATUS_SUCCESS;
}

void IoManager::ExitProcess(IoProcess& process) {
    std::vector<PFILE_OBJECT> open;
    {
        std::lock_guard lock(mutex);
        // Set under the same lock that Open checks, so no file can be added after the list below
        // is collected.
        process.exited = true;
        for (const auto& f : files) {
            if (f->handleOpen && f->process.get() == &process) {
                open.push_back(&f->object);
            }
        }
    }
    // Requests on all files are cancelled before the first file is closed, because Close waits for
    // the driver to finish its cleanup.
    for (PFILE_OBJECT file : open) {
        Cancel(process, file);
    }
    for (PFILE_OBJECT file : open) {
        Close(process, file);
    }
}

// ---- MDLs ------------------------------------------------------------------------------------

MdlInternals* IoManager::AllocateMdl() {
    // Null when memory runs out. The back pointer set below lets the driver-visible MDL lead to
    // its record.
    auto* made = new (std::nothrow) MdlInternals;
    if (made != nullptr) {
        made->manager = this;
        made->mdl.Internals = made;
    }
    return made;
}

void IoManager::FreeMdl(MdlInternals& mdl) {
    std::lock_guard lock(mutex);
    if (mdl.freed) {
        KeBugCheckMessage("IoFreeMdl on an MDL that was already freed");
    }
    mdl.freed = true;
    // Lets go of the process memory at once, though the record itself stays in the quarantine to
    // catch a second free.
    mdl.pinned.reset();
    freedMdls.emplace_back(&mdl);
    if (freedMdls.size() > kQuarantineLength) {
        freedMdls.pop_front();
    }
}

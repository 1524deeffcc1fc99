// The I/O manager of one kernel: loaded drivers, devices, symbolic links, the processes that
// talk to devices and their open files, IRPs and MDLs. It owns every IRP, MDL and file object it
// hands out and frees each exactly once.
//
// The per-process operations are the kernel side of CreateFile, DeviceIoControl, ReadFile,
// WriteFile, CancelIo and CloseHandle on a device. They run the dispatch routine on the calling
// thread (the thread that serves that process), with the kernel and the process current.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ddk/io_internals.h"
#include "ddk/io_mdl.h"
#include "ddk/io_process.h"
#include "ddk/io_types.h"
#include "ddk/ke_spinlock.h"

class Kernel;

// The I/O manager's own pool for the system buffers of buffered requests: what one request may
// make it allocate, and what all requests in flight may hold together. A request beyond either
// fails before its driver sees it with STATUS_INSUFFICIENT_RESOURCES, as an exhausted pool does
// on Windows, so a process asking for a huge buffer costs neither memory nor time.
inline constexpr std::size_t kMaxSystemBufferBytes = std::size_t{16} << 20;
inline constexpr std::size_t kSystemBufferPoolBytes = std::size_t{256} << 20;

class IoManager {
  public:
    explicit IoManager(Kernel& kernel);
    ~IoManager();
    IoManager(const IoManager&) = delete;
    IoManager& operator=(const IoManager&) = delete;

    Kernel& OwningKernel() { return kernel; }

    // Makes the driver object "\Driver\<serviceName>" and calls DriverEntry with the service's
    // registry path. When DriverEntry fails the devices it made are deleted and its status
    // returned.
    NTSTATUS LoadDriver(std::u16string_view serviceName, PDRIVER_INITIALIZE driverEntry,
                        PDRIVER_OBJECT* driverObject = nullptr);
    // Calls DriverUnload and deletes what devices the driver left. A driver without an unload
    // routine cannot be unloaded (STATUS_INVALID_DEVICE_REQUEST).
    NTSTATUS UnloadDriver(PDRIVER_OBJECT driverObject);
    void UnloadAllDrivers();

    // `processId` names the process to whoever asks on whose behalf a request runs; 0: unknown.
    std::shared_ptr<IoProcess> AttachProcess(std::shared_ptr<UserMemory> memory,
                                             ULONG processId = 0);
    // As if the process had cancelled its requests and closed every file it has open. Its
    // requests that stay pending still report to their completion when they end.
    void ExitProcess(IoProcess& process);

    // Opens "\\.\Name" through the symbolic link "\DosDevices\Name" (IRP_MJ_CREATE). Waits for a
    // create that pends. STATUS_OBJECT_NAME_NOT_FOUND when no link or device has the name.
    NTSTATUS Open(IoProcess& process, std::u16string_view name, PFILE_OBJECT* file);
    // The requests report to `completion` exactly once, possibly before the call returns; the
    // return value is the dispatch routine's (STATUS_PENDING: the request is still running) or
    // the failure that stopped the request before it reached the driver.
    NTSTATUS DeviceControl(IoProcess& process, PFILE_OBJECT file, ULONG ioControlCode,
                           ULONG inputAddress, ULONG inputLength, ULONG outputAddress,
                           ULONG outputLength, IoCompletion completion);
    NTSTATUS Read(IoProcess& process, PFILE_OBJECT file, ULONG address, ULONG length,
                  IoCompletion completion);
    NTSTATUS Write(IoProcess& process, PFILE_OBJECT file, ULONG address, ULONG length,
                   IoCompletion completion);
    // Cancels the file's pending requests through their cancel routines; does not wait.
    NTSTATUS Cancel(IoProcess& process, PFILE_OBJECT file);
    // IRP_MJ_CLEANUP now; IRP_MJ_CLOSE once the file's last request has finished.
    NTSTATUS Close(IoProcess& process, PFILE_OBJECT file);
    // Sends the IRP_MJ_CLOSEs whose last request finished at DISPATCH_LEVEL, where no dispatch
    // routine may run. Every operation above runs them first, too.
    void RunDeferredCloses();

    // Used by the driver-facing calls.
    NTSTATUS CreateDevice(DriverInternals& driver, ULONG extensionSize, PUNICODE_STRING name,
                          DEVICE_TYPE type, ULONG characteristics, BOOLEAN exclusive,
                          PDEVICE_OBJECT* device);
    void DeleteDevice(DeviceInternals& device);
    NTSTATUS CreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device);
    NTSTATUS DeleteSymbolicLink(PUNICODE_STRING link);
    void CompleteRequest(IrpInternals& irp);
    void AddIrpReference(IrpInternals& irp);
    void ReleaseIrp(IrpInternals& irp);
    PKSPIN_LOCK CancelSpinLock() { return &cancelSpinLock; }
    MdlInternals* AllocateMdl();
    void FreeMdl(MdlInternals& mdl);

  private:
    struct Link {
        std::u16string linkKey;
        std::u16string deviceKey;
    };

    FileInternals* FindOpenFileLocked(IoProcess& process, PFILE_OBJECT file);
    // An IRP on the process's open file (null if it is not one), holding a file reference.
    // The completion moves into the IRP only when one is made.
    IrpInternals* NewIrp(IoProcess& process, PFILE_OBJECT file, UCHAR majorFunction,
                         IoCompletion& completion);
    IrpInternals* NewIrpLocked(FileInternals& file, UCHAR majorFunction, IoCompletion completion,
                               bool holdsFile);
    NTSTATUS Dispatch(IrpInternals& irp);
    NTSTATUS FailBeforeDispatch(IrpInternals& irp, NTSTATUS status);
    NTSTATUS SendAndWait(FileInternals& file, UCHAR majorFunction);
    NTSTATUS BufferedTransfer(IrpInternals& irp, IoProcess& process, ULONG inAddress,
                              ULONG inLength, ULONG outAddress, ULONG outLength);
    NTSTATUS LockCallerBuffer(IrpInternals& irp, IoProcess& process, ULONG address, ULONG length,
                              LOCK_OPERATION operation);
    NTSTATUS Transfer(IoProcess& process, PFILE_OBJECT file, UCHAR majorFunction, ULONG address,
                      ULONG length, IoCompletion completion);
    void ReleaseFile(FileInternals& file);
    void FinishClose(FileInternals& file);
    void ReleaseDeviceLocked(DeviceInternals& device);
    void DeleteDriverDevices(DriverInternals& driver);

    Kernel& kernel;
    KSPIN_LOCK cancelSpinLock = 0;
    std::mutex mutex;
    // Bytes of system buffers held by IRPs not yet freed (kSystemBufferPoolBytes at most).
    std::atomic<std::size_t> systemBufferPool{0};
    std::vector<std::unique_ptr<DriverInternals>> drivers;
    std::vector<std::unique_ptr<DeviceInternals>> devices;
    std::vector<Link> links;
    std::vector<std::unique_ptr<FileInternals>> files;
    std::vector<FileInternals*> deferredCloses;
    // Freed IRPs and MDLs wait here a while before their memory goes back, so that a second
    // completion or free finds them marked as freed and stops with a clear message.
    std::deque<std::unique_ptr<IrpInternals>> freedIrps;
    std::deque<std::unique_ptr<MdlInternals>> freedMdls;
};

// The process whose request the calling thread is serving, or null.
IoProcess* CurrentIoProcess();
// That process's id, or 0 when the thread serves no process or its id is not known.
ULONG CurrentIoProcessId();

#include "win32/file.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/file_channel.h"
#include "win32/file_status.h"
#include "win32/handles.h"

namespace win32 {

namespace {

// A device opened through a channel. Requests hold the file's lock only while they are sent,
// so that a Close that another thread sends can never overtake a request already on its way:
// the kernel side never sees a request for a file it has closed.
class FileObject final : public KernelObject {
  public:
    FileObject(std::shared_ptr<DeviceChannel> channel, std::uint32_t number, DWORD flags)
        : channel(std::move(channel)), number(number), flags(flags) {}

    Waitable* AsWaitable() override { return &signalled; }
    void HandleClosed() override {
        std::lock_guard lock(mutex);
        if (!closed) {
            closed = true;
            channel->Close(number);
        }
    }

    bool Overlapped() const { return (flags & FILE_FLAG_OVERLAPPED) != 0; }

    // Runs `send(channel, number)` unless the handle was closed meanwhile.
    template <class Send>
    bool WhileOpen(Send&& send) {
        std::lock_guard lock(mutex);
        if (closed) {
            return false;
        }
        send(*channel, number);
        return true;
    }

    // Signalled when a request of the file ends, reset when one starts: what
    // GetOverlappedResult waits on for an OVERLAPPED without an event.
    EventObject signalled{true, false};

  private:
    std::shared_ptr<DeviceChannel> channel;
    const std::uint32_t number;
    const DWORD flags;
    std::mutex mutex;
    bool closed = false;
};

// How one synchronous call waits for its request.
struct SyncWait {
    EventObject done{true, false};
    NTSTATUS status = STATUS_PENDING;
    ULONG information = 0;
};

void Wait(Waitable& object) {
    Waitable* objects[] = {&object};
    WaitForObjects(objects, WaitType::Any, kNoTimeout);
}

std::atomic_ref<ULONG_PTR> InternalOf(LPOVERLAPPED overlapped) {
    return std::atomic_ref<ULONG_PTR>(overlapped->Internal);
}

NTSTATUS StatusOf(LPOVERLAPPED overlapped) {
    return static_cast<NTSTATUS>(static_cast<ULONG>(InternalOf(overlapped).load()));
}

// The end of a finished request as a Win32 result.
BOOL Finish(NTSTATUS status, ULONG information, LPDWORD bytes) {
    if (bytes != nullptr) {
        *bytes = information;
    }
    if (NT_SUCCESS(status)) {
        return TRUE;
    }
    SetLastError(Win32ErrorFromStatus(status));
    return FALSE;
}

// `overlapped`: the caller learns the end through its OVERLAPPED, not from the call.
using Start =
    std::function<NTSTATUS(DeviceChannel&, std::uint32_t, DeviceCompletion, bool overlapped)>;

// One request from the Win32 caller's side: asynchronous with an OVERLAPPED on an overlapped
// handle, otherwise waited for here.
BOOL Request(HANDLE handle, LPDWORD bytes, LPOVERLAPPED overlapped, const Start& start) {
    std::shared_ptr<FileObject> file = ReferenceHandleAs<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<EventObject> event;
    if (overlapped != nullptr) {
        if (overlapped->hEvent != nullptr) {
            event = ReferenceHandleAs<EventObject>(overlapped->hEvent);
            if (!event) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            event->Reset();
        }
        overlapped->InternalHigh = 0;
        InternalOf(overlapped).store(static_cast<ULONG>(STATUS_PENDING));
    }
    file->signalled.Reset();
    auto wait = std::make_shared<SyncWait>();
    DeviceCompletion completion = [file, event, overlapped, wait](NTSTATUS status,
                                                                  ULONG information) {
        if (overlapped != nullptr) {
            overlapped->InternalHigh = information;
            InternalOf(overlapped).store(static_cast<ULONG>(status));
        }
        wait->status = status;
        wait->information = information;
        wait->done.Set();
        file->signalled.Set();
        if (event) {
            event->Set();
        }
    };
    NTSTATUS returned = STATUS_PENDING;
    const bool asynchronous = overlapped != nullptr && file->Overlapped();
    if (!file->WhileOpen([&](DeviceChannel& channel, std::uint32_t number) {
            returned = start(channel, number, std::move(completion), asynchronous);
        })) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (asynchronous) {
        if (returned == STATUS_PENDING) {
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        // Ended at once: the completion already ran and filled the OVERLAPPED.
        return Finish(StatusOf(overlapped), static_cast<ULONG>(overlapped->InternalHigh), bytes);
    }
    Wait(wait->done);
    return Finish(wait->status, wait->information, bytes);
}

std::u16string FromAnsi(LPCSTR text) {
    std::u16string wide;
    for (const char* p = text; *p != '\0'; ++p) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return wide;
}

// Names of devices: "\\.\Name" and stream devices ("UIO1:"). Files of the emulated drive are
// not devices and are not opened here.
bool IsDeviceName(std::u16string_view name) {
    if (name.starts_with(u"\\\\.\\") && name.size() > 4) {
        return true;
    }
    return name.size() == 5 && name[4] == u':' && name[3] >= u'0' && name[3] <= u'9';
}

HANDLE OpenDevice(const std::u16string& name, DWORD creationDisposition, DWORD flags) {
    if (!IsDeviceName(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (creationDisposition != OPEN_EXISTING && creationDisposition != OPEN_ALWAYS) {
        // A device exists or it does not; it can be neither made nor truncated.
        SetLastError(creationDisposition == CREATE_NEW ? ERROR_ALREADY_EXISTS
                                                       : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::string why;
    std::shared_ptr<DeviceChannel> channel = CurrentDeviceChannel(&why);
    if (!channel) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return INVALID_HANDLE_VALUE;
    }
    std::uint32_t number = 0;
    const NTSTATUS status = channel->Open(name, &number);
    if (!NT_SUCCESS(status)) {
        SetLastError(Win32ErrorFromStatus(status));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = InsertHandle(std::make_shared<FileObject>(channel, number, flags));
    if (handle == nullptr) {
        channel->Close(number);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

}  // namespace

}  // namespace win32

using namespace win32;

HANDLE CreateFileA(LPCSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return OpenDevice(FromAnsi(fileName), creationDisposition, flagsAndAttributes);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return OpenDevice(std::u16string(fileName), creationDisposition, flagsAndAttributes);
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
    if ((inBuffer == nullptr && inBufferSize != 0) ||
        (outBuffer == nullptr && outBufferSize != 0)) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    return Request(
        device, bytesReturned, overlapped,
        [&](DeviceChannel& channel, std::uint32_t file, DeviceCompletion completion, bool) {
            return channel.DeviceControl(file, ioControlCode, inBuffer, inBufferSize, outBuffer,
                                         outBufferSize, std::move(completion));
        });
}

BOOL DeviceIoControlBatch(HANDLE device, DeviceIoControlItem* items, DWORD count) {
    std::shared_ptr<FileObject> file = ReferenceHandleAs<FileObject>(device);
    if (!file || (items == nullptr && count != 0)) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<std::shared_ptr<SyncWait>> waits;
    std::vector<DeviceControlCall> calls;
    std::vector<DeviceIoControlItem*> sent;
    for (DeviceIoControlItem& item : std::span(items, count)) {
        item.bytesReturned = 0;
        if ((item.inBuffer == nullptr && item.inBufferSize != 0) ||
            (item.outBuffer == nullptr && item.outBufferSize != 0)) {
            item.succeeded = FALSE;
            item.error = ERROR_NOACCESS;
            item.status = STATUS_ACCESS_VIOLATION;
            continue;
        }
        auto wait = std::make_shared<SyncWait>();
        DeviceControlCall call{item.ioControlCode,
                               item.inBuffer,
                               item.inBufferSize,
                               item.outBuffer,
                               item.outBufferSize,
                               nullptr,
                               0};
        call.completion = [file, wait](NTSTATUS status, ULONG information) {
            wait->status = status;
            wait->information = information;
            wait->done.Set();
            file->signalled.Set();
        };
        waits.push_back(std::move(wait));
        calls.push_back(std::move(call));
        sent.push_back(&item);
    }
    file->signalled.Reset();
    if (!file->WhileOpen([&](DeviceChannel& channel, std::uint32_t number) {
            channel.DeviceControls(number, calls);
        })) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        Wait(waits[i]->done);
        DeviceIoControlItem& item = *sent[i];
        item.status = waits[i]->status;
        item.succeeded = Finish(waits[i]->status, waits[i]->information, &item.bytesReturned);
        item.error = item.succeeded ? ERROR_SUCCESS : GetLastError();
    }
    return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    if (buffer == nullptr && bytesToRead != 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    return Request(
        file, bytesRead, overlapped,
        [&](DeviceChannel& channel, std::uint32_t number, DeviceCompletion completion,
            bool overlapped) {
            // An overlapped read is queued without waiting for the driver's answer:
            // it says ERROR_IO_PENDING even when the driver ended it at once, which
            // any caller of an overlapped read is ready for, and a capture keeping
            // reads queued pays no round trip per read.
            return overlapped
                       ? channel.ReadQueued(number, buffer, bytesToRead, std::move(completion))
                       : channel.Read(number, buffer, bytesToRead, std::move(completion));
        });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (buffer == nullptr && bytesToWrite != 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    return Request(
        file, bytesWritten, overlapped,
        [&](DeviceChannel& channel, std::uint32_t number, DeviceCompletion completion, bool) {
            return channel.Write(number, buffer, bytesToWrite, std::move(completion));
        });
}

BOOL CancelIo(HANDLE handle) {
    std::shared_ptr<FileObject> file = ReferenceHandleAs<FileObject>(handle);
    NTSTATUS status = STATUS_INVALID_HANDLE;
    if (file) {
        file->WhileOpen(
            [&](DeviceChannel& channel, std::uint32_t number) { status = channel.Cancel(number); });
    }
    return Finish(status, 0, nullptr);
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                         BOOL wait) {
    std::shared_ptr<FileObject> file = ReferenceHandleAs<FileObject>(handle);
    if (!file || overlapped == nullptr) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (StatusOf(overlapped) == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        std::shared_ptr<EventObject> event;
        if (overlapped->hEvent != nullptr) {
            event = ReferenceHandleAs<EventObject>(overlapped->hEvent);
        }
        // The completion fills Internal before it signals, so once the object is signalled the
        // result is there; an auto-reset event that someone else took is waited for again only
        // while the request is really still running.
        while (StatusOf(overlapped) == STATUS_PENDING) {
            Wait(event ? static_cast<Waitable&>(*event) : file->signalled);
        }
    }
    return Finish(StatusOf(overlapped), static_cast<ULONG>(overlapped->InternalHigh),
                  bytesTransferred);
}

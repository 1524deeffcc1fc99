#include "capture_reader.h"

#include <cstring>

#include "driver/ferrox5_interface.h"
#include "ferrox_internal.h"
#include "iowindow/io_window.h"
#include "win32/errors.h"
#include "win32/file_status.h"
#include "win32/ntstatus.h"
#include "win32/sync.h"

namespace ferrox {

struct CaptureReader::Read {
    iowindow::IoBuffer buffer;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool queued = false;

    ~Read() {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
};

std::unique_ptr<CaptureReader> CaptureReader::Start(W32N_HANDLE handle, ULONG reads,
                                                    ULONG capacity) {
    std::shared_ptr<OpenAdapter> open = ReferenceAdapter(handle);
    if (!open) {
        SetLibraryError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    if (reads == 0 || capacity == 0 || capacity > 0x10000 || window == nullptr) {
        SetLibraryError(window == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<CaptureReader> reader(new CaptureReader);
    reader->adapter = std::move(open);
    reader->capacity = capacity;
    for (ULONG i = 0; i < reads; ++i) {
        auto read = std::make_unique<Read>();
        read->buffer = window->Allocate(CAPTURE_HEADER_SIZE + capacity);
        read->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!read->buffer || read->event == nullptr) {
            SetLibraryError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        reader->ring.push_back(std::move(read));
    }
    std::lock_guard lock(reader->mutex);
    for (auto& read : reader->ring) {
        if (!reader->Queue(*read)) {
            // The reads already queued are cancelled and waited for by the destructor.
            return nullptr;
        }
    }
    return reader;
}

bool CaptureReader::Queue(Read& read) {
    if (stopping) {
        return true;
    }
    auto* header = reinterpret_cast<CaptureHeader*>(read.buffer.Data());
    std::memset(header, 0, sizeof(*header));
    header->capacity = capacity;
    read.overlapped = OVERLAPPED{};
    read.overlapped.hEvent = read.event;
    DWORD bytes = 0;
    const BOOL ok = ReadFile(adapter->device, read.buffer.Data(),
                             static_cast<DWORD>(read.buffer.Size()), &bytes, &read.overlapped);
    if (!ok && GetLastError() != static_cast<DWORD>(ERROR_IO_PENDING)) {
        SetLibraryError(GetLastError());
        // A read that ended at once with an error is not running; nothing waits for it.
        read.queued = false;
        return false;
    }
    read.queued = true;
    return true;
}

ReadOutcome CaptureReader::Next(DWORD milliseconds, CapturedFrame* frame) {
    Read& read = *ring[oldest];
    {
        std::lock_guard lock(mutex);
        if (!read.queued) {
            return ReadOutcome::Ended;
        }
    }
    if (WaitForSingleObject(read.event, milliseconds) != WAIT_OBJECT_0) {
        return ReadOutcome::TimedOut;
    }
    DWORD bytes = 0;
    const BOOL ok = GetOverlappedResult(adapter->device, &read.overlapped, &bytes, TRUE);
    std::lock_guard lock(mutex);
    read.queued = false;
    const auto status = static_cast<NTSTATUS>(static_cast<ULONG>(read.overlapped.Internal));
    if (!ok && status == STATUS_CANCELLED) {
        return ReadOutcome::Ended;
    }
    std::memcpy(&frame->header, read.buffer.Data(), sizeof(CaptureHeader));
    // An overlapped read is queued without waiting for the driver's answer, so one the driver
    // refused at once (the instance gone) ends here too: its header never got a frame's status
    // (only the pending mark the driver writes before it queues a read, or nothing).
    if (!ok && (frame->header.status == 0 ||
                frame->header.status == static_cast<ULONG>(NDIS_STATUS_PENDING))) {
        SetLibraryError(GetLastError());
        return ReadOutcome::Failed;
    }
    // A failed transfer still used up a frame: its header says so, with nothing captured.
    const ULONG captured = ok ? std::min(frame->header.capturedLength, capacity) : 0;
    frame->header.capturedLength = captured;
    const BYTE* start = read.buffer.Data() + CAPTURE_HEADER_SIZE;
    frame->bytes.assign(start, start + captured);
    oldest = (oldest + 1) % ring.size();
    if (!Queue(read)) {
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Frame;
}

bool CaptureReader::CancelQueued() {
    bool allTaken = true;
    for (auto& read : ring) {
        if (!read->queued) {
            continue;
        }
        // The driver finds the read by its buffer's address; one the receive path has taken
        // already completes with its frame.
        if (!Control(adapter->device, IOCTL_CANCEL_READ, nullptr, 0, read->buffer.Data(),
                     static_cast<ULONG>(read->buffer.Size()), nullptr)) {
            allTaken = false;
        }
    }
    return allTaken;
}

void CaptureReader::Stop() {
    std::lock_guard lock(mutex);
    stopping = true;
    CancelQueued();
}

CaptureReader::~CaptureReader() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (!CancelQueued()) {
            // Without an instance to cancel on, the file's own cancel is the way left.
            CancelIo(adapter->device);
        }
    }
    for (auto& read : ring) {
        if (read->queued) {
            DWORD bytes = 0;
            GetOverlappedResult(adapter->device, &read->overlapped, &bytes, TRUE);
        }
    }
}

}  // namespace ferrox

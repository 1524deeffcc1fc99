// Reading frames from an open adapter, for our tools: a ring of reads kept queued in the
// driver, each a capture header and room for one frame in the process's I/O window. The driver
// fills the oldest queued read first, so frames are taken in the order the reads were queued.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ferrox.h"

namespace ferrox {

struct CapturedFrame {
    CaptureHeader header{};   // sequence number, time stamp, frame and captured length
    std::vector<BYTE> bytes;  // the captured bytes (header.capturedLength of them)
};

enum class ReadOutcome {
    Frame,     // *frame holds the next frame
    TimedOut,  // nothing arrived within the time given
    Ended,     // the reads were cancelled or the instance closed (adapter gone, Stop)
    Failed,    // a read could not be queued; W32N_GetLastError says why
};

class CaptureReader {
  public:
    // Queues `reads` reads of `capacity` bytes each on `adapter`. Null on failure, with the
    // reason for W32N_GetLastError.
    static std::unique_ptr<CaptureReader> Start(W32N_HANDLE adapter, ULONG reads, ULONG capacity);
    // Cancels what is still queued and waits for every read to end.
    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // Waits up to `milliseconds` (INFINITE: for ever) for the oldest read, hands its frame out
    // and queues the read again.
    ReadOutcome Next(DWORD milliseconds, CapturedFrame* frame);
    // Cancels the queued reads (IOCTL_CANCEL_READ, so other requests on the handle go on) and
    // queues no more; Next then reports Ended. Safe from another thread.
    void Stop();

  private:
    struct Read;
    CaptureReader() = default;
    bool Queue(Read& read);  // with the mutex held
    bool CancelQueued();     // with the mutex held; false if a cancel was refused

    std::shared_ptr<struct OpenAdapter> adapter;
    std::vector<std::unique_ptr<Read>> ring;
    std::size_t oldest = 0;  // touched by Next only
    ULONG capacity = 0;
    std::mutex mutex;  // queueing against stopping
    bool stopping = false;
};

}  // namespace ferrox

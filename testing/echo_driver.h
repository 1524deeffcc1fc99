// The echo driver of the tests that need a device behind the I/O manager: a control device
// under a name the test chooses, as buffered or as direct I/O. It echoes control data back,
// pends requests until the test (or a release, a cancel or the file's cleanup) ends them, and
// counts its files, so a test can see what a process left behind.
//
// Reads differ by the kind of I/O: on a direct device they wait in the pending queue until the
// test takes and completes them (as a driver completes a read when a frame arrives); on a
// buffered device they are answered at once with kReadByte. Writes take every byte and log the
// first one with DbgPrint.
#pragma once

#include <atomic>
#include <string>

#include "ddk/io.h"
#include "ddk/kernel.h"
#include "win32/ntstatus.h"

namespace echo_driver {

// Output: each input byte plus one, as far as the output holds; Information is the count.
inline constexpr ULONG IOCTL_ECHO_BUFFERED =
    CTL_CODE(0x8123, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);
// The input copied into the caller's pages through the request's MDL.
inline constexpr ULONG IOCTL_ECHO_DIRECT =
    CTL_CODE(0x8123, 0x801, METHOD_OUT_DIRECT, FILE_ANY_ACCESS);
// Pends until IOCTL_RELEASE, a cancel or the file's cleanup.
inline constexpr ULONG IOCTL_PEND = CTL_CODE(0x8123, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Input: a ULONG. Completes every pending control request with it as 4 bytes of output.
inline constexpr ULONG IOCTL_RELEASE = CTL_CODE(0x8123, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Output: EchoCounts.
inline constexpr ULONG IOCTL_COUNT = CTL_CODE(0x8123, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Input: a user address and a length (two ULONGs). Locks those pages the way a request record's
// buffer is reached and fills them with 0xAB.
inline constexpr ULONG IOCTL_LOCK_USER = CTL_CODE(0x8123, 0x805, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Pends without a cancel routine, kept in EchoState::held for the test to complete.
inline constexpr ULONG IOCTL_HOLD = CTL_CODE(0x8123, 0x806, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Completes the request twice: the bug the I/O manager must catch.
inline constexpr ULONG IOCTL_COMPLETE_TWICE =
    CTL_CODE(0x8123, 0x807, METHOD_BUFFERED, FILE_ANY_ACCESS);

struct EchoCounts {
    ULONG openFiles;  // created and not yet closed
    ULONG pending;    // requests pending in the driver
    ULONG callerPid;  // the process this request came from, as the I/O manager names it
};

// What a buffered device's reads are filled with.
inline constexpr BYTE kReadByte = 0x5A;

enum class Transfer { Buffered, Direct };

// Everything the driver keeps lives in its device extension, so each kernel has its own.
struct EchoState {
    KSPIN_LOCK lock;
    LIST_ENTRY pending;  // pending requests, oldest first
    LONG pendingCount;
    PIRP held;  // the IOCTL_HOLD request
    std::atomic<int> creates, cleanups, closes;
};

// Loads the driver as \Device\<name>, reached as \\.\<name>.
NTSTATUS LoadEchoDriver(Kernel& kernel, const std::u16string& name, Transfer transfer,
                        PDRIVER_OBJECT* driver = nullptr);

EchoState& StateOf(PDEVICE_OBJECT device);
// Takes the oldest pending request (of `file`, or of any file) off the queue, its cancel
// routine cleared; null when none is left or the one left is being cancelled.
PIRP TakePending(EchoState& state, PFILE_OBJECT file = nullptr);
// Completes the request with the status and information given.
NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information);

}  // namespace echo_driver

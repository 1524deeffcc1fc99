// A tiny driver for the daemon's and the transport's tests: the device "\\.\SimTest" with a
// buffered echo, requests that pend until released or cancelled, and a count of its open files
// and pending requests, so a test can see what a process left behind.
#pragma once

#include "ddk/io_types.h"
#include "ddk/kernel.h"
#include "win32/ntstatus.h"

namespace simtest {

inline constexpr const char16_t* kDeviceName = u"\\\\.\\SimTest";

// Output: each input byte plus one, as far as the output holds; Information is the count.
inline constexpr ULONG IOCTL_SIMTEST_ECHO =
    CTL_CODE(0x8123, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Pends until IOCTL_SIMTEST_RELEASE, a cancel or the file's cleanup.
inline constexpr ULONG IOCTL_SIMTEST_PEND =
    CTL_CODE(0x8123, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Input: a ULONG. Completes every pending request with it as 4 bytes of output.
inline constexpr ULONG IOCTL_SIMTEST_RELEASE =
    CTL_CODE(0x8123, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Output: SimTestCounts.
inline constexpr ULONG IOCTL_SIMTEST_COUNT =
    CTL_CODE(0x8123, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);

struct SimTestCounts {
    ULONG openFiles;  // created and not yet closed
    ULONG pending;    // requests pending in the driver
    ULONG callerPid;  // the process this request came from, as the I/O manager names it
};

// Reads fill the buffer with kReadByte; writes take every byte.
inline constexpr BYTE kReadByte = 0x5A;

NTSTATUS LoadSimTestDriver(Kernel& kernel);

}  // namespace simtest

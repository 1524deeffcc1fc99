// The daemon's and the transport's tests reach the shared echo driver (testing/echo_driver.h)
// as the buffered device "\\.\SimTest", under the names they have always used.
#pragma once

#include "testing/echo_driver.h"

namespace simtest {

inline constexpr const char16_t* kDeviceName = u"\\\\.\\SimTest";

inline constexpr ULONG IOCTL_SIMTEST_ECHO = echo_driver::IOCTL_ECHO_BUFFERED;
inline constexpr ULONG IOCTL_SIMTEST_PEND = echo_driver::IOCTL_PEND;
inline constexpr ULONG IOCTL_SIMTEST_RELEASE = echo_driver::IOCTL_RELEASE;
inline constexpr ULONG IOCTL_SIMTEST_COUNT = echo_driver::IOCTL_COUNT;
using SimTestCounts = echo_driver::EchoCounts;
using echo_driver::kReadByte;

inline NTSTATUS LoadSimTestDriver(Kernel& kernel) {
    return echo_driver::LoadEchoDriver(kernel, u"SimTest", echo_driver::Transfer::Buffered);
}

}  // namespace simtest

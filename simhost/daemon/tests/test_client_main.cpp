// A client process for the end-to-end tests: opens the test device through the ordinary Win32
// calls (and so through the process's own connection to simhost), leaves a request pending,
// says "ready" and waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "sim_test_driver.h"
#include "win32/errors.h"
#include "win32/file.h"

int main() {
    HANDLE device = CreateFileW(simtest::kDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        std::printf("open failed %u\n", GetLastError());
        return 1;
    }
    static OVERLAPPED overlapped{};
    static ULONG answer = 0;
    if (DeviceIoControl(device, simtest::IOCTL_SIMTEST_PEND, nullptr, 0, &answer, sizeof(answer),
                        nullptr, &overlapped) ||
        GetLastError() != ERROR_IO_PENDING) {
        std::printf("request did not pend\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}

// IsKestrinNICNT: the maker's wireless controllers on the NT family, read through the NTSIM
// driver, which this function installs from the installer's directory and starts.
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrin_ids.h"
#include "pci_ids.h"
#include "ravlanu.h"
#include "scan_list.h"
#include "svcctl/winsvc.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/le.h"
#include "win32/system_files.h"

namespace {

constexpr DWORD kRequestBytes = 20;
constexpr DWORD kAnswerBytes = 256;
constexpr int kBuses = 256;
constexpr int kDevices = 32;

// Copies "ntsim.sys" from the directory in the caller's buffer into the system directory. The
// directory is read within the 256 bytes whether or not a NUL ends it; a path too long for the
// system fails the copy, and an older copy, if any, is used.
std::string InstallDriverFile(const char* buffer) {
    const std::string directory(buffer, strnlen(buffer, kScanBufferBytes));
    char system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(system, sizeof(system));
    if (length == 0 || length >= sizeof(system)) {
        return {};
    }
    const std::string target = std::string(system) + "\\ntsim.sys";
    CopyFileA((directory + "\\ntsim.sys").c_str(), target.c_str(), FALSE);
    return target;
}

// Creates the service (or opens the one there) and starts it; true when it runs.
bool StartNtsim(const std::string& imagePath) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        return false;
    }
    SC_HANDLE service = CreateServiceA(
        manager, "NTSIM", "NTSIM", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
        SERVICE_ERROR_NORMAL, imagePath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service == nullptr && GetLastError() == static_cast<DWORD>(ERROR_SERVICE_EXISTS)) {
        service = OpenServiceA(manager, "NTSIM", SERVICE_ALL_ACCESS);
    }
    bool running = false;
    if (service != nullptr) {
        running = StartServiceA(service, 0, nullptr) ||
                  GetLastError() == static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING);
        // The driver stays installed and running for the installer's later calls.
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return running;
}

// One function's configuration space through the driver; false unless all 256 bytes came.
bool ReadFunction(HANDLE device, ULONG bus, ULONG deviceNumber, BYTE (&space)[kAnswerBytes]) {
    BYTE request[kRequestBytes] = {};
    le::Store<USHORT>(request + 0, 1);
    le::Store<USHORT>(request + 2, static_cast<USHORT>(bus << 8 | deviceNumber << 3));
    le::Store<USHORT>(request + 8, 0);
    le::Store<ULONG>(request + 12, kAnswerBytes);
    DWORD written = 0, read = 0;
    if (!WriteFile(device, request, sizeof(request), &written, nullptr)) {
        return false;
    }
    return ReadFile(device, space, sizeof(space), &read, nullptr) && read == kAnswerBytes;
}

}  // namespace

LONG IsKestrinNICNT(HWND, ULONG* count, char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    const std::string imagePath = InstallDriverFile(buffer);
    std::memset(buffer, 0, kScanBufferBytes);
    if (count != nullptr) {
        *count = 0;
    }
    if (imagePath.empty() || !StartNtsim(imagePath)) {
        return 0;
    }
    HANDLE device = CreateFileA("\\\\.\\NTSIM", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        return 0;
    }
    ScanList& list = LoadedScanList();
    for (ULONG bus = 0; bus < kBuses; ++bus) {
        for (ULONG number = 0; number < kDevices; ++number) {
            BYTE space[kAnswerBytes];
            if (!ReadFunction(device, bus, number, space) ||
                le::Load<USHORT>(space + 0x00) != KestrinVendorId ||
                space[0x0B] != kPciClassNetwork || space[0x0A] != kPciSubClassOtherNetwork) {
                continue;
            }
            char entry[96];
            const int length = std::snprintf(
                entry, sizeof(entry), "VEN_%.4X&DEV_%.4X&SUBSYS_%.4X%.4X&REV_%.2X%.2d&%.2d&%.2d",
                le::Load<USHORT>(space + 0x00), le::Load<USHORT>(space + 0x02),
                le::Load<USHORT>(space + 0x2E), le::Load<USHORT>(space + 0x2C), space[0x08],
                static_cast<int>(bus), static_cast<int>(number), 0);
            list.Append(std::string(entry, static_cast<size_t>(length)));
        }
    }
    CloseHandle(device);
    return list.CopyOut(count, buffer) ? 1 : 0;
}

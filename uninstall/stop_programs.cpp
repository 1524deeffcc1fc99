// Closing the suite's programs and removing the protocol driver's service at uninstall time.
#include <atomic>
#include <string>

#include "ravlanu.h"
#include "registry/registry.h"
#include "scan_list.h"
#include "svcctl/winsvc.h"
#include "win32/messages.h"
#include "win32/thread.h"
#include "win32/version.h"
#include "win32/window.h"

namespace {

// The tray program's and the utility's registered messages (0: could not be registered).
std::atomic<UINT> checkSkyletIsRunning{0};
std::atomic<UINT> closeExitSkylet{0};
std::atomic<UINT> closeExitRavlan{0};

constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char* kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\\";
constexpr DWORD kImagePathBytes = 260;
// A file that fewer than two products use is this product's alone.
constexpr DWORD kSharedByOthers = 2;

// The protocol driver's service on this system: Ferrox4 on NT 4, Ferrox5 on 2000 and XP.
const char* DriverServiceFor(DWORD majorVersion) {
    switch (majorVersion) {
        case 4:
            return "Ferrox4";
        case 5:
            return "Ferrox5";
        default:
            return nullptr;
    }
}

// Whether the driver's file is used by this product alone. The reference count is the value
// named after the service's ImagePath without its first four characters ("\??\"). Either key
// missing decides nothing (the driver stays). A missing value inside the SharedDLLs key counts
// as 0: no product registered the file, so nothing else depends on it and the driver goes.
bool DriverDueForRemoval(const char* service) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kServicesKey) + service).c_str(), 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    char imagePath[kImagePathBytes] = {};
    DWORD size = sizeof(imagePath) - 1;  // room for a NUL the stored text may lack
    DWORD type = 0;
    const LONG read = RegQueryValueExA(key, "ImagePath", nullptr, &type,
                                       reinterpret_cast<BYTE*>(imagePath), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) {
        imagePath[0] = '\0';
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    const std::string text(imagePath);
    const std::string file = text.size() > 4 ? text.substr(4) : std::string();
    DWORD count = 0;
    size = sizeof(count);
    if (file.empty() ||
        RegQueryValueExA(key, file.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
        count = 0;
    }
    RegCloseKey(key);
    return count < kSharedByOthers;
}

void StopAndDelete(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        return;
    }
    if (SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status{};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

}  // namespace

void RavlanuLoad() {
    checkSkyletIsRunning = RegisterWindowMessageA("CheckSkyletIsRunning");
    closeExitSkylet = RegisterWindowMessageA("CloseExitSkylet");
    closeExitRavlan = RegisterWindowMessageA("CloseExitRavlan");
    LoadedScanList().Clear();
}

LONG STOPRUNNINGRavlan(HWND, LONG*, char*) {
    if (checkSkyletIsRunning != 0) {
        // wParam 0: the tray closes and keeps its entry under the Run key.
        if (HWND skylet = FindWindowA(nullptr, "Skylet")) {
            SendMessageA(skylet, closeExitSkylet, 0, 0);
        }
    }
    if (HWND ravlan = FindWindowA(nullptr, "Halvo Ravlan")) {
        SendMessageA(ravlan, closeExitRavlan, 0, 0);
    }
    Sleep(1000);
    return 0;
}

LONG UninstInitialize(HWND window, HINSTANCE, LONG) {
    STOPRUNNINGRavlan(window, nullptr, nullptr);
    const DWORD major = GetVersion() & 0xFF;
    const char* service = DriverServiceFor(major);
    if (service != nullptr && DriverDueForRemoval(service)) {
        StopAndDelete(service);
    }
    return 0;
}

LONG UninstUnInitialize(HWND, HINSTANCE, LONG) {
    return 0;
}

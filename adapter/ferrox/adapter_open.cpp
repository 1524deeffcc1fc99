// Opening and closing adapters: the control device, the bind, the instance, and the reason a
// failed open leaves for W32N_GetLastError.
#include <cstring>

#include "driver/ferrox5_interface.h"
#include "ferrox_internal.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace ferrox {
namespace {

thread_local ULONG lastError = ERROR_SUCCESS;

}  // namespace

void SetLibraryError(ULONG error) {
    lastError = error;
}

OpenAdapter::~OpenAdapter() {
    CloseHandle(device);
}

std::vector<BYTE> AdapterNameInput(std::string_view name, const SystemVersion& system) {
    std::vector<BYTE> input;
    if (system.DriverTakesAnsiNames()) {
        input.assign(name.begin(), name.end());
        input.push_back(0);
        return input;
    }
    // The counted UTF-16 name, without a NUL: its length is the input's length.
    for (char c : name) {
        input.push_back(static_cast<BYTE>(c));
        input.push_back(0);
    }
    return input;
}

HANDLE OpenControlDevice() {
    return CreateFileA(kControlDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

BOOL Control(HANDLE device, ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
             DWORD* bytes, NTSTATUS* status) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return FALSE;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD ignored = 0;
    BOOL ok = DeviceIoControl(device, code, const_cast<void*>(in), inLength, out, outLength,
                              bytes != nullptr ? bytes : &ignored, &overlapped);
    if (!ok && GetLastError() == static_cast<DWORD>(ERROR_IO_PENDING)) {
        ok = GetOverlappedResult(device, &overlapped, bytes != nullptr ? bytes : &ignored, TRUE);
    }
    const DWORD error = GetLastError();
    if (status != nullptr) {
        *status = static_cast<NTSTATUS>(static_cast<ULONG>(overlapped.Internal));
    }
    CloseHandle(event);
    SetLastError(error);
    return ok;
}

}  // namespace ferrox

using namespace ferrox;

W32N_HANDLE W32N_OpenAdapterA(LPCSTR adapterName) {
    if (adapterName == nullptr || adapterName[0] == '\0') {
        SetLibraryError(ERROR_INVALID_PARAMETER);
        return W32N_INVALID_HANDLE;
    }
    const std::string name(adapterName);
    HANDLE device = OpenControlDevice();
    if (device == INVALID_HANDLE_VALUE) {
        SetLibraryError(GetLastError());
        return W32N_INVALID_HANDLE;
    }
    auto adapter = std::make_shared<OpenAdapter>(device, name);
    const std::vector<BYTE> input = AdapterNameInput(name, CurrentSystemVersion());
    const auto length = static_cast<ULONG>(input.size());
    // Binding succeeds at once when NDIS (or another program) has bound the adapter already;
    // the instance is what ties this handle to the binding.
    for (ULONG code : {IOCTL_BIND_ADAPTER, IOCTL_OPEN_INSTANCE}) {
        if (!Control(device, code, input.data(), length, nullptr, 0, nullptr)) {
            SetLibraryError(GetLastError());
            return W32N_INVALID_HANDLE;
        }
    }
    const W32N_HANDLE handle = InsertAdapter(std::move(adapter));
    if (handle == W32N_INVALID_HANDLE) {
        SetLibraryError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return handle;
}

ULONG W32N_GetLastError() {
    return lastError;
}

BOOL W32N_CloseAdapter(W32N_HANDLE adapter) {
    // Requests running on other threads hold their own reference; the device closes after
    // the last of them.
    if (!RemoveAdapter(adapter)) {
        SetLibraryError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The library's inner parts shared by its files: the handle table, the calling thread's last
// error, the system's version, and the control device's calls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ferrox.h"

namespace ferrox {

// One open adapter: the control device's Win32 handle, tied by the driver to a binding and an
// instance. Closing the last reference closes the device, which closes the instance.
struct OpenAdapter {
    OpenAdapter(HANDLE device, std::string name) : device(device), name(std::move(name)) {}
    ~OpenAdapter();
    OpenAdapter(const OpenAdapter&) = delete;
    OpenAdapter& operator=(const OpenAdapter&) = delete;

    const HANDLE device;
    const std::string name;
};

// The table behind W32N_HANDLE values. Insert gives -1 when the table is full.
W32N_HANDLE InsertAdapter(std::shared_ptr<OpenAdapter> adapter);
std::shared_ptr<OpenAdapter> ReferenceAdapter(W32N_HANDLE handle);
std::shared_ptr<OpenAdapter> RemoveAdapter(W32N_HANDLE handle);

// W32N_GetLastError's value for the calling thread.
void SetLibraryError(ULONG error);

// The system as GetVersionEx would report it: platform id 1 (9x family) or 2 (NT family),
// major and minor version.
struct SystemVersion {
    DWORD platformId = 2;
    DWORD major = 5;
    DWORD minor = 1;

    bool IsNt() const { return platformId == 2; }
    // Ferrox5 takes adapter names as ANSI text only where the kernel has WDM 1.10 or later
    // (Windows 2000 on); elsewhere the input is the UTF-16 name itself.
    bool DriverTakesAnsiNames() const { return IsNt() && major >= 5; }
};
SystemVersion CurrentSystemVersion();

// An adapter name as the driver's name-taking control requests want their input.
std::vector<BYTE> AdapterNameInput(std::string_view name, const SystemVersion& system);

// Opens "\\.\Ferrox5" for overlapped I/O; INVALID_HANDLE_VALUE with the Win32 error set.
HANDLE OpenControlDevice();

// One control request, waited for whatever the handle's mode: TRUE, or FALSE with the Win32
// error set (GetLastError) and the request's NTSTATUS in *status when it got that far.
BOOL Control(HANDLE device, ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
             DWORD* bytes, NTSTATUS* status = nullptr);

inline constexpr const char* kControlDeviceName = "\\\\.\\Ferrox5";
inline constexpr std::string_view kDevicePrefix = "\\Device\\";

}  // namespace ferrox

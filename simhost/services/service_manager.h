// The service manager: the computer's services with their configuration kept in the registry
// ("SYSTEM\CurrentControlSet\Services\<name>": Type, Start, ErrorControl, ImagePath,
// DisplayName) and their running state kept here. Starting a kernel-driver service loads its
// driver through the DriverLoader; a service run by simhost itself (the wireless services) is a
// ServiceProgram attached by name; any other service simply runs.
//
// The calls mirror the Win32 ones on handles that belong to one process, so the client stand-in
// forwards its arguments; each returns ERROR_SUCCESS or the Win32 error. A handle is its
// owner's alone: named by another process it is ERROR_INVALID_HANDLE, as a number that names
// nothing in that process would be. A process holds at most kMaxHandlesPerProcess.
//
// Thread-safe. A service's start and stop run outside the lock, in the pending states, so a
// driver's DriverEntry may take its time; meanwhile other callers see START_PENDING or
// STOP_PENDING and get the errors Windows gives for them.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service_hooks.h"
#include "svcctl/scm_defs.h"
#include "win32/errors.h"
#include "win32/types.h"

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

struct ServiceConfig {
    std::string name;
    std::string displayName;
    DWORD type = SERVICE_WIN32_OWN_PROCESS;
    DWORD start = SERVICE_DEMAND_START;
    DWORD errorControl = SERVICE_ERROR_NORMAL;
    std::string imagePath;
};

// What the control interface shows of a service.
struct ServiceSnapshot {
    ServiceConfig config;
    DWORD state = SERVICE_STOPPED;
    bool markedForDelete = false;
};

// A handle of the manager or of a service; never 0 and never reused.
using ScHandle = ULONG;
using ScOwner = ULONG;

class ServiceManager {
  public:
    explicit ServiceManager(DriverLoader& drivers);
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Builds the service database from the service keys, as a boot does: every key with a
    // Type and a Start value is a service, stopped; a key left marked for deletion by the last
    // run is removed now.
    DWORD LoadFromRegistry();
    // simhost runs this service itself; call before the service is started.
    void AttachProgram(const std::string& name, ServiceProgram* program);

    // --- The Win32 calls ---
    DWORD OpenSCManager(ScOwner owner, DWORD desiredAccess, ScHandle* manager);
    DWORD OpenService(ScOwner owner, ScHandle manager, const std::string& name, DWORD desiredAccess,
                      ScHandle* service);
    DWORD CreateService(ScOwner owner, ScHandle manager, const ServiceConfig& config,
                        DWORD desiredAccess, ScHandle* service);
    DWORD StartService(ScOwner owner, ScHandle service);
    DWORD ControlService(ScOwner owner, ScHandle service, DWORD control, SERVICE_STATUS* status);
    DWORD DeleteService(ScOwner owner, ScHandle service);
    DWORD QueryServiceStatus(ScOwner owner, ScHandle service, SERVICE_STATUS* status);
    DWORD CloseServiceHandle(ScOwner owner, ScHandle handle);
    // The process ended: its handles are closed as if it had closed them.
    void ReleaseOwner(ScOwner owner);

    // --- The simulated computer's side, with full rights ---
    DWORD Start(const std::string& name);
    DWORD Stop(const std::string& name);
    // SERVICE_RUNNING, ..., or nothing when there is no such service.
    std::optional<DWORD> StateOf(const std::string& name) const;
    std::vector<ServiceSnapshot> Services() const;

  private:
    struct Entry {
        ServiceConfig config;
        DWORD state = SERVICE_STOPPED;
        DWORD exitCode = ERROR_SUCCESS;
        bool markedForDelete = false;
        int openHandles = 0;
        ServiceProgram* program = nullptr;
    };
    struct Handle {
        ScOwner owner = 0;
        bool isManager = true;
        DWORD access = 0;
        std::string service;  // folded name, for service handles
    };

    Entry* FindService(const std::string& name);
    const Entry* FindService(const std::string& name) const;
    // The owner's handle, or null when it names none of the owner's.
    Handle* FindHandle(ScOwner owner, ScHandle handle);
    // The service a handle of `owner` opened with at least `access`, or the error to give.
    DWORD ServiceOf(ScOwner owner, ScHandle handle, DWORD access, Entry** entry);
    bool HasQuotaLeft(ScOwner owner) const;
    DWORD CloseLocked(std::map<ScHandle, Handle>::iterator found);
    DWORD StartEntry(std::unique_lock<std::mutex>& lock, Entry& entry);
    DWORD StopEntry(std::unique_lock<std::mutex>& lock, Entry& entry);
    DWORD NewHandle(Handle handle, ScHandle* out);
    // Removes a service marked for deletion once it is stopped and no handle is open.
    void FinishDeletion(const std::string& folded);
    static SERVICE_STATUS StatusOf(const Entry& entry);

    mutable std::mutex mutex_;
    std::map<std::string, Entry> services_;  // by folded name
    std::map<ScHandle, Handle> handles_;
    std::map<ScOwner, std::size_t> handleCounts_;
    ScHandle nextHandle_ = 0x2000;
    DriverLoader& drivers_;
};

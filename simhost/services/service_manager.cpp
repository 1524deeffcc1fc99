/*
 * Keeps a table of services and a table of the handles on them, both guarded by mutex_, and moves
 * services between stopped and running. A process opens the manager, then opens or creates a
 * service through that handle; the rights settled at that moment are stored in the new handle and
 * checked by ServiceOf on later calls. StartEntry and StopEntry release the mutex while a driver
 * or program works, and the pending state keeps the entry from being removed until they lock
 * again. Deletion only marks a service; FinishDeletion, run after a handle closes or a stop,
 * removes it.
 */
#include "service_manager.h"

#include "registry_values.h"
#include "svcctl/service_errors.h"
#include "text_compare.h"

namespace {

// The generic bits and MAXIMUM_ALLOWED are request shorthand: MapGeneric replaces them with
// specific rights, so checks against a stored handle need only look at specific bits.
constexpr DWORD GENERIC_READ_RIGHT = 0x80000000;
constexpr DWORD GENERIC_WRITE_RIGHT = 0x40000000;
constexpr DWORD GENERIC_EXECUTE_RIGHT = 0x20000000;
constexpr DWORD GENERIC_ALL_RIGHT = 0x10000000;
constexpr DWORD MAXIMUM_ALLOWED_RIGHT = 0x02000000;
constexpr DWORD READ_CONTROL_RIGHT = 0x00020000;

// What a user without the administrator right may ask of the manager and of a service, as
// the systems' default security gives it to authenticated users.
constexpr DWORD kUserManagerRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                                     SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL_RIGHT;
// Starting, stopping, reconfiguring and deleting are left out, so a user who asks OpenService for
// SERVICE_START gets ERROR_ACCESS_DENIED.
constexpr DWORD kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                     SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                     SERVICE_USER_DEFINED_CONTROL | READ_CONTROL_RIGHT;

// Keeps the specific bits of `access` and adds the set that stands for each generic bit. A request
// for GENERIC_READ plus SERVICE_START becomes `read` plus SERVICE_START.
DWORD MapGeneric(DWORD access, DWORD all, DWORD read, DWORD write, DWORD execute) {
    DWORD mapped = access & ~(GENERIC_READ_RIGHT | GENERIC_WRITE_RIGHT | GENERIC_EXECUTE_RIGHT |
                              GENERIC_ALL_RIGHT | MAXIMUM_ALLOWED_RIGHT);
    // MAXIMUM_ALLOWED is widened to everything here; Grant cuts it back to what a user may have.
    if (access & (GENERIC_ALL_RIGHT | MAXIMUM_ALLOWED_RIGHT)) {
        mapped |= all;
    }
    if (access & GENERIC_READ_RIGHT) {
        mapped |= read;
    }
    if (access & GENERIC_WRITE_RIGHT) {
        mapped |= write;
    }
    if (access & GENERIC_EXECUTE_RIGHT) {
        mapped |= execute;
    }
    return mapped;
}

bool IsAdministrator() {
    BOOL administrator = TRUE;
    RegistryIsAdministrator(&administrator);
    return administrator != FALSE;
}

// Rights granted, or nothing when a right the user lacks was asked for. MAXIMUM_ALLOWED takes
// what the user has.
std::optional<DWORD> Grant(DWORD requested, DWORD mapped, DWORD userRights) {
    if (IsAdministrator()) {
        return mapped;
    }
    // Tested before the refusal below, since the mapped set now holds every right and would fail
    // that test for any user.
    if (requested & MAXIMUM_ALLOWED_RIGHT) {
        return mapped & userRights;
    }
    // All or nothing: one right outside the user's set refuses the whole request. GENERIC_WRITE on
    // the manager includes SC_MANAGER_CREATE_SERVICE, so a user gets no handle at all.
    if (mapped & ~userRights) {
        return std::nullopt;
    }
    return mapped;
}

// The name becomes a single key below kServicesKey, so a backslash in it would reach a nested key
// instead.
bool ValidServiceName(const std::string& name) {
    return !name.empty() && name.size() <= 256 && name.find_first_of("/\\") == std::string::npos;
}

std::string KeyOf(const std::string& name) {
    return std::string(kServicesKey) + "\\" + name;
}

// The five writes run in order while the list is built, before the loop looks at the first result.
// A failed write therefore does not stop the later ones, and the first error is the one returned.
LONG WriteServiceKey(const ServiceConfig& config) {
    using namespace service_registry;
    const std::string key = KeyOf(config.name);
    for (LONG rc : {SetDword(key, "Type", config.type), SetDword(key, "Start", config.start),
                    SetDword(key, "ErrorControl", config.errorControl),
                    SetString(key, "ImagePath", config.imagePath, REG_EXPAND_SZ),
                    SetString(key, "DisplayName", config.displayName)}) {
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

ServiceManager::ServiceManager(DriverLoader& drivers) : drivers_(drivers) {}

DWORD ServiceManager::LoadFromRegistry() {
    using namespace service_registry;
    std::lock_guard lock(mutex_);
    // SubkeyNames returns a finished list, so deleting a key inside the loop does not disturb the
    // walk.
    for (const std::string& name : SubkeyNames(kServicesKey)) {
        const std::string key = KeyOf(name);
        if (ReadDword(key, "DeleteFlag").value_or(0) != 0) {
            DeleteTree(key);
            continue;
        }
        std::optional<DWORD> type = ReadDword(key, "Type");
        std::optional<DWORD> start = ReadDword(key, "Start");
        // Type and Start are required; a key without either is skipped, while the remaining values
        // have defaults, the display name falling back to the key's name.
        if (!type || !start) {
            continue;
        }
        Entry entry;
        entry.config.name = name;
        entry.config.type = *type;
        entry.config.start = *start;
        entry.config.errorControl = ReadDword(key, "ErrorControl").value_or(SERVICE_ERROR_NORMAL);
        entry.config.imagePath = ReadString(key, "ImagePath").value_or("");
        entry.config.displayName = ReadString(key, "DisplayName").value_or(name);
        const std::string folded = FoldedCopy(name);
        // On a repeated load, a known service keeps its attached program and its running state,
        // which the registry does not hold.
        if (Entry* known = FindService(name)) {
            entry.program = known->program;
            entry.state = known->state;
        }
        services_[folded] = std::move(entry);
    }
    return ERROR_SUCCESS;
}

// A name with no entry is ignored, so the service must already be loaded or created when its
// program is attached.
void ServiceManager::AttachProgram(const std::string& name, ServiceProgram* program) {
    std::lock_guard lock(mutex_);
    if (Entry* entry = FindService(name)) {
        entry->program = program;
    }
}

DWORD ServiceManager::OpenSCManager(ScOwner owner, DWORD desiredAccess, ScHandle* manager) {
    if (!manager) {
        return ERROR_INVALID_PARAMETER;
    }
    // SC_MANAGER_CONNECT is added whatever was asked, so a request of 0 still yields a handle that
    // can open services.
    const DWORD mapped = MapGeneric(desiredAccess, SC_MANAGER_ALL_ACCESS,
                                    SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
                                    SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
                                    SC_MANAGER_CONNECT | SC_MANAGER_LOCK) |
                         SC_MANAGER_CONNECT;
    std::optional<DWORD> granted = Grant(desiredAccess, mapped, kUserManagerRights);
    if (!granted) {
        return ERROR_ACCESS_DENIED;
    }
    std::lock_guard lock(mutex_);
    return NewHandle({owner, true, *granted, {}}, manager);
}

// Checks run in a fixed order: manager handle, name, existence, then rights. A user asking for a
// missing service thus gets ERROR_SERVICE_DOES_NOT_EXIST, not ERROR_ACCESS_DENIED.
DWORD ServiceManager::OpenService(ScOwner owner, ScHandle manager, const std::string& name,
                                  DWORD desiredAccess, ScHandle* service) {
    if (!service) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const Handle* handle = FindHandle(owner, manager);
    if (handle == nullptr || !handle->isManager) {
        return ERROR_INVALID_HANDLE;
    }
    if (!ValidServiceName(name)) {
        return ERROR_INVALID_NAME;
    }
    Entry* entry = FindService(name);
    if (!entry) {
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    const DWORD mapped = MapGeneric(
        desiredAccess, SERVICE_ALL_ACCESS,
        SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
            SERVICE_ENUMERATE_DEPENDENTS,
        SERVICE_CHANGE_CONFIG,
        SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL);
    std::optional<DWORD> granted = Grant(desiredAccess, mapped, kUserServiceRights);
    if (!granted) {
        return ERROR_ACCESS_DENIED;
    }
    const DWORD rc = NewHandle({owner, false, *granted, FoldedCopy(name)}, service);
    // Counted only when a handle was really given out; CloseLocked takes the count down again, and
    // FinishDeletion waits for it to reach 0.
    if (rc == ERROR_SUCCESS) {
        ++entry->openHandles;
    }
    return rc;
}

DWORD ServiceManager::CreateService(ScOwner owner, ScHandle manager, const ServiceConfig& config,
                                    DWORD desiredAccess, ScHandle* service) {
    if (!service) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const Handle* handle = FindHandle(owner, manager);
    if (handle == nullptr || !handle->isManager) {
        return ERROR_INVALID_HANDLE;
    }
    // kUserManagerRights lacks this right, so a manager handle opened by an ordinary user fails
    // here.
    if (!(handle->access & SC_MANAGER_CREATE_SERVICE)) {
        return ERROR_ACCESS_DENIED;
    }
    if (!ValidServiceName(config.name)) {
        return ERROR_INVALID_NAME;
    }
    // The type must equal one of the four values exactly; a type combined with a further flag is
    // refused. SERVICE_DISABLED is the highest start value.
    const bool knownType =
        config.type == SERVICE_KERNEL_DRIVER || config.type == SERVICE_FILE_SYSTEM_DRIVER ||
        config.type == SERVICE_WIN32_OWN_PROCESS || config.type == SERVICE_WIN32_SHARE_PROCESS;
    if (!knownType || config.start > SERVICE_DISABLED || config.imagePath.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    // A marked service still occupies its name until FinishDeletion removes it, and gets its own
    // error so the caller can tell the two cases apart.
    if (Entry* existing = FindService(config.name)) {
        return existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS;
    }
    // Before the service exists, so a refused handle leaves no service behind.
    if (!HasQuotaLeft(owner)) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    Entry entry;
    entry.config = config;
    if (entry.config.displayName.empty()) {
        entry.config.displayName = config.name;
    }
    // The key is written before the table changes, so a failed write adds no entry to services_.
    if (LONG rc = WriteServiceKey(entry.config); rc != ERROR_SUCCESS) {
        return static_cast<DWORD>(rc);
    }
    const std::string folded = FoldedCopy(config.name);
    services_[folded] = std::move(entry);
    const DWORD mapped = MapGeneric(desiredAccess, SERVICE_ALL_ACCESS, SERVICE_QUERY_STATUS,
                                    SERVICE_CHANGE_CONFIG, SERVICE_START | SERVICE_STOP);
    const DWORD rc = NewHandle({owner, false, mapped, folded}, service);
    if (rc == ERROR_SUCCESS) {
        // The entry was moved into the map above, so the count must be raised on the stored one,
        // not on the local.
        ++services_[folded].openHandles;
    }
    return rc;
}

DWORD ServiceManager::StartService(ScOwner owner, ScHandle service) {
    // A unique_lock rather than a lock_guard, because StartEntry unlocks it while the service
    // starts.
    std::unique_lock lock(mutex_);
    Entry* entry = nullptr;
    if (DWORD rc = ServiceOf(owner, service, SERVICE_START, &entry); rc != ERROR_SUCCESS) {
        return rc;
    }
    return StartEntry(lock, *entry);
}

DWORD ServiceManager::ControlService(ScOwner owner, ScHandle service, DWORD control,
                                     SERVICE_STATUS* status) {
    if (!status) {
        return ERROR_INVALID_PARAMETER;
    }
    std::unique_lock lock(mutex_);
    // Each control needs its own right on the handle. Controls other than stop and interrogate are
    // refused before the handle is even looked up.
    DWORD needed = 0;
    if (control == SERVICE_CONTROL_STOP) {
        needed = SERVICE_STOP;
    } else if (control == SERVICE_CONTROL_INTERROGATE) {
        needed = SERVICE_INTERROGATE;
    } else {
        return ERROR_INVALID_SERVICE_CONTROL;
    }
    Entry* entry = nullptr;
    if (DWORD rc = ServiceOf(owner, service, needed, &entry); rc != ERROR_SUCCESS) {
        return rc;
    }
    DWORD rc = ERROR_SUCCESS;
    // Only a running service takes a control: a stopped one gives ERROR_SERVICE_NOT_ACTIVE, a
    // pending one ERROR_SERVICE_CANNOT_ACCEPT_CTRL. The status is filled in for these errors too.
    // Interrogating a running service does nothing more than that.
    if (entry->state == SERVICE_STOPPED) {
        rc = ERROR_SERVICE_NOT_ACTIVE;
    } else if (entry->state != SERVICE_RUNNING) {
        rc = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    } else if (control == SERVICE_CONTROL_STOP) {
        rc = StopEntry(lock, *entry);
    }
    *status = StatusOf(*entry);
    // The status and the name are taken first, as FinishDeletion may erase the entry. It can have
    // work to do here: if the last handle was closed during the stop, that close found the service
    // pending and left it alone.
    const std::string folded = FoldedCopy(entry->config.name);
    FinishDeletion(folded);
    return rc;
}

// Only marks the service. The caller's handle is still open, so removal has to wait for a later
// close or stop.
DWORD ServiceManager::DeleteService(ScOwner owner, ScHandle service) {
    std::lock_guard lock(mutex_);
    Entry* entry = nullptr;
    if (DWORD rc = ServiceOf(owner, service, SERVICE_DELETE_RIGHT, &entry); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (entry->markedForDelete) {
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    }
    // The mark is in the key too, so a service still open when simhost stops is gone at the
    // next start, as after a reboot.
    if (LONG rc = service_registry::SetDword(KeyOf(entry->config.name), "DeleteFlag", 1);
        rc != ERROR_SUCCESS) {
        return static_cast<DWORD>(rc);
    }
    // Set after the registry write, so a failed write leaves the service unmarked and the call can
    // be repeated.
    entry->markedForDelete = true;
    return ERROR_SUCCESS;
}

DWORD ServiceManager::QueryServiceStatus(ScOwner owner, ScHandle service, SERVICE_STATUS* status) {
    if (!status) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    Entry* entry = nullptr;
    if (DWORD rc = ServiceOf(owner, service, SERVICE_QUERY_STATUS, &entry); rc != ERROR_SUCCESS) {
        return rc;
    }
    *status = StatusOf(*entry);
    return ERROR_SUCCESS;
}

// Another process's handle gives the same error as an unknown number.
DWORD ServiceManager::CloseServiceHandle(ScOwner owner, ScHandle handle) {
    std::lock_guard lock(mutex_);
    auto found = handles_.find(handle);
    if (found == handles_.end() || found->second.owner != owner) {
        return ERROR_INVALID_HANDLE;
    }
    return CloseLocked(found);
}

// Shared by CloseServiceHandle and ReleaseOwner; the caller holds mutex_. Service name and kind
// are copied out first, because erasing the handle invalidates `found`.
DWORD ServiceManager::CloseLocked(std::map<ScHandle, Handle>::iterator found) {
    const std::string folded = found->second.service;
    const bool isManager = found->second.isManager;
    // An owner whose count falls to 0 loses its record, so handleCounts_ holds only processes with
    // open handles.
    if (auto count = handleCounts_.find(found->second.owner);
        count != handleCounts_.end() && --count->second == 0) {
        handleCounts_.erase(count);
    }
    handles_.erase(found);
    if (!isManager) {
        // The count must drop before FinishDeletion looks at it, or the last close would never
        // remove a marked service.
        if (auto entry = services_.find(folded); entry != services_.end()) {
            --entry->second.openHandles;
        }
        FinishDeletion(folded);
    }
    return ERROR_SUCCESS;
}

void ServiceManager::ReleaseOwner(ScOwner owner) {
    std::lock_guard lock(mutex_);
    for (auto it = handles_.begin(); it != handles_.end();) {
        // Taken before the close, which erases `it`; a std::map keeps its other iterators valid.
        auto next = std::next(it);
        if (it->second.owner == owner) {
            CloseLocked(it);
        }
        it = next;
    }
}

// Needs no handle or rights, but StartEntry applies the same rules as for StartService: a
// disabled, marked or already active service is refused.
DWORD ServiceManager::Start(const std::string& name) {
    std::unique_lock lock(mutex_);
    Entry* entry = FindService(name);
    if (!entry) {
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    return StartEntry(lock, *entry);
}

DWORD ServiceManager::Stop(const std::string& name) {
    std::unique_lock lock(mutex_);
    Entry* entry = FindService(name);
    if (!entry) {
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    if (entry->state == SERVICE_STOPPED) {
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    // StopEntry does not check the state itself, so both of its callers let only a running service
    // through.
    if (entry->state != SERVICE_RUNNING) {
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    }
    const DWORD rc = StopEntry(lock, *entry);
    FinishDeletion(FoldedCopy(name));
    return rc;
}

std::optional<DWORD> ServiceManager::StateOf(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const Entry* entry = FindService(name);
    if (!entry) {
        return std::nullopt;
    }
    return entry->state;
}

// Returns copies made under the lock, in order of folded name; later changes do not show in them.
std::vector<ServiceSnapshot> ServiceManager::Services() const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceSnapshot> snapshots;
    for (const auto& [folded, entry] : services_) {
        snapshots.push_back({entry.config, entry.state, entry.markedForDelete});
    }
    return snapshots;
}

// Call with mutex_ held. The pointer stays good while other services come and go, since map nodes
// do not move, but not once this service is erased.
ServiceManager::Entry* ServiceManager::FindService(const std::string& name) {
    auto found = services_.find(FoldedCopy(name));
    return found == services_.end() ? nullptr : &found->second;
}

const ServiceManager::Entry* ServiceManager::FindService(const std::string& name) const {
    auto found = services_.find(FoldedCopy(name));
    return found == services_.end() ? nullptr : &found->second;
}

ServiceManager::Handle* ServiceManager::FindHandle(ScOwner owner, ScHandle handle) {
    auto found = handles_.find(handle);
    return found == handles_.end() || found->second.owner != owner ? nullptr : &found->second;
}

DWORD ServiceManager::ServiceOf(ScOwner owner, ScHandle handle, DWORD access, Entry** entry) {
    const Handle* found = FindHandle(owner, handle);
    if (found == nullptr || found->isManager) {
        return ERROR_INVALID_HANDLE;
    }
    // Every bit asked for must be present, not just one of them.
    if ((found->access & access) != access) {
        return ERROR_ACCESS_DENIED;
    }
    auto service = services_.find(found->service);
    if (service == services_.end()) {
        return ERROR_INVALID_HANDLE;
    }
    *entry = &service->second;
    return ERROR_SUCCESS;
}

// Enter with `lock` held; it is held again on return. The state is set to pending before
// unlocking, so a second start meanwhile gets ERROR_SERVICE_ALREADY_RUNNING and a stop is refused.
DWORD ServiceManager::StartEntry(std::unique_lock<std::mutex>& lock, Entry& entry) {
    if (entry.markedForDelete) {
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    }
    if (entry.config.start == SERVICE_DISABLED) {
        return ERROR_SERVICE_DISABLED;
    }
    if (entry.state != SERVICE_STOPPED) {
        return ERROR_SERVICE_ALREADY_RUNNING;
    }
    entry.state = SERVICE_START_PENDING;
    // Copies, so nothing is read from the shared entry while the mutex is free.
    const ServiceConfig config = entry.config;
    ServiceProgram* program = entry.program;
    lock.unlock();
    // A service that is neither a driver nor has a program attached keeps this value and goes
    // straight to running.
    DWORD rc = ERROR_SUCCESS;
    if (config.type == SERVICE_KERNEL_DRIVER || config.type == SERVICE_FILE_SYSTEM_DRIVER) {
        rc = drivers_.LoadDriver(config.name, config.imagePath);
    } else if (program) {
        rc = program->Start();
    }
    lock.lock();
    // The entry cannot have gone meanwhile: a pending service is never removed.
    entry.state = rc == ERROR_SUCCESS ? SERVICE_RUNNING : SERVICE_STOPPED;
    // A failed start leaves its error here, where StatusOf reports it as the exit code of the
    // stopped service.
    entry.exitCode = rc;
    return rc;
}

// Enter with `lock` held and the service running. The lock is released during the unload or Stop,
// as in StartEntry.
DWORD ServiceManager::StopEntry(std::unique_lock<std::mutex>& lock, Entry& entry) {
    entry.state = SERVICE_STOP_PENDING;
    const ServiceConfig config = entry.config;
    ServiceProgram* program = entry.program;
    lock.unlock();
    DWORD rc = ERROR_SUCCESS;
    if (config.type == SERVICE_KERNEL_DRIVER || config.type == SERVICE_FILE_SYSTEM_DRIVER) {
        rc = drivers_.UnloadDriver(config.name);
    } else if (program) {
        program->Stop();
    }
    lock.lock();
    // A driver that refuses to unload is running again, with its exit code untouched. A program's
    // Stop returns nothing, so it counts as done.
    entry.state = rc == ERROR_SUCCESS ? SERVICE_STOPPED : SERVICE_RUNNING;
    if (rc == ERROR_SUCCESS) {
        entry.exitCode = ERROR_SUCCESS;
    }
    return rc;
}

bool ServiceManager::HasQuotaLeft(ScOwner owner) const {
    auto count = handleCounts_.find(owner);
    // An owner with 4095 handles may have one more; at 4096 the next is refused. No record means
    // no handles.
    return count == handleCounts_.end() || count->second < kMaxHandlesPerProcess;
}

// Numbers rise by 4 from 0x2000, so the first two handles are 0x2000 and 0x2004. On refusal `out`
// is not written.
DWORD ServiceManager::NewHandle(Handle handle, ScHandle* out) {
    if (!HasQuotaLeft(handle.owner)) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    *out = nextHandle_;
    nextHandle_ += 4;
    ++handleCounts_[handle.owner];
    handles_.emplace(*out, std::move(handle));
    return ERROR_SUCCESS;
}

void ServiceManager::FinishDeletion(const std::string& folded) {
    auto found = services_.find(folded);
    if (found == services_.end()) {
        return;
    }
    const Entry& entry = found->second;
    // All three conditions must hold, so callers may call this after any close or stop without
    // checking first. An unmarked service is left alone.
    if (!entry.markedForDelete || entry.state != SERVICE_STOPPED || entry.openHandles > 0) {
        return;
    }
    // The key goes first, because `entry` refers into the node that the erase destroys.
    service_registry::DeleteTree(KeyOf(entry.config.name));
    services_.erase(found);
}

SERVICE_STATUS ServiceManager::StatusOf(const Entry& entry) {
    SERVICE_STATUS status{};
    status.dwServiceType = entry.config.type;
    status.dwCurrentState = entry.state;
    // Stop is offered only while running, matching ControlService, which refuses it in other
    // states. Fields not set here stay zero.
    status.dwControlsAccepted = entry.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = entry.exitCode;
    return status;
}

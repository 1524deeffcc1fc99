// The I/O manager's bookkeeping behind the objects drivers see. Private to platform/ddk: each
// driver-visible object points to its record through `Internals`. Everything here is guarded by
// the owning IoManager's lock unless a comment says otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ddk/io_process.h"
#include "ddk/io_types.h"

class IoManager;

struct DriverInternals {
    IoManager* manager = nullptr;
    DRIVER_OBJECT object{};
    std::u16string name;  // "\Driver\<service>", the text behind object.DriverName
    bool loaded = false;
};

struct DeviceInternals {
    IoManager* manager = nullptr;
    DEVICE_OBJECT object{};
    std::u16string key;  // the name folded to upper case; empty for an unnamed device
    std::unique_ptr<BYTE[]> extension;
    bool deleted = false;
    int openFiles = 0;  // file objects that still point here
};

struct IrpInternals;

struct FileInternals {
    IoManager* manager = nullptr;
    FILE_OBJECT object{};
    std::shared_ptr<IoProcess> process;
    DeviceInternals* device = nullptr;
    int references = 0;  // the handle, and every IRP not yet finished
    bool handleOpen = false;
    bool cleanedUp = false;
    std::vector<IrpInternals*> pending;  // IRPs of the handle's requests not yet completed
};

enum class IrpState { InFlight, Completed, Freed };

struct IrpInternals {
    IoManager* manager = nullptr;
    IRP irp{};
    IO_STACK_LOCATION stack{};
    FileInternals* file = nullptr;
    std::shared_ptr<UserMemory> memory;  // keeps the caller's window mapped while in flight
    std::unique_ptr<BYTE[]> systemBuffer;
    std::size_t systemBufferCharge = 0;  // its bytes, charged to the I/O manager's pool
    BYTE* copyBackTo = nullptr;          // buffered output: the caller's buffer
    ULONG copyBackLength = 0;
    IoCompletion completion;
    int references = 0;     // the dispatcher until dispatch returns, the completion, cancellers
    bool holdsFile = true;  // every IRP but the final close keeps its file object alive
    IrpState state = IrpState::InFlight;
};

struct MdlInternals {
    IoManager* manager = nullptr;  // null when allocated outside any kernel
    MDL mdl{};
    std::shared_ptr<UserMemory> pinned;  // the process memory a locked MDL maps
    bool freed = false;                  // guarded by the manager's lock (or none)
};

// MDL helpers shared by the I/O manager and the driver-facing calls (io_mdl.cpp).
PMDL AllocateMdlFor(IoManager* manager, PVOID virtualAddress, ULONG length);
// Locks an MDL over a process's buffer: STATUS_ACCESS_VIOLATION unless the whole range lies in
// that process's window.
NTSTATUS LockMdlInProcess(PMDL mdl, const std::shared_ptr<UserMemory>& memory);

// A simulated process as the I/O manager sees it: its I/O window (the only memory of the
// process the kernel side can reach) and the files it has open. The process transport calls
// IoManager's per-process operations with it.
#pragma once

#include <functional>
#include <memory>

#include "ddk/io_types.h"

// The memory of one process that the kernel side reaches by user address.
class UserMemory {
  public:
    virtual ~UserMemory() = default;
    // The kernel's pointer to [userAddress, userAddress + length) when the whole range lies in
    // the process's window; null otherwise, and for a length of 0.
    virtual BYTE* Translate(ULONG userAddress, ULONG length) = 0;
};

// Told once, from whichever thread completes the request, how it ended.
using IoCompletion = std::function<void(const IO_STATUS_BLOCK& ioStatus)>;

class IoManager;

class IoProcess : public std::enable_shared_from_this<IoProcess> {
  public:
    IoProcess(IoManager& manager, std::shared_ptr<UserMemory> memory, ULONG processId = 0)
        : manager(manager), memory(std::move(memory)), processId(processId) {}
    IoProcess(const IoProcess&) = delete;
    IoProcess& operator=(const IoProcess&) = delete;

    IoManager& Manager() { return manager; }
    UserMemory& Memory() { return *memory; }
    const std::shared_ptr<UserMemory>& SharedMemory() const { return memory; }
    // The process id the transport gave (0: not known), so that what a driver does on the
    // process's behalf (an adapter's request trace) can name it.
    ULONG ProcessId() const { return processId; }

  private:
    friend class IoManager;
    IoManager& manager;
    std::shared_ptr<UserMemory> memory;
    const ULONG processId;
    bool exited = false;  // guarded by the I/O manager's lock
};

// What a client's session needs of the kernel side, and nothing more: the per-process file and
// device calls. The daemon serves them from its computer's I/O manager (IoManagerEndpoint);
// tests of the session can put a fake behind it.
#pragma once

#include <memory>
#include <string_view>

#include "ddk/io_process.h"
#include "ddk/io_types.h"

namespace simhost {

// The kernel side of one client process. Every request reports to its completion exactly once,
// possibly before the call returns; the return value is the dispatch routine's status
// (STATUS_PENDING: still running) or the failure that stopped the request earlier.
class KernelProcess {
  public:
    virtual ~KernelProcess() = default;
    virtual NTSTATUS Open(std::u16string_view name, PFILE_OBJECT* file) = 0;
    virtual NTSTATUS DeviceControl(PFILE_OBJECT file, ULONG code, ULONG inAddress, ULONG inLength,
                                   ULONG outAddress, ULONG outLength, IoCompletion completion) = 0;
    virtual NTSTATUS Read(PFILE_OBJECT file, ULONG address, ULONG length,
                          IoCompletion completion) = 0;
    virtual NTSTATUS Write(PFILE_OBJECT file, ULONG address, ULONG length,
                           IoCompletion completion) = 0;
    virtual NTSTATUS Cancel(PFILE_OBJECT file) = 0;
    virtual NTSTATUS Close(PFILE_OBJECT file) = 0;
    // The process is gone: its requests are cancelled and its files closed as if it had.
    virtual void Exit() = 0;
};

class KernelEndpoint {
  public:
    virtual ~KernelEndpoint() = default;
    // A process whose user addresses are `memory` (null: a process without a window, such as
    // `simhost stop`, whose requests can carry no buffer). `pid` names it to the drivers' side
    // (the request trace); 0 when it has none, as in-process test connections may.
    virtual std::shared_ptr<KernelProcess> AttachProcess(std::shared_ptr<UserMemory> memory,
                                                         ULONG pid) = 0;
};

}  // namespace simhost

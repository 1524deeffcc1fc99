// The session's kernel calls served by one kernel's I/O manager.
#pragma once

#include "ddk/kernel.h"
#include "simhost/daemon/kernel_endpoint.h"

namespace simhost {

class IoManagerEndpoint final : public KernelEndpoint {
  public:
    explicit IoManagerEndpoint(Kernel& kernel) : kernel(kernel) {}
    std::shared_ptr<KernelProcess> AttachProcess(std::shared_ptr<UserMemory> memory,
                                                 ULONG pid) override;

  private:
    Kernel& kernel;
};

// A stream device's name as CE programs open it ("UIO1:") is the symbolic link of that name;
// the I/O manager knows only "\\.\Name", so the session's names are put in that form here.
std::u16string DeviceOpenName(std::u16string_view name);

}  // namespace simhost

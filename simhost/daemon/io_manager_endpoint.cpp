/*
 * Carries a session's file and device calls into one kernel's I/O manager. AttachProcess registers
 * a process with its memory and wraps the result in an object whose calls each hold a KernelScope
 * while the I/O manager works. Open first puts the name through DeviceOpenName; the other calls
 * pass their arguments on unchanged. The kernel is held by reference, so it must outlive the
 * endpoint and the processes attached through it.
 */
#include "simhost/daemon/io_manager_endpoint.h"

#include "ddk/io_manager.h"

namespace simhost {

namespace {

// A process without a window reaches no user address at all.
class NoMemory final : public UserMemory {
  public:
    BYTE* Translate(ULONG, ULONG) override { return nullptr; }
};

class IoManagerProcess final : public KernelProcess {
  public:
    IoManagerProcess(Kernel& kernel, std::shared_ptr<IoProcess> process)
        : kernel(kernel), process(std::move(process)) {}

    NTSTATUS Open(std::u16string_view name, PFILE_OBJECT* file) override {
        KernelScope scope(kernel);
        return kernel.Io().Open(*process, DeviceOpenName(name), file);
    }
    NTSTATUS DeviceControl(PFILE_OBJECT file, ULONG code, ULONG inAddress, ULONG inLength,
                           ULONG outAddress, ULONG outLength, IoCompletion completion) override {
        KernelScope scope(kernel);
        return kernel.Io().DeviceControl(*process, file, code, inAddress, inLength, outAddress,
                                         outLength, std::move(completion));
    }
    NTSTATUS Read(PFILE_OBJECT file, ULONG address, ULONG length,
                  IoCompletion completion) override {
        KernelScope scope(kernel);
        return kernel.Io().Read(*process, file, address, length, std::move(completion));
    }
    NTSTATUS Write(PFILE_OBJECT file, ULONG address, ULONG length,
                   IoCompletion completion) override {
        KernelScope scope(kernel);
        return kernel.Io().Write(*process, file, address, length, std::move(completion));
    }
    NTSTATUS Cancel(PFILE_OBJECT file) override {
        KernelScope scope(kernel);
        return kernel.Io().Cancel(*process, file);
    }
    NTSTATUS Close(PFILE_OBJECT file) override {
        KernelScope scope(kernel);
        return kernel.Io().Close(*process, file);
    }
    void Exit() override {
        KernelScope scope(kernel);
        kernel.Io().ExitProcess(*process);
    }

  private:
    Kernel& kernel;
    std::shared_ptr<IoProcess> process;
};

// The length is tested first, which keeps the fixed indexes in range. "COM1:" passes, while
// "COM10:" fails with its six characters.
bool IsStreamDeviceName(std::u16string_view name) {
    // Three letters, one digit, a colon: "UIO1:", "COM1:".
    if (name.size() != 5 || name[3] < u'0' || name[3] > u'9' || name[4] != u':') {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const char16_t c = name[i];
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A match gains the prefix and keeps its colon: "UIO1:" becomes "\\.\UIO1:". Other names come back
// as they were, so one that already has the prefix does not get it twice.
std::u16string DeviceOpenName(std::u16string_view name) {
    if (IsStreamDeviceName(name)) {
        return u"\\\\.\\" + std::u16string(name);
    }
    return std::u16string(name);
}

std::shared_ptr<KernelProcess> IoManagerEndpoint::AttachProcess(std::shared_ptr<UserMemory> memory,
                                                                ULONG pid) {
    // Replacing null here gives the I/O manager a memory object to ask even for a process without
    // a window; its translations then yield null.
    if (!memory) {
        memory = std::make_shared<NoMemory>();
    }
    KernelScope scope(kernel);
    return std::make_shared<IoManagerProcess>(kernel,
                                              kernel.Io().AttachProcess(std::move(memory), pid));
}

}  // namespace simhost

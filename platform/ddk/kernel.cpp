#include "ddk/kernel.h"

#include "ddk/io_manager.h"

namespace {
thread_local Kernel* currentKernel = nullptr;
}

Kernel::Kernel(KernelSettings settings)
    : settings(settings), io(std::make_unique<IoManager>(*this)) {}

Kernel::~Kernel() {
    // Drivers go first, as at shutdown: their unload routines still use NDIS and the I/O
    // manager. Then the components, newest first, since a later one may rely on an earlier one.
    KernelScope scope(*this);
    io->UnloadAllDrivers();
    while (!components.empty()) {
        components.pop_back();
    }
    io.reset();
}

void Kernel::AppendDebugLog(std::string text) {
    std::function<void(std::string_view)> sink;
    {
        std::lock_guard lock(logMutex);
        debugLog.push_back(text);
        sink = debugSink;
    }
    if (sink) {
        sink(text);
    }
}

std::vector<std::string> Kernel::DebugLog() const {
    std::lock_guard lock(logMutex);
    return debugLog;
}

void Kernel::SetDebugSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(logMutex);
    debugSink = std::move(sink);
}

Kernel* CurrentKernel() {
    return currentKernel;
}

KernelScope::KernelScope(Kernel& kernel) : previous(currentKernel) {
    currentKernel = &kernel;
}

KernelScope::~KernelScope() {
    currentKernel = previous;
}

// One simulated computer's kernel: the I/O manager's tables, the NDIS state (as a component),
// the debug log and the settings that come from the scenario. Nothing of the kernel side is
// global: calls without a context argument (DbgPrint, IoCreateSymbolicLink, NdisRegisterProtocol)
// find their kernel as the calling thread's current kernel, which every thread working for that
// computer sets with a KernelScope. Two kernels in one process never see each other.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "win32/types.h"

class IoManager;
class Kernel;

// A part of the kernel that another folder adds (the NDIS state). The kernel creates it on first
// use and destroys it, newest first, after the drivers have been unloaded.
class KernelComponent {
  public:
    virtual ~KernelComponent() = default;
};

// The operating system's answers that the kernel gives drivers.
struct KernelSettings {
    // The highest WDM version IoIsWdmVersionAvailable reports: 1.10 for Windows 2000 and XP,
    // 1.00 for Windows 98, 0.00 for NT 4 (no WDM).
    UCHAR wdmMajor = 1;
    UCHAR wdmMinor = 0x10;
};

class Kernel {
  public:
    explicit Kernel(KernelSettings settings = {});
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    const KernelSettings& Settings() const { return settings; }
    IoManager& Io() { return *io; }

    // The component of type T (a KernelComponent constructible from Kernel&), made on first use.
    template <typename T>
    T& Component() {
        std::lock_guard lock(componentMutex);
        for (auto& [type, component] : components) {
            if (type == std::type_index(typeid(T))) {
                return static_cast<T&>(*component);
            }
        }
        auto made = std::make_unique<T>(*this);
        T& result = *made;
        components.emplace_back(std::type_index(typeid(T)), std::move(made));
        return result;
    }

    // The debug log: every DbgPrint of this computer's drivers, one entry per call, as printed.
    void AppendDebugLog(std::string text);
    std::vector<std::string> DebugLog() const;
    // Where the log also goes as it is written (simhost's log); none by default.
    void SetDebugSink(std::function<void(std::string_view)> sink);

  private:
    KernelSettings settings;
    std::unique_ptr<IoManager> io;
    std::mutex componentMutex;
    std::vector<std::pair<std::type_index, std::unique_ptr<KernelComponent>>> components;
    mutable std::mutex logMutex;
    std::vector<std::string> debugLog;
    std::function<void(std::string_view)> debugSink;
};

// The calling thread's kernel, or null when the thread works for no simulated computer.
Kernel* CurrentKernel();

// Makes a kernel the calling thread's current one for the life of the scope, and restores the
// previous one afterwards (scopes nest).
class KernelScope {
  public:
    explicit KernelScope(Kernel& kernel);
    ~KernelScope();
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;

  private:
    Kernel* previous;
};

// The NDIS state of one simulated computer, a component of its Kernel: registered protocols,
// miniports and the bindings between them, and the switches a scenario sets. simhost (and the
// tests) add and remove miniports and deliver Plug and Play events here; drivers reach the same
// state through the NDIS calls of ndis_protocol.h.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ddk/kernel.h"
#include "ddk/miniport.h"

namespace ndis_detail {
struct ProtocolBlock;
struct MiniportBlock;
class PnpLock;
// Kernels that reuse freed memory (NdisSystem::ReuseFreedMemory): while there are none,
// NdisFreeMemory frees at once without looking its kernel's NDIS up.
inline std::atomic<int> kernelsReusingMemory{0};
}  // namespace ndis_detail

class NdisSystem : public KernelComponent {
  public:
    explicit NdisSystem(Kernel& kernel);
    // Removes every miniport still registered (halting it), so late port calls are ignored.
    ~NdisSystem() override;

    static NdisSystem& Of(Kernel& kernel) { return kernel.Component<NdisSystem>(); }

    // Plays an NDIS that knows only 4.0: NdisRegisterProtocol refuses 5.0 characteristics.
    void SetRefuseNdis50(bool refuse) { refuseNdis50 = refuse; }
    bool RefusesNdis50() const { return refuseNdis50; }
    // The next `count` NdisAllocateMemory and pool allocations made for this kernel fail.
    void FailNextAllocations(int count) { failAllocations = count; }
    // Takes one pending allocation failure, if any.
    bool TakeAllocationFailure();
    // From now on a block given to NdisFreeMemory goes to the next NdisAllocateMemory of the
    // same length, as a busy pool hands out what was just freed; the sanitizer's allocator never
    // does, so this is how a test shows a driver telling objects apart by their address.
    void ReuseFreedMemory();
    // The most recently freed block of that length while reuse is on, else null.
    void* TakeFreedBlock(UINT length);
    // Keeps the block for reuse; false when reuse is off (the caller frees it).
    bool KeepFreedBlock(void* block, UINT length);

    // Registers the miniport and binds every registered protocol to it, waiting for binds that
    // pend. Returns the port the miniport completes and indicates through; null when a miniport
    // of that device name (in any letter case) is already registered.
    std::shared_ptr<MiniportPort> AddMiniport(std::shared_ptr<Miniport> miniport);
    // The adapter leaves: no new call reaches it, NDIS waits for the calls inside it, halts it,
    // fails what it still had pending with NDIS_STATUS_ADAPTER_REMOVED, and unbinds every
    // binding (waiting for each unbind). Must not be called from a handler NDIS is running.
    // False when no such miniport is registered.
    bool RemoveMiniport(const std::u16string& deviceName);
    std::vector<std::u16string> MiniportNames() const;
    // Open bindings on the adapter (opens in progress and closing ones not counted).
    std::size_t BindingCount(const std::u16string& deviceName) const;

    // Delivers a Plug and Play event to every open binding of the adapter, at PASSIVE_LEVEL on
    // the calling thread, waiting for answers that pend. Returns NDIS_STATUS_SUCCESS when every
    // binding answered so, else the first other answer; NDIS_STATUS_ADAPTER_NOT_FOUND for an
    // unknown adapter.
    NDIS_STATUS DeliverPnPEvent(const std::u16string& deviceName, NET_PNP_EVENT_CODE code,
                                PVOID buffer, ULONG bufferLength);
    // An event about all bindings (NetEventBindsComplete, NetEventReconfigure): every protocol
    // gets it once with a null binding context.
    void DeliverProtocolPnPEvent(NET_PNP_EVENT_CODE code);
    // Sets the adapter's power state. Going below D0, every binding hears NetEventSetPower; a
    // protocol answering NDIS_STATUS_NOT_SUPPORTED (it does not handle power) is unbound first
    // and bound again when the adapter returns to D0, as NDIS does for such protocols.
    NDIS_STATUS SetMiniportPower(const std::u16string& deviceName, NET_DEVICE_POWER_STATE state);

    // For the NDIS calls (ndis_*.cpp).
    Kernel& OwningKernel() { return kernel; }
    NDIS_STATUS RegisterProtocol(const NDIS_PROTOCOL_CHARACTERISTICS& characteristics, UINT length,
                                 NDIS_HANDLE* handle);
    void DeregisterProtocol(ndis_detail::ProtocolBlock* protocol);
    std::shared_ptr<ndis_detail::MiniportBlock> FindMiniport(const UNICODE_STRING& name);

  private:
    std::shared_ptr<ndis_detail::MiniportBlock> FindByName(const std::u16string& name) const;
    void BindProtocol(const std::shared_ptr<ndis_detail::ProtocolBlock>& protocol,
                      ndis_detail::MiniportBlock& miniport);

    Kernel& kernel;
    std::atomic<bool> refuseNdis50{false};
    std::atomic<int> failAllocations{0};
    std::mutex freedMutex;
    bool reuseFreed = false;                 // guarded by freedMutex
    std::multimap<UINT, void*> freedBlocks;  // guarded by freedMutex
    // Serialises binds, unbinds and events, as NDIS's one PnP worker does; a platform lock, so
    // a thread queued on it is idle to the manual clock.
    std::unique_ptr<ndis_detail::PnpLock> pnpLock;
    mutable std::mutex mutex;  // guards the two lists
    std::vector<std::shared_ptr<ndis_detail::ProtocolBlock>> protocols;
    std::vector<std::shared_ptr<ndis_detail::MiniportBlock>> miniports;
};

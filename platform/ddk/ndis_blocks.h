// NDIS's own records behind the handles it gives out: a protocol block per registered protocol,
// a miniport block per adapter (which is also the adapter's MiniportPort) and an open block per
// binding. Private to platform/ddk.
//
// Locks: NdisSystem's mutex (lists) before a miniport block's mutex (its opens and their
// state); neither is ever held while a protocol handler or a miniport method runs, because those
// call back into NDIS.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ddk/ke_irql.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "win32/wait.h"

class NdisSystem;

namespace ndis_detail {

// A flag that is set once and waited for through the platform's waiting mechanism (so the
// waiting thread is idle to the manual clock).
class OneShot : public win32::Waitable {
  public:
    bool IsSignalledFor(const win32::Waiter&) override { return set; }
    void Set();
    void Wait();

  private:
    bool set = false;  // guarded by the dispatcher lock
};

// A lock held across handler calls (binds, unbinds, events). Waiting for it is a platform wait.
class PnpLock : public win32::Waitable {
  public:
    bool IsSignalledFor(const win32::Waiter&) override { return !held; }
    void Acquire(const win32::Waiter&) override { held = true; }
    void Lock();
    void Unlock();

  private:
    bool held = false;  // guarded by the dispatcher lock
};

class PnpLockGuard {
  public:
    explicit PnpLockGuard(PnpLock& lock) : lock(lock) { lock.Lock(); }
    ~PnpLockGuard() { lock.Unlock(); }
    PnpLockGuard(const PnpLockGuard&) = delete;
    PnpLockGuard& operator=(const PnpLockGuard&) = delete;

  private:
    PnpLock& lock;
};

// Ready when a counter has dropped to zero.
class ZeroCount : public win32::Waitable {
  public:
    bool IsSignalledFor(const win32::Waiter&) override { return count.load() == 0; }
    void Wait();
    // Wakes waiters; call after the count may have reached zero.
    void Notify();

    std::atomic<int> count{0};
};

struct ProtocolBlock : std::enable_shared_from_this<ProtocolBlock> {
    NdisSystem* system = nullptr;
    // A zeroed 5.0 structure with the registered length copied in; Name points at `name`.
    NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
    std::u16string name;
    bool deregistered = false;  // guarded by NdisSystem's mutex
};

enum class OpenState { Opening, Open, Closing, Closed };

struct MiniportBlock;

// One binding. Everything below `protocolContext` is guarded by the miniport block's mutex.
struct OpenBlock {
    MiniportBlock* miniport = nullptr;
    std::shared_ptr<ProtocolBlock> protocol;
    NDIS_HANDLE protocolContext = nullptr;

    OpenState state = OpenState::Opening;
    std::vector<PNDIS_REQUEST> requests;  // in flight at the miniport
    std::vector<PNDIS_PACKET> sends;
    std::vector<PNDIS_PACKET> transfers;
    // Handlers NDIS is running on this binding right now (indications, completions); the
    // binding cannot finish closing under them.
    int callbacks = 0;
    bool adapterClosed = false;
    NDIS_STATUS closeStatus = NDIS_STATUS_SUCCESS;
    bool closeCallReturned = false;  // NdisCloseAdapter returned PENDING
    // The packet filter its protocol last set with success; frames it does not accept are not
    // indicated on this binding.
    ULONG packetFilter = 0;
};

// The adapter as NDIS keeps it, and the port it completes and indicates through.
struct MiniportBlock final : MiniportPort {
    enum class State { Active, Leaving, Removed };

    MiniportBlock(NdisSystem& system, std::shared_ptr<Miniport> miniport);

    void CompleteOpen(MiniportOpen open, NDIS_STATUS status) override;
    void CompleteClose(MiniportOpen open, NDIS_STATUS status) override;
    void CompleteRequest(MiniportOpen open, PNDIS_REQUEST request, NDIS_STATUS status) override;
    void CompleteSend(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status) override;
    void CompleteTransferData(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status,
                              UINT bytesTransferred) override;
    void IndicateReceive(NDIS_HANDLE receiveContext, const void* header, UINT headerSize,
                         const void* lookahead, UINT lookaheadSize, UINT packetSize) override;
    void IndicateStatus(NDIS_STATUS status, const void* buffer, UINT bufferSize) override;

    // The open behind a handle the miniport gave back, if it is still one of ours. Mutex held.
    std::shared_ptr<OpenBlock> FindOpen(MiniportOpen handle);
    // Finishes a close once nothing holds the binding any more: drops the open and, when
    // NdisCloseAdapter had pended, calls CloseAdapterCompleteHandler. Mutex not held.
    void FinishCloseIfDone(OpenBlock* open);
    // Whether a closing binding has nothing left that holds it. Mutex held.
    static bool CloseReady(const OpenBlock& open);
    // Counts a call into the miniport; false (nothing counted) when the adapter is leaving.
    bool EnterMiniport();  // mutex held
    void LeaveMiniport();

    NdisSystem& system;
    Kernel& kernel;
    // Let go once the adapter is removed (nothing calls it any more then).
    std::shared_ptr<Miniport> miniport;
    const std::u16string name;
    UNICODE_STRING nameString{};  // points at `name`, for the bind handlers
    const NDIS_MEDIUM medium;
    const std::array<UCHAR, 6> stationAddress;

    std::mutex mutex;
    std::atomic<State> state{State::Active};
    // NDIS calls inside the miniport plus indications in progress; the adapter is halted only
    // once this is zero.
    ZeroCount busy;
    std::vector<std::shared_ptr<OpenBlock>> opens;
    // Protocols unbound for a low power state, bound again at D0. Guarded by the PnP lock.
    std::vector<std::shared_ptr<ProtocolBlock>> unboundForPower;
};

// Where NDIS runs completion and indication handlers: in the adapter's kernel, at
// DISPATCH_LEVEL, whatever thread the miniport calls from.
class HandlerScope {
  public:
    explicit HandlerScope(Kernel& kernel) : kernelScope(kernel), irql(DISPATCH_LEVEL) {}

  private:
    KernelScope kernelScope;
    IrqlScope irql;
};

// The bindings of the adapter that are open now (of one protocol, or of all).
std::vector<std::shared_ptr<OpenBlock>> OpenBindings(MiniportBlock& block,
                                                     const ProtocolBlock* onlyOf = nullptr);
// Asks the binding's protocol to unbind, waits for it, and drops the binding if the protocol
// left it open. PnP lock held.
void Unbind(MiniportBlock& block, const std::shared_ptr<OpenBlock>& open);

// A request on `open` finished with `status`: a successful packet filter set becomes the
// binding's filter. Mutex not held.
void NotePacketFilter(MiniportBlock& block, OpenBlock* open, PNDIS_REQUEST request,
                      NDIS_STATUS status);
// Whether a binding with `filter` gets a frame whose header (destination address first) is
// `header`.
bool PacketFilterAccepts(ULONG filter, const UCHAR* header, UINT headerSize,
                         const std::array<UCHAR, 6>& station);

// The miniport's answer to an open or close finished (at once or later).
void OpenFinished(MiniportBlock& block, OpenBlock* open, NDIS_STATUS status);

}  // namespace ndis_detail

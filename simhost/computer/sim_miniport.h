// The glue that makes one simulated adapter an NDIS miniport: it owns the adapter model and one
// adapter thread. Requests are answered by the model at once, or, for an adapter whose "pend"
// setting is on, pended and completed from the adapter thread; sends always complete from the
// thread. The thread also catches the model up when its next event falls due, turns media
// changes into status indications and indicates received frames (generated traffic while some
// binding has a packet filter, frames injected from a capture). It sleeps on the one clock
// until the model's next event, queued work or a wake-up, so an idle computer costs nothing.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "adapters/sim_adapter.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "trace/request_trace.h"
#include "win32/sync.h"

// Frames injected into one adapter that may wait for indication at a time.
inline constexpr size_t kMaxQueuedFrames = 65536;

class SimMiniport final : public Miniport, public std::enable_shared_from_this<SimMiniport> {
  public:
    // Starts the adapter thread: a participant of the manual clock when one is current, so make
    // the miniport under the clock the computer runs on. `pendDelay` is how long pended work
    // waits on that clock before the thread completes it; `paceInjection` false lets injected
    // frames go as fast as the thread indicates them.
    SimMiniport(Kernel& kernel, RadioWorld& world, RequestTrace& trace, AdapterConfig config,
                SimTime pendDelay, bool paceInjection = true);
    ~SimMiniport() override;
    SimMiniport(const SimMiniport&) = delete;
    SimMiniport& operator=(const SimMiniport&) = delete;

    const AdapterConfig& Config() const { return model.Config(); }
    SimAdapter& Model() { return model; }

    // Power-on with the parameters the driver read, then registration with NDIS: every protocol
    // binds before it returns. False when already plugged, shut down, or NDIS refused the name.
    bool Plug(const StoredParameters& stored);
    // NDIS removes the adapter (requests in flight fail, bindings are unbound), then the model
    // stops. False when not plugged.
    bool Unplug();
    bool Plugged() const;

    // Frames (each with its 14-byte header) to indicate, in order, from the adapter thread, one
    // after the other no faster than the link's rate carries them. `offsets`, when given (one
    // per frame), hold each frame back until that long after now as well: a capture's own time
    // stamps. False, and nothing queued, when unplugged or when the queue would exceed its bound.
    bool QueueFrames(std::vector<std::vector<BYTE>> frames, std::vector<SimTime> offsets = {});
    // Moves the switch on the adapter's case; it stays where it is across unplugging and
    // plugging, as a switch does. False when the adapter has none.
    bool SetHardwareRadioOff(bool off);
    // A set a system service inside simhost makes itself (not through NDIS), answered at once
    // and traced under the service's name.
    NDIS_STATUS ServiceSet(const std::string& service, NDIS_OID oid, const void* buffer,
                           ULONG length);
    // Makes the thread look again (the radio world changed).
    void Wake();
    // Unplugs and ends the thread. Idempotent; the destructor does it too.
    void Shutdown();

    // Miniport.
    std::u16string DeviceName() const override { return ndisName; }
    std::array<UCHAR, 6> StationAddress() const override { return Config().mac; }
    void Initialize(std::shared_ptr<MiniportPort> port) override;
    NDIS_STATUS Open(MiniportOpen open) override;
    NDIS_STATUS Close(MiniportOpen open) override;
    NDIS_STATUS Request(MiniportOpen open, PNDIS_REQUEST request) override;
    NDIS_STATUS Send(MiniportOpen open, PNDIS_PACKET packet) override;
    NDIS_STATUS TransferData(MiniportOpen open, NDIS_HANDLE receiveContext, UINT byteOffset,
                             UINT bytesToTransfer, PNDIS_PACKET packet,
                             PUINT bytesTransferred) override;
    void Halt() override;

  private:
    enum class WorkKind { Open, Close, Request, Send };
    struct Work {
        Work(WorkKind kind, MiniportOpen open) : kind(kind), open(open) {}
        WorkKind kind;
        MiniportOpen open = nullptr;
        PNDIS_REQUEST request = nullptr;
        PNDIS_PACKET packet = nullptr;
        std::vector<BYTE> frame;  // a send's frame, copied when it was handed over
        ULONGLONG traceSequence = 0;
        SimTime due{};
    };

    static DWORD ThreadMain(LPVOID self);
    void Run();
    void RunOnce(SimTime now);
    std::optional<SimTime> NextDeadline(SimTime now);
    void Queue(Work work);
    void Complete(SimTime now, MiniportPort& port, Work& work);
    void Indicate(MiniportPort& port, const std::vector<BYTE>& frame);
    // The injected frames whose turn on the link has come by `now`: one at most when paced.
    // Mutex held.
    std::vector<std::vector<BYTE>> TakeDueInjectedLocked(SimTime now);
    SimTime NextInjectedLocked() const;

    NDIS_STATUS Answer(SimTime now, MiniportOpen open, PNDIS_REQUEST request);
    void SetPacketFilter(MiniportOpen open, std::optional<ULONG> filter);
    TraceRequest Describe(SimTime now, PNDIS_REQUEST request) const;

    Kernel& kernel;
    RadioWorld& world;
    RequestTrace& trace;
    SimAdapter model;
    const std::u16string ndisName;
    const SimTime pendDelay;
    const bool paceInjection;
    int worldSubscription = 0;

    std::mutex plugMutex;   // one plug or unplug at a time
    bool plugged = false;   // guarded by plugMutex and mutex
    bool hardwareRadioOff;  // the switch's position; guarded by plugMutex

    // Held by the thread while it completes and indicates, and by Halt, so that nothing the
    // thread was given is touched once the adapter has left.
    std::mutex completionMutex;

    mutable std::mutex mutex;  // guards what follows
    std::shared_ptr<MiniportPort> port;
    bool halted = true;
    std::deque<Work> queue;
    struct InjectedFrame {
        std::vector<BYTE> bytes;
        SimTime notBefore{};
    };
    std::deque<InjectedFrame> injected;
    SimTime linkFreeAt{};  // when the last injected frame has gone through the link
    std::map<MiniportOpen, ULONG> packetFilters;    // nonzero filters of the open bindings
    const std::vector<BYTE>* indicating = nullptr;  // the frame being indicated, for transfers

    win32::EventObject wake{false, false};
    std::atomic<bool> stopping{false};
    HANDLE thread = nullptr;
};

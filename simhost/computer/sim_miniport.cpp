/*
 * Carries NDIS calls to a simulated adapter model and brings the results back, mostly from one
 * adapter thread. Calls that pend become entries in a queue; each turn of the thread takes the
 * entries that are due, completes them, advances the model, then reports media changes and frames.
 * Initialize opens this path by storing the port, and Halt closes it again. Code that adds work or
 * may move a deadline ends with Wake, because the thread sleeps on a deadline computed earlier.
 * Where locks nest, plugMutex or completionMutex is taken before mutex, and mutex is released
 * before calling into the port.
 */
#include "computer/sim_miniport.h"

#include <algorithm>
#include <cstring>

#include "ddk/io_manager.h"
#include "ddk/ndis_system.h"
#include "win32/clock.h"
#include "win32/ndis_oids.h"
#include "win32/ntstatus.h"
#include "win32/thread.h"

namespace {

// Splits each indicated frame into header and data; TransferData counts its offsets from the end
// of this header.
constexpr UINT kHeaderSize = 14;

SimTime Now() {
    return win32::CurrentClock().Now();
}

std::u16string NdisNameOf(const std::string& deviceName) {
    std::u16string name = u"\\Device\\";
    for (char c : deviceName) {
        // Going through unsigned char stops sign extension: where char is signed, byte 0xE9 would
        // otherwise become 0xFFE9 instead of 0x00E9.
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return name;
}

bool IsQuery(NDIS_REQUEST_TYPE type) {
    return type == NdisRequestQueryInformation || type == NdisRequestQueryStatistics;
}

}  // namespace

// `config` is moved into the model, so the later members read their values from model.Config().
// That relies on `model` being declared before ndisName and hardwareRadioOff in the class.
SimMiniport::SimMiniport(Kernel& kernel, RadioWorld& world, RequestTrace& trace,
                         AdapterConfig config, SimTime pendDelay, bool paceInjection)
    : kernel(kernel),
      world(world),
      trace(trace),
      model(world, std::move(config)),
      ndisName(NdisNameOf(model.Config().deviceName)),
      pendDelay(pendDelay),
      paceInjection(paceInjection),
      hardwareRadioOff(model.Config().hardwareRadioOff) {
    // The callback holds a bare `this`, so Shutdown has to unsubscribe before the object goes
    // away.
    worldSubscription = world.Subscribe([this] { Wake(); });
    // Started last, when every member it uses exists. Until Initialize clears `halted`, its turns
    // return without touching the model.
    thread = CreateThread(nullptr, 0, &SimMiniport::ThreadMain, this, 0, nullptr);
}

SimMiniport::~SimMiniport() {
    Shutdown();
}

void SimMiniport::Shutdown() {
    // Unplugging comes first, while the thread still runs, because NDIS may wait for closes that
    // only the thread completes.
    Unplug();
    if (thread != nullptr) {
        // Set before the wake-up: Run tests the flag after its wait, and would otherwise go back
        // to sleep and leave the join below hanging.
        stopping = true;
        wake.Set();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        // A null handle makes a second Shutdown skip this block and makes Plug refuse from now on.
        thread = nullptr;
        world.Unsubscribe(worldSubscription);
    }
}

bool SimMiniport::Plug(const StoredParameters& stored) {
    std::lock_guard plugging(plugMutex);
    if (plugged || thread == nullptr) {
        return false;
    }
    const SimTime now = Now();
    // The model must be running before registration, since protocols bind and may send requests
    // while AddMiniport is still working. If NDIS refuses, the start is undone below.
    model.Start(now, stored);
    if (Config().hardwareRadioSwitch) {
        // Reapplies the kept switch position, which may have changed while the adapter was
        // unplugged.
        model.SetHardwareRadioOff(now, hardwareRadioOff);
    }
    KernelScope scope(kernel);
    if (!NdisSystem::Of(kernel).AddMiniport(shared_from_this())) {
        model.Stop();
        return false;
    }
    {
        // `plugged` is written under both mutexes, so holding either one is enough to read it.
        // QueueFrames refuses frames until this point, when the bindings are in place.
        std::lock_guard lock(mutex);
        plugged = true;
    }
    Wake();  // the model has its first events (a scan, an association attempt)
    return true;
}

bool SimMiniport::Unplug() {
    std::lock_guard plugging(plugMutex);
    if (!plugged) {
        return false;
    }
    {
        KernelScope scope(kernel);
        NdisSystem::Of(kernel).RemoveMiniport(ndisName);
    }
    // Stopped only after NDIS has let go, because requests can still reach the model during the
    // removal.
    model.Stop();
    std::lock_guard lock(mutex);
    plugged = false;
    return true;
}

bool SimMiniport::Plugged() const {
    std::lock_guard lock(mutex);
    return plugged;
}

bool SimMiniport::QueueFrames(std::vector<std::vector<BYTE>> frames, std::vector<SimTime> offsets) {
    const SimTime now = Now();
    {
        std::lock_guard lock(mutex);
        // All or nothing: with 65,000 frames waiting, 536 more are accepted (65,536 in total), but
        // 537 are refused.
        if (!plugged || halted || injected.size() + frames.size() > kMaxQueuedFrames) {
            return false;
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            // A missing or negative offset counts as zero. All offsets are measured from the same
            // `now`, so the spacing within a capture is kept.
            const SimTime offset =
                i < offsets.size() ? std::max(offsets[i], SimTime::zero()) : SimTime::zero();
            injected.push_back({std::move(frames[i]), now + offset});
        }
    }
    Wake();
    return true;
}

bool SimMiniport::SetHardwareRadioOff(bool off) {
    // Keeps a concurrent Plug from starting the model between the two updates below with a stale
    // switch position.
    std::lock_guard plugging(plugMutex);
    if (!Config().hardwareRadioSwitch) {
        return false;
    }
    hardwareRadioOff = off;
    model.SetHardwareRadioOff(Now(), off);
    Wake();  // the link may have ended; the thread tells the protocols
    return true;
}

NDIS_STATUS SimMiniport::ServiceSet(const std::string& service, NDIS_OID oid, const void* buffer,
                                    ULONG length) {
    const SimTime now = Now();
    TraceRequest described;
    described.timeNs = static_cast<ULONGLONG>(now.count());
    described.service = service;
    described.adapter = Config().deviceName;
    described.type = TraceRequestType::Set;
    described.oid = oid;
    described.length = length;
    described.data = static_cast<const BYTE*>(buffer);
    described.dataLength = length;
    ULONG read = 0;
    ULONG needed = 0;
    // Goes straight to the model even on an adapter that pends, and bypasses Answer, so it leaves
    // the packet filters of the bindings alone.
    const NDIS_STATUS status = model.Set(now, oid, buffer, length, read, needed);
    trace.Record(described, status);
    Wake();  // the set may have moved the model's next event
    return status;
}

void SimMiniport::Wake() {
    wake.Set();
}

// ---- what NDIS asks ---------------------------------------------------------------------------

void SimMiniport::Initialize(std::shared_ptr<MiniportPort> given) {
    // Taken before `mutex`, as in Halt and RunOnce; the opposite order could deadlock with the
    // thread.
    std::lock_guard completing(completionMutex);
    std::lock_guard lock(mutex);
    port = std::move(given);
    halted = false;
}

NDIS_STATUS SimMiniport::Open(MiniportOpen open) {
    if (!Config().pendRequests) {
        // An immediate status means that no CompleteOpen follows; only the pended path gets one,
        // from the thread. Close and Request follow the same rule.
        return NDIS_STATUS_SUCCESS;
    }
    Queue(Work(WorkKind::Open, open));
    return NDIS_STATUS_PENDING;
}

NDIS_STATUS SimMiniport::Close(MiniportOpen open) {
    // The filter goes now, not when a pended close completes, so generated traffic stops as soon
    // as the last listener starts closing.
    SetPacketFilter(open, std::nullopt);
    if (!Config().pendRequests) {
        return NDIS_STATUS_SUCCESS;
    }
    Queue(Work(WorkKind::Close, open));
    return NDIS_STATUS_PENDING;
}

NDIS_STATUS SimMiniport::Request(MiniportOpen open, PNDIS_REQUEST request) {
    // Other request types are refused before anything is traced, so they leave no trace entry.
    if (!IsQuery(request->RequestType) && request->RequestType != NdisRequestSetInformation) {
        return NDIS_STATUS_NOT_SUPPORTED;
    }
    const SimTime now = Now();
    TraceRequest described = Describe(now, request);
    if (Config().pendRequests) {
        Work work(WorkKind::Request, open);
        work.request = request;
        // Begun before queueing, because the thread may complete the request as soon as it is in
        // the queue and needs the sequence number to finish the entry.
        work.traceSequence = trace.Begin(described);
        Queue(std::move(work));
        return NDIS_STATUS_PENDING;
    }
    const NDIS_STATUS status = Answer(now, open, request);
    if (IsQuery(request->RequestType)) {
        // A query's data exists only after Answer has filled the buffer, so it is added here;
        // Describe already attached the data of a set.
        described.data =
            static_cast<const BYTE*>(request->DATA.QUERY_INFORMATION.InformationBuffer);
        described.dataLength = request->DATA.QUERY_INFORMATION.BytesWritten;
    }
    trace.Record(described, status);
    if (request->RequestType == NdisRequestSetInformation) {
        Wake();  // a set may have moved the model's next event (an association attempt)
    }
    return status;
}

NDIS_STATUS SimMiniport::Send(MiniportOpen open, PNDIS_PACKET packet) {
    Work work(WorkKind::Send, open);
    work.packet = packet;
    // The first call has no destination and only yields the length, which sizes the buffer for the
    // real copy. The packet itself is kept just to be handed back in CompleteSend.
    const UINT length = CopyFromPacket(packet, nullptr, 0);
    work.frame.resize(length);
    CopyFromPacket(packet, work.frame.data(), length);
    Queue(std::move(work));
    return NDIS_STATUS_PENDING;
}

NDIS_STATUS SimMiniport::TransferData(MiniportOpen, NDIS_HANDLE receiveContext, UINT byteOffset,
                                      UINT bytesToTransfer, PNDIS_PACKET packet,
                                      PUINT bytesTransferred) {
    *bytesTransferred = 0;
    // Held through the copy, so Indicate cannot withdraw the frame halfway.
    std::lock_guard lock(mutex);
    // The receive context is the frame itself, valid only while it is being indicated.
    if (indicating == nullptr || receiveContext != static_cast<const void*>(indicating)) {
        return NDIS_STATUS_FAILURE;
    }
    const std::vector<BYTE>& frame = *indicating;
    // For a 60-byte frame and offset 10, the copy starts at byte 24 and at most 36 bytes remain.
    // An offset past the end succeeds with zero bytes transferred.
    const size_t start = kHeaderSize + static_cast<size_t>(byteOffset);
    if (start > frame.size()) {
        return NDIS_STATUS_SUCCESS;
    }
    const UINT count = static_cast<UINT>(std::min<size_t>(bytesToTransfer, frame.size() - start));
    *bytesTransferred = CopyToPacket(packet, 0, frame.data() + start, count);
    return NDIS_STATUS_SUCCESS;
}

void SimMiniport::Halt() {
    // Waits for the thread's current turn to end, so the thread makes no call on the old port
    // after Halt returns. Halt must therefore not be called from inside one of the thread's own
    // callbacks, which run with this mutex held.
    std::lock_guard completing(completionMutex);
    std::lock_guard lock(mutex);
    halted = true;
    port.reset();
    // NDIS fails what is still queued; the trace shows those requests ending that way.
    for (const Work& work : queue) {
        // Only requests opened a trace entry when queued; opens, closes and sends have none to
        // finish.
        if (work.kind == WorkKind::Request) {
            trace.Complete(work.traceSequence, NDIS_STATUS_ADAPTER_REMOVED, nullptr, 0);
        }
    }
    queue.clear();
    injected.clear();
    // The next plug starts with no listeners, so the frame source is switched off along with the
    // filters.
    packetFilters.clear();
    model.EnableFrameSource(false);
}

// ---- answers ----------------------------------------------------------------------------------

TraceRequest SimMiniport::Describe(SimTime now, PNDIS_REQUEST request) const {
    // Sets are read through the query member too: both start with the same OID, buffer and length
    // fields.
    const auto& information = request->DATA.QUERY_INFORMATION;
    TraceRequest described;
    described.timeNs = static_cast<ULONGLONG>(now.count());
    described.processId = CurrentIoProcessId();
    described.adapter = Config().deviceName;
    described.type =
        IsQuery(request->RequestType) ? TraceRequestType::Query : TraceRequestType::Set;
    described.oid = information.Oid;
    described.length = information.InformationBufferLength;
    if (described.type == TraceRequestType::Set) {
        described.data = static_cast<const BYTE*>(information.InformationBuffer);
        described.dataLength = information.InformationBufferLength;
    }
    return described;
}

NDIS_STATUS SimMiniport::Answer(SimTime now, MiniportOpen open, PNDIS_REQUEST request) {
    ULONG done = 0;
    ULONG needed = 0;
    if (IsQuery(request->RequestType)) {
        auto& query = request->DATA.QUERY_INFORMATION;
        const NDIS_STATUS status = model.Query(now, query.Oid, query.InformationBuffer,
                                               query.InformationBufferLength, done, needed);
        // The counts go back into the caller's request, so they must be in place before it is
        // completed.
        query.BytesWritten = done;
        query.BytesNeeded = needed;
        return status;
    }
    auto& set = request->DATA.SET_INFORMATION;
    const NDIS_STATUS status =
        model.Set(now, set.Oid, set.InformationBuffer, set.InformationBufferLength, done, needed);
    set.BytesRead = done;
    set.BytesNeeded = needed;
    // The filter is recorded only once the model has accepted it, and only when the buffer really
    // holds a whole ULONG. The memcpy avoids assuming that the buffer is aligned.
    if (status == NDIS_STATUS_SUCCESS && set.Oid == OID_GEN_CURRENT_PACKET_FILTER &&
        set.InformationBufferLength >= sizeof(ULONG)) {
        ULONG filter = 0;
        std::memcpy(&filter, set.InformationBuffer, sizeof(filter));
        SetPacketFilter(open, filter);
    }
    return status;
}

// Generated frames cost work on every slot, so the model makes them only while some binding
// asked for frames.
void SimMiniport::SetPacketFilter(MiniportOpen open, std::optional<ULONG> filter) {
    bool anyListening = false;
    {
        std::lock_guard lock(mutex);
        // No filter (a close) and a zero filter both remove the binding. With two bindings
        // listening, the first removal leaves the source on and the second turns it off.
        if (filter && *filter != 0) {
            packetFilters[open] = *filter;
        } else {
            packetFilters.erase(open);
        }
        anyListening = !packetFilters.empty();
        // Called under the mutex, so two bindings changing filters at once cannot leave the source
        // out of step with the map.
        model.EnableFrameSource(anyListening);
    }
    Wake();
}

// ---- the adapter thread -----------------------------------------------------------------------

void SimMiniport::Queue(Work work) {
    // NDIS waits for a pended open or close on the thread that plugs, unplugs or deregisters,
    // which may be the very thread that would move the clock: those complete at once.
    const bool waitedFor = work.kind == WorkKind::Open || work.kind == WorkKind::Close;
    // With the clock at 100 ms and a pendDelay of 5 ms, a request or send is due at 105 ms, an
    // open or close at 100 ms.
    work.due = Now() + (waitedFor ? SimTime::zero() : pendDelay);
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    }
    Wake();
}

DWORD SimMiniport::ThreadMain(LPVOID self) {
    static_cast<SimMiniport*>(self)->Run();
    return 0;
}

void SimMiniport::Run() {
    KernelScope scope(kernel);
    while (!stopping) {
        const SimTime now = Now();
        RunOnce(now);
        // With no deadline the thread sleeps until it is woken. A Wake arriving before the wait
        // begins leaves the event set, so the wait returns at once.
        std::chrono::nanoseconds timeout = win32::kNoTimeout;
        if (std::optional<SimTime> next = NextDeadline(now)) {
            // Reads the clock again because the turn itself may have taken time; a deadline
            // already passed becomes a zero wait.
            timeout = std::max(*next - Now(), SimTime::zero());
        }
        win32::Waitable* objects[] = {&wake};
        win32::WaitForObjects(objects, win32::WaitType::Any, timeout);
    }
}

std::optional<SimTime> SimMiniport::NextDeadline(SimTime now) {
    std::optional<SimTime> next;
    auto consider = [&](SimTime at) {
        if (!next || at < *next) {
            next = at;
        }
    };
    std::lock_guard lock(mutex);
    for (const Work& work : queue) {
        consider(work.due);
    }
    if (!halted) {
        if (!injected.empty()) {
            // Frames left behind by pacing set the next deadline here, usually the moment the link
            // becomes free; an overdue one counts as `now`.
            consider(std::max(NextInjectedLocked(), now));
        }
        if (std::optional<SimTime> event = model.NextEventTime()) {
            // The model has caught up to `now`; an event it still names at or before it would
            // only make the thread spin.
            consider(std::max(*event, now + std::chrono::milliseconds(1)));
        }
    }
    return next;
}

void SimMiniport::RunOnce(SimTime now) {
    std::lock_guard completing(completionMutex);
    std::shared_ptr<MiniportPort> to;
    std::vector<Work> due;
    std::vector<std::vector<BYTE>> injectedFrames;
    {
        std::lock_guard lock(mutex);
        if (halted || !port) {
            return;
        }
        // The port and the due work are taken out under the lock and used after it is released,
        // because a protocol may call Send, Request or TransferData from its handler, and those
        // lock `mutex` themselves.
        to = port;
        // In the order handed over: a binding's requests complete before its close.
        auto firstLater = std::stable_partition(queue.begin(), queue.end(),
                                                [&](const Work& w) { return w.due <= now; });
        // With entries due at 5, 9 and 5 and `now` at 6, the first and third are taken in that
        // order and the 9 stays queued.
        due.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(firstLater));
        queue.erase(queue.begin(), firstLater);
        injectedFrames = TakeDueInjectedLocked(now);
    }
    for (Work& work : due) {
        Complete(now, *to, work);
    }
    // Runs after the completions, so media changes caused by a set completed above can be reported
    // in this same turn.
    model.Advance(now);
    // Media changes go out before frames, so a protocol hears of a new link before traffic that
    // arrives over it.
    for (MediaEvent event : model.TakeMediaEvents()) {
        to->IndicateStatus(
            event == MediaEvent::Connect ? NDIS_STATUS_MEDIA_CONNECT : NDIS_STATUS_MEDIA_DISCONNECT,
            nullptr, 0);
    }
    for (const auto& frame : model.TakeReceivedFrames(now)) {
        Indicate(*to, frame);
    }
    for (const auto& frame : injectedFrames) {
        Indicate(*to, frame);
    }
}

namespace {

// How long a frame of `bytes` occupies a link of `linkSpeed` (units of 100 bit/s).
SimTime Airtime(size_t bytes, ULONG linkSpeed) {
    constexpr ULONG64 kNsPerBitAt100 = 10'000'000;  // one bit at 100 bit/s lasts 10 ms
    const ULONG64 bits = static_cast<ULONG64>(bytes) * 8;
    // A 1,500-byte frame has 12,000 bits; at 54 Mbit/s (linkSpeed 540,000) it takes 222,222 ns. A
    // speed of zero counts as 1, which avoids dividing by zero but makes that frame last 120
    // seconds.
    return SimTime(bits * kNsPerBitAt100 / std::max<ULONG>(linkSpeed, 1));
}

}  // namespace

SimTime SimMiniport::NextInjectedLocked() const {
    // Needs a non-empty queue, since it reads the front, and `mutex` held.
    return std::max(injected.front().notBefore, linkFreeAt);
}

// A frame goes once the one before it has gone through the link (and not before its own time
// stamp): one per turn, so a thread that wakes late does not make up for it with a burst, as a
// link cannot either.
std::vector<std::vector<BYTE>> SimMiniport::TakeDueInjectedLocked(SimTime now) {
    std::vector<std::vector<BYTE>> frames;
    if (!paceInjection) {
        for (InjectedFrame& frame : injected) {
            frames.push_back(std::move(frame.bytes));
        }
        injected.clear();
        return frames;
    }
    if (injected.empty() || NextInjectedLocked() > now) {
        return frames;
    }
    frames.push_back(std::move(injected.front().bytes));
    injected.pop_front();
    // Counted from the actual departure, not the planned one: a frame planned for 10 ms but taken
    // at 12 ms with 0.2 ms of airtime holds the next until 12.2 ms.
    linkFreeAt = now + Airtime(frames.back().size(), model.CurrentLinkSpeed(now));
    return frames;
}

void SimMiniport::Complete(SimTime now, MiniportPort& to, Work& work) {
    switch (work.kind) {
        case WorkKind::Open:
            to.CompleteOpen(work.open, NDIS_STATUS_SUCCESS);
            break;
        case WorkKind::Close:
            to.CompleteClose(work.open, NDIS_STATUS_SUCCESS);
            break;
        case WorkKind::Request: {
            // A pended request reaches the model only now, so its answer reflects the state at
            // completion, not at the time of the call.
            const NDIS_STATUS status = Answer(now, work.open, work.request);
            const auto& information = work.request->DATA.QUERY_INFORMATION;
            if (IsQuery(work.request->RequestType)) {
                trace.Complete(work.traceSequence, status,
                               static_cast<const BYTE*>(information.InformationBuffer),
                               information.BytesWritten);
            } else {
                trace.Complete(work.traceSequence, status, nullptr, 0);
            }
            // Must come after the trace calls: once completed, the request and its buffer belong
            // to the protocol again and may be gone.
            to.CompleteRequest(work.open, work.request, status);
            break;
        }
        case WorkKind::Send:
            // The model's verdict on the copied frame becomes the send's final status.
            to.CompleteSend(work.open, work.packet, model.SendFrame(now, work.frame));
            break;
    }
}

void SimMiniport::Indicate(MiniportPort& to, const std::vector<BYTE>& frame) {
    // A frame without a full header is dropped silently; the subtraction below would otherwise
    // wrap around.
    if (frame.size() < kHeaderSize) {
        return;
    }
    const UINT dataSize = static_cast<UINT>(frame.size() - kHeaderSize);
    // With 1,500 data bytes and a lookAheadSize of 256, the protocol sees 256 at once and fetches
    // the rest through TransferData.
    const UINT lookahead = std::min<UINT>(dataSize, Config().lookAheadSize);
    {
        std::lock_guard lock(mutex);
        indicating = &frame;
    }
    // The frame's address is the receive context, which TransferData only compares with
    // `indicating`; the cast is there to fit the handle type.
    to.IndicateReceive(const_cast<std::vector<BYTE>*>(&frame), frame.data(), kHeaderSize,
                       frame.data() + kHeaderSize, lookahead, dataSize);
    std::lock_guard lock(mutex);
    // From here on, a transfer that names this frame fails, because the vector may be destroyed
    // once the turn moves on.
    indicating = nullptr;
}

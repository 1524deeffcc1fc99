/*
 * Sends requests to simhost and brings each answer back to the thread that asked. Every request
 * that wants an answer has an entry in `calls` by sequence number; OnFrame fills it from the
 * link's reader, or the caller reads the answer itself from a slot in the window. Device I/O also
 * has an entry in `running` by io number, which keeps its buffers and completion until Complete
 * takes it out, at once or long after the answer said pending. OnClosed ends whatever both tables
 * hold when the link goes. The tables change under `mutex`, while completions and handlers run
 * outside it.
 */
#include "simclient/connection.h"

#include <cstring>
#include <variant>

#include "win32/file_status.h"
#include "win32/wait.h"

namespace simclient {

using namespace transport;

// The window buffers of one request and where its output goes back to.
struct Connection::Staging {
    iowindow::IoBuffer in;
    iowindow::IoBuffer out;
    BYTE* outStaged = nullptr;  // null: the output lies in the window already
    void* outCaller = nullptr;
    ULONG outLength = 0;
};

namespace {

// The user address of the caller's [p, p + length) when it lies in `window` already.
ULONG AddressInWindow(const iowindow::IoWindow& window, const void* p, ULONG length) {
    const ULONG first = window.UserAddress(p);
    if (first == 0) {
        return 0;
    }
    // Both ends must lie in the window and as far apart as in the caller's memory: 100 bytes from
    // 5000 must end at 5099. A length of 0 would wrap around in `length - 1`, so callers rule it
    // out first.
    const ULONG last = window.UserAddress(static_cast<const BYTE*>(p) + length - 1);
    return last != 0 && last - first == length - 1 ? first : 0;
}

// Places one caller buffer where the kernel side can reach it; false when the window is full.
bool Place(iowindow::IoWindow& window, const void* p, ULONG length, bool copyIn,
           iowindow::IoBuffer& staged, ULONG& address) {
    address = 0;
    if (length == 0) {
        return true;
    }
    address = AddressInWindow(window, p, length);
    if (address != 0) {
        return true;
    }
    // `staged` stays empty unless a buffer is allocated, which is how callers tell whether output
    // has to be copied back.
    staged = window.Allocate(length);
    if (!staged) {
        return false;
    }
    if (copyIn) {
        std::memcpy(staged.Data(), p, length);
    }
    address = staged.UserAddress();
    return true;
}

}  // namespace

std::shared_ptr<Connection> Connection::Create(std::unique_ptr<Link> link,
                                               std::shared_ptr<iowindow::IoWindow> window) {
    // The link gets its receiver only once the object is complete, because frames may arrive as
    // soon as it starts.
    std::shared_ptr<Connection> connection(new Connection(std::move(link), std::move(window)));
    connection->link->Start(*connection);
    return connection;
}

Connection::Connection(std::unique_ptr<Link> link, std::shared_ptr<iowindow::IoWindow> window)
    : link(std::move(link)), window(std::move(window)) {}

Connection::~Connection() {
    Close();
}

void Connection::Close() {
    {
        // Set before the link closes: the reader may report the end first, and OnClosed must
        // already know not to run the lost handler.
        std::lock_guard lock(mutex);
        closedHere = true;
    }
    link->Close();
    OnClosed("connection closed");
}

void Connection::SetLostHandler(std::function<void(const std::string& reason)> handler) {
    std::string reason;
    {
        std::lock_guard lock(mutex);
        // OnClosed sets `broken` and takes the handler under this same mutex, so the handler is
        // either stored in time to be taken or run below, never both.
        if (!broken.load()) {
            lostHandler = std::move(handler);
            return;
        }
        if (closedHere) {
            return;
        }
        reason = brokenReason;
    }
    handler(reason);
}

std::string Connection::BrokenReason() const {
    std::lock_guard lock(mutex);
    return brokenReason;
}

std::size_t Connection::RequestsInFlight() const {
    std::lock_guard lock(mutex);
    return running.size();
}

std::uint32_t Connection::NextSequence() {
    std::uint32_t sequence;
    do {
        // Sequence 0 marks messages without an answer, so it is skipped when the counter wraps:
        // 4294967295 is followed by 1.
        sequence = nextSequence.fetch_add(1, std::memory_order_relaxed);
    } while (sequence == 0);
    return sequence;
}

std::shared_ptr<Connection::Call> Connection::BeginFrame(std::uint32_t sequence, const Frame& frame,
                                                         std::shared_ptr<Call> call) {
    {
        std::lock_guard lock(mutex);
        if (broken.load()) {
            return nullptr;
        }
        // Entered before the frame goes out, since the answer can reach OnFrame before Send
        // returns. The test of `broken` under the mutex means OnClosed either finds this entry and
        // wakes its caller or keeps it from being made.
        calls.emplace(sequence, call);
    }
    if (!link->Send(frame)) {
        std::lock_guard lock(mutex);
        calls.erase(sequence);
        return nullptr;
    }
    return call;
}

void Connection::SetEventHandler(std::function<void(const Message&)> handler) {
    std::lock_guard lock(mutex);
    eventHandler = std::move(handler);
}

NTSTATUS Connection::Open(std::u16string_view name, std::uint32_t* file) {
    if (name.size() > kMaxTextUnits) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    std::optional<OpenAnswer> answer = AskInSlot(transport::Open{std::u16string(name)});
    if (!answer) {
        return STATUS_PIPE_BROKEN;
    }
    if (NT_SUCCESS(answer->status)) {
        *file = answer->file;
    }
    return answer->status;
}

// Called before the request is sent, so a completion that overtakes the answer still finds its
// entry. On a broken link the completion runs here, and the returned 0 tells the caller not to end
// the request again.
std::uint32_t Connection::RegisterIo(std::shared_ptr<Staging> staging,
                                     win32::DeviceCompletion completion) {
    std::uint32_t io;
    do {
        io = nextIo.fetch_add(1, std::memory_order_relaxed);
    } while (io == 0);
    {
        std::lock_guard lock(mutex);
        if (!broken.load()) {
            running.emplace(io, Running{std::move(staging), std::move(completion)});
            return io;
        }
    }
    completion(STATUS_PIPE_BROKEN, 0);
    return 0;
}

NTSTATUS Connection::EndIo(std::uint32_t io, const std::optional<IoAnswer>& answer) {
    if (!answer) {
        Complete(io, STATUS_PIPE_BROKEN, 0);
        return STATUS_PIPE_BROKEN;
    }
    // Three outcomes: `completed` set means the request has ended and carries its final status;
    // without it, a `returned` other than pending ends the request with no bytes; pending leaves
    // it in `running` until an IoCompleted message or the broken link ends it.
    if (answer->completed != 0) {
        Complete(io, answer->status, answer->information);
    } else if (answer->returned != STATUS_PENDING) {
        Complete(io, answer->returned, 0);
    }
    return answer->returned;
}

template <class Request>
NTSTATUS Connection::StartIo(Request request, std::shared_ptr<Staging> staging,
                             win32::DeviceCompletion completion) {
    request.io = RegisterIo(std::move(staging), std::move(completion));
    if (request.io == 0) {
        return STATUS_PIPE_BROKEN;
    }
    return EndIo(request.io, AskInSlot(request));
}

void Connection::Complete(std::uint32_t io, NTSTATUS status, ULONG information) {
    Running ended;
    {
        std::lock_guard lock(mutex);
        // The answer, an IoCompleted message and OnClosed may all try to end the same request.
        // Taking the entry out under the mutex lets the first one win and makes the completion run
        // once.
        auto found = running.find(io);
        if (found == running.end()) {
            return;
        }
        ended = std::move(found->second);
        running.erase(found);
    }
    const Staging* staging = ended.staging.get();
    // Copies no more than the caller's buffer holds: 300 reported bytes for a 256-byte buffer copy
    // 256. On an error status nothing is copied back.
    if (staging != nullptr && staging->outStaged != nullptr && !win32::IsErrorStatus(status)) {
        std::memcpy(staging->outCaller, staging->outStaged,
                    std::min<ULONG>(information, staging->outLength));
    }
    ended.staging.reset();  // the window buffers go back before the caller hears of the end
    ended.completion(status, information);
}

bool Connection::StageDeviceControl(const void* in, ULONG inLength, void* out, ULONG outLength,
                                    transport::DeviceControl& request, Staging& staging) {
    bool placed;
    if (in == out && inLength > 0 && outLength > 0 &&
        AddressInWindow(*window, in, std::max(inLength, outLength)) == 0) {
        // One buffer for both, as the caller has it: input copied in, output read back.
        const ULONG length = std::max(inLength, outLength);
        // With a null pointer Place allocates without copying; the input follows by hand, since
        // only `inLength` bytes of the larger length may be read from the caller.
        placed = Place(*window, nullptr, length, false, staging.out, request.outAddress);
        if (placed) {
            std::memcpy(staging.out.Data(), in, inLength);
            request.inAddress = request.outAddress;
        }
    } else {
        placed = Place(*window, in, inLength, true, staging.in, request.inAddress) &&
                 Place(*window, out, outLength, false, staging.out, request.outAddress);
    }
    if (placed && staging.out) {
        staging.outStaged = staging.out.Data();
        staging.outCaller = out;
        // The caller's own output length, not the size of a shared buffer: with 64 bytes in and 16
        // out the buffer has 64, but at most 16 are copied back.
        staging.outLength = outLength;
    }
    return placed;
}

NTSTATUS Connection::DeviceControl(std::uint32_t file, ULONG code, const void* in, ULONG inLength,
                                   void* out, ULONG outLength, win32::DeviceCompletion completion) {
    auto staging = std::make_shared<Staging>();
    transport::DeviceControl request{file, 0, code, 0, inLength, 0, outLength};
    if (!StageDeviceControl(in, inLength, out, outLength, request, *staging)) {
        completion(STATUS_INSUFFICIENT_RESOURCES, 0);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return StartIo(request, std::move(staging), std::move(completion));
}

void Connection::DeviceControls(std::uint32_t file, std::span<win32::DeviceControlCall> batch) {
    // As AskInSlot: callers on a manual clock wait in a platform wait, one request at a time.
    if (batch.size() < 2 || window == nullptr || win32::CurrentManualClock()) {
        DeviceChannel::DeviceControls(file, batch);
        return;
    }
    // All slots are taken before any request is registered, so falling back still finds the whole
    // batch untouched.
    std::vector<iowindow::IoBuffer> slots;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        slots.push_back(window->Allocate(kAnswerSlotSize));
        if (!slots.back()) {
            slots.clear();  // too many for the window at once: one after the other
            DeviceChannel::DeviceControls(file, batch);
            return;
        }
    }
    struct Sent {
        // Place in `batch` and `slots`; if the second of three calls fails to be staged, the
        // entries here have index 0 and 2.
        std::size_t index;
        std::uint32_t io;
        std::uint32_t sequence;
        std::shared_ptr<Call> call;
    };
    std::vector<Sent> sent;
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        win32::DeviceControlCall& one = batch[i];
        auto staging = std::make_shared<Staging>();
        transport::DeviceControl request{file, 0, one.code, 0, one.inLength, 0, one.outLength};
        if (!StageDeviceControl(one.in, one.inLength, one.out, one.outLength, request, *staging)) {
            one.completion(STATUS_INSUFFICIENT_RESOURCES, 0);
            one.returned = STATUS_INSUFFICIENT_RESOURCES;
            continue;
        }
        // Holds for every way out before an answer; the last loop overwrites it for requests that
        // were sent.
        one.returned = STATUS_PIPE_BROKEN;
        request.io = RegisterIo(std::move(staging), std::move(one.completion));
        if (request.io == 0) {
            continue;
        }
        auto call = std::make_shared<Call>();
        call->slot = slots[i].Data();
        const std::uint32_t sequence = NextSequence();
        {
            std::lock_guard lock(mutex);
            if (!broken.load()) {
                calls.emplace(sequence, call);
                sent.push_back({i, request.io, sequence, call});
                frames.push_back(WithAnswerSlot(Encode(sequence, request), slots[i].UserAddress()));
                continue;
            }
        }
        Complete(request.io, STATUS_PIPE_BROKEN, 0);
    }
    if (!frames.empty() && !link->SendFrames(frames)) {
        {
            std::lock_guard lock(mutex);
            for (const Sent& one : sent) {
                calls.erase(one.sequence);
                abandonedSlots.push_back(std::move(slots[one.index]));  // some may have gone out
            }
        }
        for (const Sent& one : sent) {
            Complete(one.io, STATUS_PIPE_BROKEN, 0);
        }
        return;
    }
    // In order, as simhost answers them: usually only the first answer is slept for.
    for (const Sent& one : sent) {
        batch[one.index].returned = EndIo(
            one.io, AnswerFromSlot<IoAnswer>(one.sequence, std::move(slots[one.index]), *one.call));
    }
}

// Takes the completion by reference: it runs here only if the window is full, and otherwise stays
// with the caller to be moved on. The result is non-null even when no buffer had to be allocated.
std::shared_ptr<Connection::Staging> Connection::StageRead(void* buffer, ULONG length,
                                                           ULONG& address,
                                                           win32::DeviceCompletion& completion) {
    auto staging = std::make_shared<Staging>();
    if (!Place(*window, buffer, length, false, staging->out, address)) {
        completion(STATUS_INSUFFICIENT_RESOURCES, 0);
        return nullptr;
    }
    if (staging->out) {
        staging->outStaged = staging->out.Data();
        staging->outCaller = buffer;
        staging->outLength = length;
    }
    return staging;
}

NTSTATUS Connection::Read(std::uint32_t file, void* buffer, ULONG length,
                          win32::DeviceCompletion completion) {
    transport::Read request{file, 0, 0, length};
    std::shared_ptr<Staging> staging = StageRead(buffer, length, request.address, completion);
    return staging ? StartIo(request, std::move(staging), std::move(completion))
                   : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS Connection::ReadQueued(std::uint32_t file, void* buffer, ULONG length,
                                win32::DeviceCompletion completion) {
    transport::ReadQueued request{file, 0, 0, length};
    std::shared_ptr<Staging> staging = StageRead(buffer, length, request.address, completion);
    if (!staging) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    request.io = RegisterIo(std::move(staging), std::move(completion));
    if (request.io == 0) {
        return STATUS_PIPE_BROKEN;
    }
    // Tell sends with sequence 0, so there is no call to wait for; OnFrame ends the request by its
    // io number. If sending fails it is ended here.
    if (!Tell(request)) {
        Complete(request.io, STATUS_PIPE_BROKEN, 0);
        return STATUS_PIPE_BROKEN;
    }
    return STATUS_PENDING;
}

NTSTATUS Connection::Write(std::uint32_t file, const void* buffer, ULONG length,
                           win32::DeviceCompletion completion) {
    auto staging = std::make_shared<Staging>();
    transport::Write request{file, 0, 0, length};
    // The input's window copy lives in the staging until the request ends, since the kernel side
    // may still read it while the write is pending.
    if (!Place(*window, buffer, length, true, staging->in, request.address)) {
        completion(STATUS_INSUFFICIENT_RESOURCES, 0);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return StartIo(request, std::move(staging), std::move(completion));
}

NTSTATUS Connection::Cancel(std::uint32_t file) {
    std::optional<StatusAnswer> answer = AskInSlot(transport::Cancel{file});
    return answer ? answer->status : STATUS_PIPE_BROKEN;
}

void Connection::Close(std::uint32_t file) {
    link->Send(Encode(0, transport::Close{file}));
}

NTSTATUS Connection::Ping() {
    std::optional<StatusAnswer> answer = AskInSlot(transport::Ping{});
    return answer ? answer->status : STATUS_PIPE_BROKEN;
}

NTSTATUS Connection::Stop() {
    std::optional<StatusAnswer> answer = Ask(transport::Stop{});
    return answer ? answer->status : STATUS_PIPE_BROKEN;
}

void Connection::OnFrame(std::span<const BYTE> frame) {
    DecodeResult decoded = Decode(frame, Receiver::Process);
    if (!decoded) {
        // simhost said something we cannot read: nothing it says later can be trusted either.
        link->Close();
        OnClosed("simhost sent a broken message: " + decoded.error);
        return;
    }
    if (const auto* completed = std::get_if<IoCompleted>(&decoded.decoded->message)) {
        Complete(completed->io, completed->status, completed->information);
        return;
    }
    if (decoded.decoded->sequence == 0) {
        std::function<void(const Message&)> handler;
        {
            std::lock_guard lock(mutex);
            // Copied so that it runs without the mutex and may itself send requests or replace the
            // handler.
            handler = eventHandler;
        }
        if (handler) {
            handler(decoded.decoded->message);
        }
        return;
    }
    std::shared_ptr<Call> call;
    {
        std::lock_guard lock(mutex);
        auto found = calls.find(decoded.decoded->sequence);
        if (found == calls.end()) {
            return;
        }
        call = std::move(found->second);
        calls.erase(found);
        // Stored under the mutex, which AnswerOf takes to read it, and only then signalled.
        call->answer = std::move(decoded.decoded->message);
    }
    call->answered.Set();
}

void Connection::OnClosed(const std::string& reason) {
    std::unordered_map<std::uint32_t, std::shared_ptr<Call>> waiting;
    std::vector<std::uint32_t> ios;
    std::function<void(const std::string&)> lost;
    {
        std::lock_guard lock(mutex);
        // Only the first report sets the reason and takes the lost handler; later ones find
        // `broken` set.
        if (!broken.exchange(true)) {
            brokenReason = reason;
            if (!closedHere) {
                lost = std::move(lostHandler);
            }
        }
        lostHandler = nullptr;
        waiting.swap(calls);
        // Only the numbers are gathered: Complete looks each up again, so a request that ends
        // meanwhile is not completed twice.
        for (const auto& [io, request] : running) {
            ios.push_back(io);
        }
    }
    for (auto& [sequence, call] : waiting) {
        // A caller in AnswerFromSlot sleeps on the slot first, not on `answered`, so breaking the
        // slot is what wakes it.
        if (call->slot != nullptr) {
            BreakSlot(call->slot);
        }
        call->answered.Set();  // a slot's caller waits here when its answer went to the socket
    }
    for (std::uint32_t io : ios) {
        Complete(io, STATUS_PIPE_BROKEN, 0);
    }
    // Last, because the handler may end the process, and after the mutex is released.
    if (lost) {
        lost(reason);
    }
}

}  // namespace simclient

// A process's connection to a simulated computer, as the file and device calls use it
// (win32::DeviceChannel). It numbers requests, matches answers to callers, delivers completions,
// and makes the caller's buffers reachable by the kernel side: a buffer already inside the
// process's I/O window is passed by its user address, any other is copied into a window buffer
// on the way in and its output copied back before the caller's completion runs.
//
// Callers wait for answers in a platform wait, so a manual clock counts them as idle; the link's
// reader is no participant of any clock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "iowindow/io_window.h"
#include "simclient/link.h"
#include "simhost/transport/request_channel.h"
#include "win32/clock.h"
#include "win32/file_channel.h"
#include "win32/sync.h"
#include "win32/wait.h"

namespace simclient {

class Connection final : public win32::DeviceChannel,
                         public LinkReceiver,
                         public std::enable_shared_from_this<Connection> {
  public:
    // `link` has done its handshake; `window` is the window the link announced.
    static std::shared_ptr<Connection> Create(std::unique_ptr<Link> link,
                                              std::shared_ptr<iowindow::IoWindow> window);
    ~Connection() override;

    NTSTATUS Open(std::u16string_view name, std::uint32_t* file) override;
    NTSTATUS DeviceControl(std::uint32_t file, ULONG code, const void* in, ULONG inLength,
                           void* out, ULONG outLength, win32::DeviceCompletion completion) override;
    // Sent in one write into the request channel, each answered into its own slot: simhost
    // takes them all out at one wake-up and the caller sleeps at most for the first answer.
    void DeviceControls(std::uint32_t file, std::span<win32::DeviceControlCall> batch) override;
    NTSTATUS Read(std::uint32_t file, void* buffer, ULONG length,
                  win32::DeviceCompletion completion) override;
    // Sent without an answer slot and not waited for: its end comes as a completion, through
    // the completion ring, so a reader keeping reads queued pays no round trip per read.
    NTSTATUS ReadQueued(std::uint32_t file, void* buffer, ULONG length,
                        win32::DeviceCompletion completion) override;
    NTSTATUS Write(std::uint32_t file, const void* buffer, ULONG length,
                   win32::DeviceCompletion completion) override;
    NTSTATUS Cancel(std::uint32_t file) override;
    void Close(std::uint32_t file) override;

    // Round trips that do no I/O: a liveness check, and asking simhost to stop.
    NTSTATUS Ping();
    NTSTATUS Stop();

    // A request on its way: `answered` is set when its answer is in `answer`, or when the
    // link broke (no answer).
    struct Call {
        win32::EventObject answered{true, false};
        std::optional<transport::Message> answer;
        BYTE* slot = nullptr;  // an answer slot in the window, when the answer comes there
    };
    // Sends a request and waits for its answer (in a platform wait); nothing when the link
    // broke or simhost answered with another message.
    template <class Request>
    std::optional<typename transport::AnswerOf<Request>::Type> Ask(const Request& request);
    // As Ask, but the answer comes into a slot in the process's window and the calling thread
    // reads it there itself: no other thread of ours wakes for it. For callers that need not
    // answer sent messages while they wait; on a manual clock (which must see its callers idle
    // in a platform wait) or without a window it is Ask.
    template <class Request>
    std::optional<typename transport::AnswerOf<Request>::Type> AskInSlot(const Request& request);
    // Sends a request and returns at once, for callers that wait their own way (a thread that
    // must answer sent messages while it waits). Null when the link is broken.
    template <class Request>
    std::shared_ptr<Call> Begin(const Request& request);
    // The answer of an ended call, if it came and is of that type.
    template <class Answer>
    std::optional<Answer> AnswerOf(Call& call);
    // A request without an answer; false when the link is broken.
    template <class Request>
    bool Tell(const Request& request) {
        return !broken.load() && link->Send(transport::Encode(0, request));
    }

    // Unasked messages other than I/O completions (the desktop's deliveries) go to `handler`
    // on the link's reader, one at a time and in order; it must not block. Set it before the
    // request that makes simhost send them.
    void SetEventHandler(std::function<void(const transport::Message&)> handler);

    // Ends the connection as a process's exit would: simhost closes what it had open and
    // forgets its windows; calls waiting here end as on a broken link.
    void Close();

    // `handler` runs once when the link ends without our Close (simhost stopped, died or broke
    // the protocol), on the thread that noticed, after the calls waiting here have ended; at
    // once when that has happened already. It may end the process.
    void SetLostHandler(std::function<void(const std::string& reason)> handler);

    bool Broken() const { return broken.load(); }
    std::string BrokenReason() const;
    // Requests answered pending and not yet completed; lets tests see nothing was left behind.
    std::size_t RequestsInFlight() const;

    void OnFrame(std::span<const BYTE> frame) override;
    void OnClosed(const std::string& reason) override;

  private:
    struct Staging;

    Connection(std::unique_ptr<Link> link, std::shared_ptr<iowindow::IoWindow> window);

    std::shared_ptr<Call> BeginFrame(std::uint32_t sequence, const transport::Frame& frame,
                                     std::shared_ptr<Call> call = std::make_shared<Call>());

    std::uint32_t NextSequence();

    // The answer of a request sent with `slot` as its answer slot, once it is there (or over
    // the socket when it did not fit); nothing when the link broke.
    template <class Answer>
    std::optional<Answer> AnswerFromSlot(std::uint32_t sequence, iowindow::IoBuffer slot,
                                         Call& call);

    // An I/O request: `build` fills in the buffers' user addresses and the io number.
    template <class Request>
    NTSTATUS StartIo(Request request, std::shared_ptr<Staging> staging,
                     win32::DeviceCompletion completion);
    // Numbers a request and keeps its staging and completion until it ends; 0 (the completion
    // has run) when the link is broken.
    std::uint32_t RegisterIo(std::shared_ptr<Staging> staging, win32::DeviceCompletion completion);
    // Ends a request as its answer says (it may go on, pending); what the dispatch returned.
    NTSTATUS EndIo(std::uint32_t io, const std::optional<transport::IoAnswer>& answer);
    // Puts a device control's buffers where the kernel side reaches them; false when the window
    // is full.
    // Puts a read's buffer where the kernel side reaches it; null, with `completion` run, when
    // the window is full.
    std::shared_ptr<Staging> StageRead(void* buffer, ULONG length, ULONG& address,
                                       win32::DeviceCompletion& completion);
    bool StageDeviceControl(const void* in, ULONG inLength, void* out, ULONG outLength,
                            transport::DeviceControl& request, Staging& staging);
    void Complete(std::uint32_t io, NTSTATUS status, ULONG information);

    std::unique_ptr<Link> link;
    std::shared_ptr<iowindow::IoWindow> window;
    std::atomic<std::uint32_t> nextSequence{1};
    std::atomic<std::uint32_t> nextIo{1};
    std::atomic<bool> broken{false};

    mutable std::mutex mutex;
    std::string brokenReason;
    std::unordered_map<std::uint32_t, std::shared_ptr<Call>> calls;  // by sequence
    struct Running {
        std::shared_ptr<Staging> staging;
        win32::DeviceCompletion completion;
    };
    std::unordered_map<std::uint32_t, Running> running;           // by io number
    std::function<void(const transport::Message&)> eventHandler;  // guarded by `mutex`
    std::function<void(const std::string&)> lostHandler;          // guarded by `mutex`
    bool closedHere = false;                                      // guarded by `mutex`
    // Slots of calls the broken link ended: simhost may still write into them, so they are
    // never handed out again.
    std::vector<iowindow::IoBuffer> abandonedSlots;  // guarded by `mutex`
};

template <class Request>
std::shared_ptr<Connection::Call> Connection::Begin(const Request& request) {
    const std::uint32_t sequence = NextSequence();
    return BeginFrame(sequence, transport::Encode(sequence, request));
}

template <class Answer>
std::optional<Answer> Connection::AnswerOf(Call& call) {
    std::lock_guard lock(mutex);
    if (call.answer) {
        if (const Answer* answer = std::get_if<Answer>(&*call.answer)) {
            return *answer;
        }
    }
    return std::nullopt;
}

template <class Request>
std::optional<typename transport::AnswerOf<Request>::Type> Connection::Ask(const Request& request) {
    std::shared_ptr<Call> call = Begin(request);
    if (!call) {
        return std::nullopt;
    }
    win32::Waitable* objects[] = {&call->answered};
    win32::WaitForObjects(objects, win32::WaitType::Any, win32::kNoTimeout);
    return AnswerOf<typename transport::AnswerOf<Request>::Type>(*call);
}

template <class Request>
std::optional<typename transport::AnswerOf<Request>::Type> Connection::AskInSlot(
    const Request& request) {
    static_assert(Request::kAnswersInSlot,
                  "simhost answers this request over the connection only (its row in "
                  "simhost/transport/messages.h says NoSlot): use Ask");
    using Answer = typename transport::AnswerOf<Request>::Type;
    iowindow::IoBuffer slot;
    if (window != nullptr && !win32::CurrentManualClock()) {
        slot = window->Allocate(transport::kAnswerSlotSize);
    }
    if (!slot) {
        return Ask(request);
    }
    auto call = std::make_shared<Call>();
    call->slot = slot.Data();
    const std::uint32_t sequence = NextSequence();
    if (!BeginFrame(
            sequence,
            transport::WithAnswerSlot(transport::Encode(sequence, request), slot.UserAddress()),
            call)) {
        return std::nullopt;
    }
    return AnswerFromSlot<Answer>(sequence, std::move(slot), *call);
}

template <class Answer>
std::optional<Answer> Connection::AnswerFromSlot(std::uint32_t sequence, iowindow::IoBuffer slot,
                                                 Call& call) {
    const transport::SlotState state = transport::WaitForSlot(slot.Data());
    if (state == transport::kSlotOnSocket) {
        win32::Waitable* objects[] = {&call.answered};
        win32::WaitForObjects(objects, win32::WaitType::Any, win32::kNoTimeout);
        return AnswerOf<Answer>(call);
    }
    {
        std::lock_guard lock(mutex);
        calls.erase(sequence);
        if (state != transport::kSlotReady) {
            abandonedSlots.push_back(std::move(slot));  // simhost may still write into it
            return std::nullopt;
        }
    }
    transport::DecodeResult decoded =
        transport::Decode(transport::SlotFrame(slot.Data()), transport::Receiver::Process);
    if (!decoded || decoded.decoded->sequence != sequence) {
        // As with a broken frame on the socket: nothing simhost says later can be trusted.
        link->Close();
        OnClosed("simhost sent a broken answer: " +
                 (decoded ? std::string("another request's") : decoded.error));
        return std::nullopt;
    }
    if (const Answer* answer = std::get_if<Answer>(&decoded.decoded->message)) {
        return *answer;
    }
    return std::nullopt;
}

}  // namespace simclient

/*
 * Carries out one connected process's requests against the kernel endpoint and sends back answers
 * and completions. The On overloads take one message type each; they return false with a violation
 * set when the process broke a rule, while ordinary failures travel back as a status. Reads,
 * writes and device controls all pass through StartIo, which settles whether a result goes out in
 * the immediate answer or as a later completion. Open files are guarded by filesMutex, and
 * requests in flight by the mutex in Shared, which completions hold only weakly. End forgets the
 * files first, then releases what the desktop, the system endpoint and the kernel hold for the
 * process.
 */
#include "simhost/daemon/session.h"

#include <atomic>
#include <utility>

#include "simhost/daemon/session_automation.h"
#include "win32/ntstatus.h"

namespace simhost {

using namespace transport;

namespace {

// File numbers are unique across every session of the daemon, so a number a process did not
// get from its own Open can never name one of its files by accident.
std::atomic<std::uint32_t> nextFileNumber{1};

// Skips 0 when the counter wraps, because a failed OpenAnswer carries 0 as its file number.
std::uint32_t NewFileNumber() {
    std::uint32_t number;
    do {
        number = nextFileNumber.fetch_add(1, std::memory_order_relaxed);
    } while (number == 0);
    return number;
}

// Gives each session its own key for what it holds in the system endpoint; End passes that key to
// Release.
std::atomic<ULONG> nextOwner{1};

}  // namespace

// A request of the process that has not ended yet, or has ended before its answer went out.
struct Session::InFlight {
    // Set once StartIo has taken the request up after its start call; from then on the completion
    // itself sends the result.
    bool answered = false;
    // Set when the outcome is known before StartIo answers; `result` then holds what the answer
    // will carry.
    bool ended = false;
    IO_STATUS_BLOCK result{};
};

// What completions reach after the session itself may be gone.
struct Session::Shared {
    // Guards `requests`, and is also held while answers and completions are sent, which fixes
    // their order.
    std::mutex mutex;
    std::unordered_map<std::uint32_t, InFlight> requests;  // by the process's io number
    std::shared_ptr<FrameSink> sink;
};

Session::Session(KernelEndpoint& kernel, std::shared_ptr<UserMemory> memory,
                 std::shared_ptr<FrameSink> sink, pid_t pid, std::function<void()> onStop,
                 SessionLimits limits)
    : kernel(kernel),
      memory(std::move(memory)),
      process(kernel.AttachProcess(this->memory, static_cast<ULONG>(pid))),
      shared(std::make_shared<Shared>()),
      pid(pid),
      onStop(std::move(onStop)),
      limits(limits),
      owner(nextOwner.fetch_add(1, std::memory_order_relaxed)) {
    shared->sink = std::move(sink);
}

Session::~Session() {
    End();
}

// Runs its body once, though the server calls it and the destructor calls it again. The desktop,
// system and kernel calls come after the lock is released, so anything they set off can take
// filesMutex.
void Session::End() {
    std::uint32_t tag = 0;
    {
        std::lock_guard lock(filesMutex);
        if (ended) {
            return;
        }
        ended = true;
        // The map holds plain pointers, so this closes nothing; it only makes the numbers unknown
        // to FindFile.
        files.clear();
        tag = std::exchange(desktopTag, 0);
    }
    if (tag != 0) {
        // Its windows and icons vanish, and whoever waits on one of its windows is answered.
        desktop->Detach(tag);
        EndAutomation(desktop, tag);
    }
    if (system) {
        system->Release(owner);  // its device sets and service handles, as its exit closes them
    }
    process->Exit();
}

void Session::SetSystem(std::shared_ptr<SystemEndpoint> endpoint) {
    system = std::move(endpoint);
}

const std::shared_ptr<FrameSink>& Session::SharedSink() const {
    return shared->sink;
}

std::size_t Session::OpenFiles() const {
    std::lock_guard lock(filesMutex);
    return files.size();
}

bool Session::InWindow(ULONG address, ULONG length) const {
    if (length == 0) {
        return true;  // no buffer: nothing of the process is reached
    }
    // A process without a window has no memory here, so for it only zero-length buffers pass.
    return memory != nullptr && memory->Translate(address, length) != nullptr;
}

PFILE_OBJECT Session::FindFile(std::uint32_t file, std::string& violation) const {
    std::lock_guard lock(filesMutex);
    auto found = files.find(file);
    if (found == files.end()) {
        violation = "file " + std::to_string(file) + " is not open in this process";
        return nullptr;
    }
    return found->second;
}

bool Session::Ended() const {
    std::lock_guard lock(filesMutex);
    return ended;
}

bool Session::On(const Hello&, Incoming& incoming) {
    incoming.violation = "Hello after the connection was set up";
    return false;
}

bool Session::On(const Ping&, Incoming& incoming) {
    incoming.reply(Encode(incoming.sequence, StatusAnswer{STATUS_SUCCESS}));
    return true;
}

bool Session::On(const Stop&, Incoming& incoming) {
    // Answered before onStop, which sets off the server's stop and with it the end of this
    // connection.
    incoming.reply(Encode(incoming.sequence, StatusAnswer{STATUS_SUCCESS}));
    if (onStop) {
        onStop();
    }
    return true;
}

bool Session::On(const DeviceControl& request, Incoming& incoming) {
    return StartIo(request.file, request.io, incoming,
                   {{request.inAddress, request.inLength}, {request.outAddress, request.outLength}},
                   [&](PFILE_OBJECT file, IoCompletion completion) {
                       return process->DeviceControl(file, request.code, request.inAddress,
                                                     request.inLength, request.outAddress,
                                                     request.outLength, std::move(completion));
                   });
}

bool Session::On(const Read& request, Incoming& incoming) {
    return StartIo(request.file, request.io, incoming, {{request.address, request.length}},
                   [&](PFILE_OBJECT file, IoCompletion completion) {
                       return process->Read(file, request.address, request.length,
                                            std::move(completion));
                   });
}

// Makes the same kernel call as Read, but the final `true` tells StartIo to send no IoAnswer: the
// process hears of this request only through IoCompleted.
bool Session::On(const ReadQueued& request, Incoming& incoming) {
    return StartIo(
        request.file, request.io, incoming, {{request.address, request.length}},
        [&](PFILE_OBJECT file, IoCompletion completion) {
            return process->Read(file, request.address, request.length, std::move(completion));
        },
        true);
}

bool Session::On(const Write& request, Incoming& incoming) {
    return StartIo(request.file, request.io, incoming, {{request.address, request.length}},
                   [&](PFILE_OBJECT file, IoCompletion completion) {
                       return process->Write(file, request.address, request.length,
                                             std::move(completion));
                   });
}

bool Session::On(const Cancel& request, Incoming& incoming) {
    PFILE_OBJECT file = FindFile(request.file, incoming.violation);
    if (file == nullptr) {
        return false;
    }
    incoming.reply(Encode(incoming.sequence, StatusAnswer{process->Cancel(file)}));
    return true;
}

bool Session::On(const Close& request, Incoming& incoming) {
    PFILE_OBJECT file = FindFile(request.file, incoming.violation);
    if (file == nullptr) {
        return false;
    }
    {
        std::lock_guard lock(filesMutex);
        // The number goes before the object is closed, so a later lookup cannot return a pointer
        // to a closed file.
        files.erase(request.file);
    }
    process->Close(file);
    return true;
}

bool Session::On(const Open& open, Incoming& incoming) {
    const std::uint32_t sequence = incoming.sequence;
    const Reply& reply = incoming.reply;
    {
        std::lock_guard lock(filesMutex);
        // Reaching the limit is answered with a status and leaves the connection up, unlike the
        // limit on requests in flight, which is a violation.
        if (files.size() >= limits.maxOpenFiles) {
            reply(Encode(sequence, OpenAnswer{STATUS_INSUFFICIENT_RESOURCES, 0}));
            return true;
        }
    }
    PFILE_OBJECT file = nullptr;
    const NTSTATUS status = process->Open(open.name, &file);
    if (!NT_SUCCESS(status) || file == nullptr) {
        // A success status without a file object is turned into STATUS_UNSUCCESSFUL, so the
        // process is never told that an open succeeded with number 0.
        reply(Encode(sequence, OpenAnswer{NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status, 0}));
        return true;
    }
    const std::uint32_t number = NewFileNumber();
    {
        std::lock_guard lock(filesMutex);
        files.emplace(number, file);
    }
    reply(Encode(sequence, OpenAnswer{status, number}));
    return true;
}

// Checks the file and the buffers, registers the request under the process's io number, calls
// `start` without the lock, then answers according to how far the request got. Returns false only
// before `start` has been called, so a refused request never reaches the kernel.
bool Session::StartIo(std::uint32_t fileNumber, std::uint32_t io, Incoming& incoming,
                      std::initializer_list<std::pair<ULONG, ULONG>> ranges,
                      const std::function<NTSTATUS(PFILE_OBJECT, IoCompletion)>& start,
                      bool queued) {
    const std::uint32_t sequence = incoming.sequence;
    const Reply& reply = incoming.reply;
    std::string& violation = incoming.violation;
    PFILE_OBJECT file = FindFile(fileNumber, violation);
    if (file == nullptr) {
        return false;
    }
    for (const auto& [address, length] : ranges) {
        if (!InWindow(address, length)) {
            violation = "buffer " + std::to_string(address) + "+" + std::to_string(length) +
                        " lies outside the process's window";
            return false;
        }
    }
    {
        // Registered before `start`, since the completion may run inside that call or on another
        // thread before it returns, and must find its entry.
        std::lock_guard lock(shared->mutex);
        if (shared->requests.size() >= limits.maxRequestsInFlight) {
            violation = "too many requests in flight";
            return false;
        }
        if (!shared->requests.emplace(io, InFlight{}).second) {
            violation = "io " + std::to_string(io) + " is already in flight";
            return false;
        }
    }
    // A strong pointer here would keep the sink and the table alive for as long as the kernel
    // holds the completion; with a weak one, a completion that comes after the session is gone
    // does nothing.
    std::weak_ptr<Shared> weak = shared;
    IoCompletion completion = [weak, io](const IO_STATUS_BLOCK& status) {
        std::shared_ptr<Shared> state = weak.lock();
        if (!state) {
            return;
        }
        std::lock_guard lock(state->mutex);
        auto found = state->requests.find(io);
        if (found == state->requests.end() || found->second.ended) {
            return;
        }
        // The request ended before StartIo could answer: the result is parked for StartIo to send,
        // and the entry stays because StartIo still needs it.
        if (!found->second.answered) {
            found->second.ended = true;
            found->second.result = status;
            return;
        }
        // Erased before the completion is sent, so the process may reuse the io number as soon as
        // it reads the frame.
        state->requests.erase(found);
        state->sink->SendCompletion(Encode(
            0, IoCompleted{io, status.Status, static_cast<std::uint32_t>(status.Information)}));
    };
    const NTSTATUS returned = start(file, std::move(completion));

    std::lock_guard lock(shared->mutex);
    // The entry is certain to be there: while `answered` is false, a completion only marks it and
    // does not erase it.
    auto found = shared->requests.find(io);
    InFlight& request = found->second;
    request.answered = true;
    // For example, if `start` returns an error without calling the completion, the process gets
    // that error as the final status, with 0 bytes.
    if (!request.ended && returned != STATUS_PENDING) {
        // Every request reports to its completion; one that did not, and did not pend, ended
        // with what the call returned.
        request.ended = true;
        request.result.Status = returned;
        request.result.Information = 0;
    }
    // Answered under the lock, so a completion on another thread cannot overtake the answer.
    const auto information = static_cast<std::uint32_t>(request.result.Information);
    // A read that finishes 512 bytes before this point has its result parked, so the answer says
    // ended (1) with 512 as information and no IoCompleted follows. That holds even if `returned`
    // is STATUS_PENDING, when another thread completed it in between.
    if (request.ended) {
        if (queued) {
            shared->sink->SendCompletion(
                Encode(0, IoCompleted{io, request.result.Status, information}));
        } else {
            reply(Encode(sequence, IoAnswer{returned, 1, request.result.Status, information}));
        }
        shared->requests.erase(found);
    } else if (!queued) {
        // Still pending: the answer says not ended (0), the entry stays, and the completion later
        // sends IoCompleted. A queued read sends nothing at this point.
        reply(Encode(sequence, IoAnswer{returned, 0, 0, 0}));
    }
    return true;
}

}  // namespace simhost

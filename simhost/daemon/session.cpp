#include "simhost/daemon/session.h"

#include <atomic>
#include <utility>
#include <variant>

#include "simhost/daemon/session_automation.h"
#include "simhost/daemon/session_desktop.h"
#include "simhost/transport/request_channel.h"
#include "win32/ntstatus.h"

namespace simhost {

using namespace transport;

namespace {

// File numbers are unique across every session of the daemon, so a number a process did not
// get from its own Open can never name one of its files by accident.
std::atomic<std::uint32_t> nextFileNumber{1};

std::uint32_t NewFileNumber() {
    std::uint32_t number;
    do {
        number = nextFileNumber.fetch_add(1, std::memory_order_relaxed);
    } while (number == 0);
    return number;
}

std::atomic<ULONG> nextOwner{1};

}  // namespace

// A request of the process that has not ended yet, or has ended before its answer went out.
struct Session::InFlight {
    bool answered = false;
    bool ended = false;
    IO_STATUS_BLOCK result{};
};

// What completions reach after the session itself may be gone.
struct Session::Shared {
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

void Session::End() {
    std::uint32_t tag = 0;
    {
        std::lock_guard lock(filesMutex);
        if (ended) {
            return;
        }
        ended = true;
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

std::shared_ptr<FrameSink> Session::SharedSink() const {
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

bool Session::Handle(std::span<const BYTE> frame, std::string& violation) {
    DecodeResult decoded = Decode(frame, Receiver::Simhost);
    if (!decoded) {
        violation = decoded.error;
        return false;
    }
    {
        std::lock_guard lock(filesMutex);
        if (ended) {
            violation = "request after the session ended";
            return false;
        }
    }
    const std::uint32_t sequence = decoded.decoded->sequence;
    FrameSink& sink = *shared->sink;
    BYTE* slot = nullptr;
    if (const std::uint32_t address = decoded.decoded->answerSlot; address != 0) {
        slot = address % 4 == 0 && memory != nullptr ? memory->Translate(address, kAnswerSlotSize)
                                                     : nullptr;
        if (slot == nullptr) {
            violation = "answer slot " + std::to_string(address) +
                        " is not an aligned slot inside the process's window";
            return false;
        }
    }
    // The answer goes into the process's slot when it gave one, else over the connection.
    Reply reply = [&sink, slot](Frame frame) {
        if (slot == nullptr || !AnswerInSlot(slot, frame)) {
            sink.Send(std::move(frame));
        }
    };
    return std::visit(
        [&](const auto& message) -> bool {
            using T = std::decay_t<decltype(message)>;
            constexpr bool kAnswersHere =
                std::is_same_v<T, Open> || std::is_same_v<T, DeviceControl> ||
                std::is_same_v<T, Read> || std::is_same_v<T, Write> || std::is_same_v<T, Cancel> ||
                std::is_same_v<T, Ping> || kIsSystemRequest<T>;
            if (slot != nullptr && !kAnswersHere) {
                violation = "an answer slot on a request that is not answered into one";
                return false;
            }
            if constexpr (std::is_same_v<T, Open>) {
                return OnOpen(sequence, message, reply);
            } else if constexpr (std::is_same_v<T, DeviceControl>) {
                return StartIo(sequence, message.file, message.io, reply,
                               {{message.inAddress, message.inLength},
                                {message.outAddress, message.outLength}},
                               violation, [&](PFILE_OBJECT file, IoCompletion completion) {
                                   return process->DeviceControl(
                                       file, message.code, message.inAddress, message.inLength,
                                       message.outAddress, message.outLength,
                                       std::move(completion));
                               });
            } else if constexpr (std::is_same_v<T, Read> || std::is_same_v<T, Write>) {
                return StartIo(sequence, message.file, message.io, reply,
                               {{message.address, message.length}}, violation,
                               [&](PFILE_OBJECT file, IoCompletion completion) {
                                   if constexpr (std::is_same_v<T, Read>) {
                                       return process->Read(file, message.address, message.length,
                                                            std::move(completion));
                                   } else {
                                       return process->Write(file, message.address, message.length,
                                                             std::move(completion));
                                   }
                               });
            } else if constexpr (std::is_same_v<T, Cancel>) {
                PFILE_OBJECT file = FindFile(message.file, violation);
                if (file == nullptr) {
                    return false;
                }
                reply(Encode(sequence, StatusAnswer{process->Cancel(file)}));
                return true;
            } else if constexpr (std::is_same_v<T, Close>) {
                PFILE_OBJECT file = FindFile(message.file, violation);
                if (file == nullptr) {
                    return false;
                }
                {
                    std::lock_guard lock(filesMutex);
                    files.erase(message.file);
                }
                process->Close(file);
                return true;
            } else if constexpr (std::is_same_v<T, Ping>) {
                reply(Encode(sequence, StatusAnswer{STATUS_SUCCESS}));
                return true;
            } else if constexpr (std::is_same_v<T, Stop>) {
                sink.Send(Encode(sequence, StatusAnswer{STATUS_SUCCESS}));
                if (onStop) {
                    onStop();
                }
                return true;
            } else if constexpr (kIsSystemRequest<T>) {
                reply(system ? system->Answer(owner, sequence, decoded.decoded->message)
                             : NotSupportedAnswer<T>(sequence));
                return true;
            } else if constexpr (kIsAutomationRequest<T>) {
                std::uint32_t tag = 0;
                {
                    std::lock_guard lock(filesMutex);
                    tag = desktopTag;
                }
                return HandleAutomationRequest({desktop, tag, shared->sink, owner}, sequence,
                                               decoded.decoded->message, violation);
            } else if constexpr (kIsDesktopRequest<T>) {
                return OnDesktop(sequence, decoded.decoded->message, violation);
            } else if constexpr (std::is_same_v<T, Hello>) {
                violation = "Hello after the connection was set up";
                return false;
            } else {
                violation = "not a request";
                return false;
            }
        },
        decoded.decoded->message);
}

bool Session::OnOpen(std::uint32_t sequence, const Open& open, const Reply& reply) {
    {
        std::lock_guard lock(filesMutex);
        if (files.size() >= limits.maxOpenFiles) {
            reply(Encode(sequence, OpenAnswer{STATUS_INSUFFICIENT_RESOURCES, 0}));
            return true;
        }
    }
    PFILE_OBJECT file = nullptr;
    const NTSTATUS status = process->Open(open.name, &file);
    if (!NT_SUCCESS(status) || file == nullptr) {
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

bool Session::StartIo(std::uint32_t sequence, std::uint32_t fileNumber, std::uint32_t io,
                      const Reply& reply, std::initializer_list<std::pair<ULONG, ULONG>> ranges,
                      std::string& violation,
                      const std::function<NTSTATUS(PFILE_OBJECT, IoCompletion)>& start) {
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
        if (!found->second.answered) {
            found->second.ended = true;
            found->second.result = status;
            return;
        }
        state->requests.erase(found);
        state->sink->Send(Encode(
            0, IoCompleted{io, status.Status, static_cast<std::uint32_t>(status.Information)}));
    };
    const NTSTATUS returned = start(file, std::move(completion));

    std::lock_guard lock(shared->mutex);
    auto found = shared->requests.find(io);
    InFlight& request = found->second;
    request.answered = true;
    if (!request.ended && returned != STATUS_PENDING) {
        // Every request reports to its completion; one that did not, and did not pend, ended
        // with what the call returned.
        request.ended = true;
        request.result.Status = returned;
        request.result.Information = 0;
    }
    // Answered under the lock, so a completion on another thread cannot overtake the answer.
    if (request.ended) {
        reply(Encode(sequence, IoAnswer{returned, 1, request.result.Status,
                                        static_cast<std::uint32_t>(request.result.Information)}));
        shared->requests.erase(found);
    } else {
        reply(Encode(sequence, IoAnswer{returned, 0, 0, 0}));
    }
    return true;
}

}  // namespace simhost

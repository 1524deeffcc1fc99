// One client process as simhost serves it: its requests, decoded, checked and mapped onto the
// kernel side; its answers and completions, encoded and handed to the connection. The same
// session runs behind a socket (the daemon) and behind the in-process transport (tests).
//
// A request that no well-behaved client sends (a frame that does not decode, a file number that
// is not this process's, an address range or answer slot outside its window, an `io` number
// already in flight, a second Hello) is a violation: Handle returns false and the connection
// closes. Only that connection: nothing of it reaches the kernel side.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "simhost/daemon/kernel_endpoint.h"
#include "simhost/daemon/session_system.h"
#include "simhost/desktop/desktop_service.h"
#include "simhost/transport/codec.h"

namespace simhost {

// Where a session's outgoing frames go. Called from the session's thread and from whichever
// thread completes a request (an adapter's, at DISPATCH_LEVEL), so it must never block; after
// the connection is gone it drops what it is given.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void Send(transport::Frame frame) = 0;
    // The completion of a request that pended; a sink may carry these another way.
    virtual void SendCompletion(transport::Frame frame) { Send(std::move(frame)); }
};

struct SessionLimits {
    std::size_t maxOpenFiles = 4096;
    std::size_t maxRequestsInFlight = 16384;
};

class Session {
  public:
    // `memory` is the process's window as the kernel side sees it (null: none); `onStop` runs
    // when the process asks simhost to stop.
    Session(KernelEndpoint& kernel, std::shared_ptr<UserMemory> memory,
            std::shared_ptr<FrameSink> sink, pid_t pid, std::function<void()> onStop = {},
            SessionLimits limits = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One whole frame from the process. False: a violation, described in `violation`.
    bool Handle(std::span<const BYTE> frame, std::string& violation);

    // The process is gone (or broke the protocol): everything it had open is closed on the
    // kernel side as if it had closed it. Idempotent; the destructor calls it.
    void End();

    // The computer's desktop this process's windows join (none: its desktop requests are
    // answered ERROR_NOT_SUPPORTED). Set before the first frame.
    void SetDesktop(std::shared_ptr<DesktopService> shared);

    // The computer that answers this process's system-service and control requests (none:
    // they are answered as not supported). Set before the first frame.
    void SetSystem(std::shared_ptr<SystemEndpoint> endpoint);

    pid_t Pid() const { return pid; }
    // Names this connection to the system services: what it owns there goes when it ends.
    // Unique across the daemon, unlike pids, which in-process connections may share.
    ULONG Owner() const { return owner; }
    std::size_t OpenFiles() const;

  private:
    struct InFlight;
    struct Shared;

    // Sends one answer: into the request's answer slot, or over the connection.
    using Reply = std::function<void(transport::Frame)>;

    // One request on its way to its handler: its sequence number, where its answer goes, and
    // why it is refused when its handler returns false (a violation).
    struct Incoming {
        std::uint32_t sequence;
        const Reply& reply;
        std::string& violation;
    };

    // Where each request goes, generated from the message table (session_routes.cpp).
    friend struct SessionRoutes;
    template <class T>
    bool Route(const T& request, Incoming& incoming);

    // The handlers, one per request the session itself serves (the table's Session, Kernel,
    // Desktop and Automation rows); the system endpoint answers the Service and Control rows.
    // False: a violation. The connection and the kernel side, in session.cpp:
    bool On(const transport::Hello& request, Incoming& incoming);
    bool On(const transport::Ping& request, Incoming& incoming);
    bool On(const transport::Stop& request, Incoming& incoming);
    bool On(const transport::Open& request, Incoming& incoming);
    bool On(const transport::DeviceControl& request, Incoming& incoming);
    bool On(const transport::Read& request, Incoming& incoming);
    bool On(const transport::Write& request, Incoming& incoming);
    bool On(const transport::Cancel& request, Incoming& incoming);
    bool On(const transport::Close& request, Incoming& incoming);
    bool On(const transport::ReadQueued& request, Incoming& incoming);
    // The desktop, in session_desktop.cpp:
    bool On(const transport::DesktopAttach& request, Incoming& incoming);
    bool On(const transport::RegisterMessage& request, Incoming& incoming);
    bool On(const transport::AddWindow& request, Incoming& incoming);
    bool On(const transport::SetWindowTitle& request, Incoming& incoming);
    bool On(const transport::RemoveWindow& request, Incoming& incoming);
    bool On(const transport::FindWindow& request, Incoming& incoming);
    bool On(const transport::ListWindows& request, Incoming& incoming);
    bool On(const transport::SetForeground& request, Incoming& incoming);
    bool On(const transport::GetForeground& request, Incoming& incoming);
    bool On(const transport::SendWindowMessage& request, Incoming& incoming);
    bool On(const transport::PostWindowMessage& request, Incoming& incoming);
    bool On(const transport::SendReply& request, Incoming& incoming);
    bool On(const transport::NotifyIcon& request, Incoming& incoming);
    bool On(const transport::ListNotificationIcons& request, Incoming& incoming);
    bool On(const transport::ClickNotificationIcon& request, Incoming& incoming);
    bool On(const transport::PowerResume& request, Incoming& incoming);
    // Automation, in session_automation.cpp:
    bool On(const transport::AutomationServe& request, Incoming& incoming);
    bool On(const transport::Automate& request, Incoming& incoming);
    bool On(const transport::AutomationRead& request, Incoming& incoming);
    bool On(const transport::AutomationReply& request, Incoming& incoming);

    // `queued`: the process waits for no answer, so a request that ended at once reports its
    // end as a completion like any other.
    bool StartIo(std::uint32_t file, std::uint32_t io, Incoming& incoming,
                 std::initializer_list<std::pair<ULONG, ULONG>> ranges,
                 const std::function<NTSTATUS(PFILE_OBJECT, IoCompletion)>& start,
                 bool queued = false);
    PFILE_OBJECT FindFile(std::uint32_t file, std::string& violation) const;
    bool InWindow(ULONG address, ULONG length) const;
    bool Ended() const;
    // The process's tag on the desktop, for what only a process that joined it sends; 0, with
    // the violation, before DesktopAttach.
    std::uint32_t JoinedTag(const char* request, Incoming& incoming) const;
    // Answers a desktop request with a DesktopAnswer; true.
    static bool DesktopAnswered(Incoming& incoming, DWORD error, std::uint64_t value = 0);
    const std::shared_ptr<FrameSink>& SharedSink() const;

    KernelEndpoint& kernel;
    std::shared_ptr<UserMemory> memory;
    std::shared_ptr<KernelProcess> process;
    std::shared_ptr<Shared> shared;
    const pid_t pid;
    std::function<void()> onStop;
    const SessionLimits limits;

    mutable std::mutex filesMutex;
    std::unordered_map<std::uint32_t, PFILE_OBJECT> files;
    bool ended = false;

    std::shared_ptr<DesktopService> desktop;
    std::uint32_t desktopTag = 0;  // guarded by filesMutex; 0 until DesktopAttach

    std::shared_ptr<SystemEndpoint> system;
    const ULONG owner;
};

}  // namespace simhost

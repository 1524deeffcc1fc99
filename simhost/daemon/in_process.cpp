#include "simhost/daemon/in_process.h"

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "ddk/io_window_memory.h"
#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/wait.h"

namespace simhost {

namespace {

// Frames on their way to the connection, handed over by one thread. On a manual clock that
// thread takes part in the clock and waits for frames in a platform wait, so a frame queued by
// a running thread makes it running at once: between an answer being queued and the asking
// thread being woken by it, the clock never sees everyone idle and never moves.
class Delivery final : public FrameSink, public std::enable_shared_from_this<Delivery> {
  public:
    void Start(simclient::LinkReceiver& target) {
        receiver = &target;
        // The thread keeps the delivery alive: the receiver may let go of the link from it.
        thread = std::thread([self = shared_from_this()] { self->Run(); });
    }

    void Send(transport::Frame frame) override {
        {
            std::lock_guard lock(mutex);
            if (ending) {
                return;
            }
            frames.push_back(std::move(frame));
        }
        ready.Set();
    }

    // No frame is queued after this; those queued are delivered, then the receiver is told.
    void End(std::string reason, bool tellReceiver) {
        {
            std::lock_guard lock(mutex);
            if (ending) {
                return;
            }
            ending = true;
            closeReason = std::move(reason);
            tell = tellReceiver;
        }
        ready.Set();
    }

    void Join() {
        std::unique_lock lock(joining);
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            // The receiver let go of its last reference while taking a frame: the thread
            // cannot wait for itself; it delivers nothing more and leaves.
            receiverGone = true;
            thread.detach();
            return;
        }
        std::thread running = std::move(thread);
        lock.unlock();
        running.join();
    }

  private:
    void Run() {
        std::optional<win32::ParticipantScope> participant;
        if (win32::CurrentManualClock() != nullptr) {
            participant.emplace();
        }
        std::unique_lock lock(mutex);
        for (;;) {
            while (frames.empty() && !ending) {
                lock.unlock();
                win32::Waitable* const objects[] = {&ready};
                win32::WaitForObjects(objects, win32::WaitType::Any, win32::kNoTimeout);
                lock.lock();
            }
            while (!frames.empty()) {
                transport::Frame frame = std::move(frames.front());
                frames.pop_front();
                lock.unlock();
                receiver->OnFrame(frame);
                if (receiverGone) {
                    return;
                }
                lock.lock();
            }
            if (ending) {
                break;
            }
        }
        if (tell) {
            const std::string reason = closeReason;
            lock.unlock();
            receiver->OnClosed(reason);
        }
    }

    simclient::LinkReceiver* receiver = nullptr;
    std::mutex joining;  // guards `thread`
    std::thread thread;
    bool receiverGone = false;  // the delivery thread's own
    std::mutex mutex;
    win32::EventObject ready{false, false};  // auto-reset: set after each queued frame
    std::deque<transport::Frame> frames;
    bool ending = false;
    bool tell = false;
    std::string closeReason;
};

class InProcessLink final : public simclient::Link {
  public:
    InProcessLink(KernelEndpoint& kernel, std::shared_ptr<UserMemory> memory, pid_t pid,
                  SessionLimits limits, std::shared_ptr<DesktopService> desktop,
                  std::shared_ptr<SystemEndpoint> system)
        : delivery(std::make_shared<Delivery>()),
          session(kernel, std::move(memory), delivery, pid, {}, limits) {
        session.SetDesktop(std::move(desktop));
        session.SetSystem(std::move(system));
    }
    ~InProcessLink() override { Close(); }

    void Start(simclient::LinkReceiver& receiver) override { delivery->Start(receiver); }

    bool Send(const transport::Frame& frame) override {
        std::string violation;
        if (session.Handle(frame, violation)) {
            return true;
        }
        // As over the socket: the session ends and the connection closes; the caller hears of
        // it through OnClosed like any other broken connection.
        session.End();
        delivery->End("simhost closed the connection: " + violation, true);
        // By the time the caller hears of the failure, the connection knows it is broken.
        delivery->Join();
        return false;
    }

    void Close() override {
        delivery->End("connection closed", false);
        delivery->Join();
        session.End();
    }

  private:
    std::shared_ptr<Delivery> delivery;
    Session session;
};

}  // namespace

std::shared_ptr<simclient::Connection> ConnectInProcess(KernelEndpoint& kernel,
                                                        std::shared_ptr<iowindow::IoWindow> window,
                                                        pid_t pid, SessionLimits limits,
                                                        std::shared_ptr<DesktopService> desktop,
                                                        std::shared_ptr<SystemEndpoint> system) {
    auto memory = std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window));
    auto link = std::make_unique<InProcessLink>(kernel, std::move(memory), pid, limits,
                                                std::move(desktop), std::move(system));
    return simclient::Connection::Create(std::move(link), std::move(window));
}

}  // namespace simhost

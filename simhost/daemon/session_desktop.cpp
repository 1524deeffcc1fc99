// The session's desktop requests (the table's Desktop rows): a process's windows, its messages to
// other processes' windows and theirs to it, its icons, and the control interface's look at the
// desktop. The dispatch (session_routes.cpp) answers them itself when the computer has no desktop.
#include "simhost/daemon/session.h"
#include "win32/errors.h"

namespace simhost {

using namespace transport;

namespace {

// How the desktop reaches this process: events on its connection. The sink drops them once
// the connection is gone, so a late message to a process that exited goes nowhere.
class SessionPeer final : public DesktopPeer {
  public:
    explicit SessionPeer(std::shared_ptr<FrameSink> sink) : sink(std::move(sink)) {}

    void DeliverSent(std::uint32_t call, std::uint32_t window, UINT message, std::uint64_t wParam,
                     std::uint64_t lParam) override {
        sink->Send(Encode(0, transport::DeliverSent{call, window, message, wParam, lParam}));
    }
    void DeliverPosted(std::uint32_t window, UINT message, std::uint64_t wParam,
                       std::uint64_t lParam) override {
        sink->Send(Encode(0, transport::DeliverPosted{window, message, wParam, lParam}));
    }

  private:
    std::shared_ptr<FrameSink> sink;
};

template <class Entry>
ListAnswer PageOf(const std::vector<Entry>& entries, std::uint32_t first) {
    ListAnswer answer;
    answer.total = static_cast<std::uint32_t>(entries.size());
    answer.next =
        first >= entries.size() ? answer.total : desktopwire::Page(entries, first, answer.entries);
    return answer;
}

std::optional<std::string> Given(std::uint8_t present, const std::string& text) {
    return present != 0 ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

void Session::SetDesktop(std::shared_ptr<DesktopService> shared) {
    desktop = std::move(shared);
}

std::uint32_t Session::JoinedTag(const char* request, Incoming& incoming) const {
    std::lock_guard lock(filesMutex);
    if (desktopTag == 0) {
        incoming.violation = std::string(request) + " before DesktopAttach";
    }
    return desktopTag;
}

bool Session::DesktopAnswered(Incoming& incoming, DWORD error, std::uint64_t value) {
    incoming.reply(Encode(incoming.sequence, DesktopAnswer{error, value}));
    return true;
}

bool Session::On(const DesktopAttach&, Incoming& incoming) {
    std::uint32_t tag = 0;
    {
        std::lock_guard lock(filesMutex);
        if (ended) {
            incoming.violation = "request after the session ended";
            return false;
        }
        if (desktopTag == 0) {
            desktopTag = desktop->Attach(std::make_shared<SessionPeer>(SharedSink()),
                                         static_cast<std::uint32_t>(pid));
        }
        tag = desktopTag;
    }
    return tag != 0 ? DesktopAnswered(incoming, ERROR_SUCCESS, tag)
                    : DesktopAnswered(incoming, ERROR_NOT_ENOUGH_MEMORY);
}

bool Session::On(const RegisterMessage& request, Incoming& incoming) {
    const UINT number = desktop->RegisterMessage(request.name);
    return number != 0 ? DesktopAnswered(incoming, ERROR_SUCCESS, number)
                       : DesktopAnswered(incoming, ERROR_INVALID_PARAMETER);
}

bool Session::On(const AddWindow& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    return tag != 0 &&
           DesktopAnswered(incoming, desktop->AddWindow(tag, request.window, request.thread,
                                                        request.className, request.title));
}

bool Session::On(const SetWindowTitle& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    return tag != 0 &&
           DesktopAnswered(incoming, desktop->SetTitle(tag, request.window, request.title));
}

bool Session::On(const RemoveWindow& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    return tag != 0 && DesktopAnswered(incoming, desktop->RemoveWindow(tag, request.window));
}

bool Session::On(const FindWindow& request, Incoming& incoming) {
    const std::uint64_t found = desktop->Find(Given(request.byClass, request.className),
                                              Given(request.byTitle, request.title));
    return found != 0 ? DesktopAnswered(incoming, ERROR_SUCCESS, found)
                      : DesktopAnswered(incoming, ERROR_FILE_NOT_FOUND);
}

bool Session::On(const ListWindows& request, Incoming& incoming) {
    incoming.reply(Encode(incoming.sequence, PageOf(desktop->Windows(), request.first)));
    return true;
}

bool Session::On(const SetForeground& request, Incoming& incoming) {
    return DesktopAnswered(incoming, desktop->SetForeground(request.window));
}

bool Session::On(const GetForeground&, Incoming& incoming) {
    return DesktopAnswered(incoming, ERROR_SUCCESS, desktop->Foreground());
}

bool Session::On(const SendWindowMessage& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    if (tag == 0) {
        return false;
    }
    // Answered when the window's process has run it; the session goes on serving this process
    // meanwhile, so the process can answer what is sent to it.
    desktop->Send(
        tag, request.window, request.message, request.wParam, request.lParam,
        [sink = SharedSink(), sequence = incoming.sequence](DWORD error, std::uint64_t value) {
            sink->Send(Encode(sequence, DesktopAnswer{error, value}));
        });
    return true;
}

bool Session::On(const PostWindowMessage& request, Incoming& incoming) {
    return DesktopAnswered(
        incoming, desktop->Post(request.window, request.message, request.wParam, request.lParam));
}

bool Session::On(const SendReply& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    if (tag == 0) {
        return false;
    }
    desktop->Reply(tag, request.call, request.error, request.result);
    return true;
}

bool Session::On(const NotifyIcon& request, Incoming& incoming) {
    const std::uint32_t tag = JoinedTag(request.kName, incoming);
    return tag != 0 &&
           DesktopAnswered(
               incoming,
               desktop->NotifyIcon(tag, request.operation,
                                   desktopwire::IconEntry{request.owner, request.id, request.flags,
                                                          request.callbackMessage, request.icon, 0,
                                                          request.tip, request.picture}));
}

bool Session::On(const ListNotificationIcons& request, Incoming& incoming) {
    incoming.reply(Encode(incoming.sequence, PageOf(desktop->Icons(), request.first)));
    return true;
}

bool Session::On(const ClickNotificationIcon& request, Incoming& incoming) {
    return DesktopAnswered(incoming,
                           desktop->ClickIcon(request.owner, request.id, request.mouseMessage));
}

bool Session::On(const PowerResume&, Incoming& incoming) {
    desktop->PowerResume(
        [sink = SharedSink(), sequence = incoming.sequence](std::uint32_t reached) {
            sink->Send(Encode(sequence, DesktopAnswer{ERROR_SUCCESS, reached}));
        });
    return true;
}

}  // namespace simhost

// The session's desktop requests: a process's windows, its messages to other processes' windows
// and theirs to it, its icons, and the control interface's look at the desktop.
#include <variant>

#include "simhost/daemon/session.h"
#include "simhost/daemon/session_desktop.h"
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

bool Session::OnDesktop(std::uint32_t sequence, const Message& message, std::string& violation) {
    std::shared_ptr<FrameSink> sink = SharedSink();
    const auto answer = [&](DWORD error, std::uint64_t value = 0) {
        sink->Send(Encode(sequence, DesktopAnswer{error, value}));
        return true;
    };
    if (!desktop) {
        if (std::holds_alternative<SendReply>(message)) {
            return true;
        }
        if (std::holds_alternative<ListWindows>(message) ||
            std::holds_alternative<ListNotificationIcons>(message)) {
            sink->Send(Encode(sequence, ListAnswer{0, 0, {}}));
            return true;
        }
        return answer(ERROR_NOT_SUPPORTED);
    }
    std::uint32_t tag = 0;
    {
        std::lock_guard lock(filesMutex);
        if (ended) {
            violation = "request after the session ended";
            return false;
        }
        if (std::holds_alternative<DesktopAttach>(message) && desktopTag == 0) {
            desktopTag = desktop->Attach(std::make_shared<SessionPeer>(sink),
                                         static_cast<std::uint32_t>(pid));
        }
        tag = desktopTag;
    }
    // What only a process that joined the desktop does: a well-behaved client attaches first.
    const bool needsTag = std::holds_alternative<AddWindow>(message) ||
                          std::holds_alternative<SetWindowTitle>(message) ||
                          std::holds_alternative<RemoveWindow>(message) ||
                          std::holds_alternative<NotifyIcon>(message) ||
                          std::holds_alternative<SendWindowMessage>(message) ||
                          std::holds_alternative<SendReply>(message);
    if (needsTag && tag == 0) {
        violation = "a desktop request before DesktopAttach";
        return false;
    }
    return std::visit(
        [&](const auto& request) -> bool {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, DesktopAttach>) {
                return tag != 0 ? answer(ERROR_SUCCESS, tag) : answer(ERROR_NOT_ENOUGH_MEMORY);
            } else if constexpr (std::is_same_v<T, RegisterMessage>) {
                const UINT number = desktop->RegisterMessage(request.name);
                return number != 0 ? answer(ERROR_SUCCESS, number)
                                   : answer(ERROR_INVALID_PARAMETER);
            } else if constexpr (std::is_same_v<T, AddWindow>) {
                return answer(desktop->AddWindow(tag, request.window, request.thread,
                                                 request.className, request.title));
            } else if constexpr (std::is_same_v<T, SetWindowTitle>) {
                return answer(desktop->SetTitle(tag, request.window, request.title));
            } else if constexpr (std::is_same_v<T, RemoveWindow>) {
                return answer(desktop->RemoveWindow(tag, request.window));
            } else if constexpr (std::is_same_v<T, FindWindow>) {
                const std::uint64_t found = desktop->Find(Given(request.byClass, request.className),
                                                          Given(request.byTitle, request.title));
                return found != 0 ? answer(ERROR_SUCCESS, found) : answer(ERROR_FILE_NOT_FOUND);
            } else if constexpr (std::is_same_v<T, ListWindows>) {
                sink->Send(Encode(sequence, PageOf(desktop->Windows(), request.first)));
                return true;
            } else if constexpr (std::is_same_v<T, SetForeground>) {
                return answer(desktop->SetForeground(request.window));
            } else if constexpr (std::is_same_v<T, GetForeground>) {
                return answer(ERROR_SUCCESS, desktop->Foreground());
            } else if constexpr (std::is_same_v<T, SendWindowMessage>) {
                // Answered when the window's process has run it; the session goes on serving
                // this process meanwhile, so the process can answer what is sent to it.
                desktop->Send(tag, request.window, request.message, request.wParam, request.lParam,
                              [sink, sequence](DWORD error, std::uint64_t value) {
                                  sink->Send(Encode(sequence, DesktopAnswer{error, value}));
                              });
                return true;
            } else if constexpr (std::is_same_v<T, PostWindowMessage>) {
                return answer(
                    desktop->Post(request.window, request.message, request.wParam, request.lParam));
            } else if constexpr (std::is_same_v<T, SendReply>) {
                desktop->Reply(tag, request.call, request.error, request.result);
                return true;
            } else if constexpr (std::is_same_v<T, NotifyIcon>) {
                return answer(desktop->NotifyIcon(
                    tag, request.operation,
                    desktopwire::IconEntry{request.owner, request.id, request.flags,
                                           request.callbackMessage, request.icon, 0, request.tip}));
            } else if constexpr (std::is_same_v<T, ListNotificationIcons>) {
                sink->Send(Encode(sequence, PageOf(desktop->Icons(), request.first)));
                return true;
            } else if constexpr (std::is_same_v<T, ClickNotificationIcon>) {
                return answer(desktop->ClickIcon(request.owner, request.id, request.mouseMessage));
            } else if constexpr (std::is_same_v<T, PowerResume>) {
                desktop->PowerResume([sink, sequence](std::uint32_t reached) {
                    sink->Send(Encode(sequence, DesktopAnswer{ERROR_SUCCESS, reached}));
                });
                return true;
            } else {
                violation = "not a desktop request";
                return false;
            }
        },
        message);
}

}  // namespace simhost

/*
 * Turns the window code's desktop calls into requests to simhost and turns the answers back into
 * Win32 results and last errors. Attach sets up the incoming path first, from the connection's
 * event handler to DesktopDelivery, and then asks for the tag that marks this process's windows.
 * From then on handles pass through DesktopHandle on the way out and LocalHandle on the way in, so
 * the window code sees its own windows under their own handles. InstallProcessDesktop does this
 * once for the whole process.
 */
#include "simclient/sim_desktop.h"

#include <variant>

#include "simclient/automation_client.h"
#include "simclient/computer_life.h"
#include "simclient/desktop_control.h"
#include "simclient/simhost_process.h"
#include "simhost/desktop/desktop_wire.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace simclient {

using namespace transport;

namespace {

std::uint64_t Value(HWND window) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}

HWND FromValue(std::uint64_t value) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

// A desktop answer as a Win32 result: true when done, else the last error set.
bool Succeeded(const std::optional<DesktopAnswer>& answer, DWORD whenBroken) {
    // `whenBroken` stands in when no answer came at all, so a broken link also leaves the caller
    // with a last error.
    const DWORD error = answer ? answer->error : whenBroken;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    return true;
}

}  // namespace

// The handler and the reply function hold weak pointers, so neither keeps the connection or the
// delivery alive; SimDesktop is the owner of both once the attach succeeds. `route` can be a raw
// pointer because the handler belongs to the connection it points to.
std::shared_ptr<SimDesktop> SimDesktop::Attach(std::shared_ptr<Connection> connection,
                                               std::string* why) {
    // Deliveries may follow the attach at once, so the handler is there before it.
    auto delivery = std::make_shared<DesktopDelivery>(
        [weak = std::weak_ptr<Connection>(connection)](std::uint32_t call, DWORD error,
                                                       std::uint64_t result) {
            if (std::shared_ptr<Connection> live = weak.lock()) {
                live->Tell(SendReply{call, error, result});
            }
        });
    connection->SetEventHandler([weak = std::weak_ptr<DesktopDelivery>(delivery),
                                 route = connection.get()](const Message& message) {
        if (RouteAutomationEvent(route, message)) {
            return;
        }
        // A nonzero wParam means the session really is ending; zero means that the end was called
        // off. It is noted here, before the message is queued, so the note is in place by the time
        // a window procedure sees the message. The message still goes on to its window.
        if (const auto* sent = std::get_if<DeliverSent>(&message);
            sent != nullptr && sent->message == WM_ENDSESSION && sent->wParam != 0) {
            NoteSessionEnding();
        }
        if (std::shared_ptr<DesktopDelivery> live = weak.lock()) {
            live->OnEvent(message);
        }
    });
    std::optional<DesktopAnswer> answer = connection->Ask(DesktopAttach{});
    if (!answer || answer->error != ERROR_SUCCESS) {
        // The handler goes before `delivery` does: returning drops the last lasting reference to
        // it, which joins its threads.
        connection->SetEventHandler(nullptr);
        if (why != nullptr) {
            *why = answer ? "simhost's desktop refused this process (error " +
                                std::to_string(answer->error) + ")"
                          : "the connection to simhost broke";
        }
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. The value of a successful attach
    // answer is this process's tag.
    std::shared_ptr<SimDesktop> desktop(
        new SimDesktop(std::move(connection), static_cast<std::uint32_t>(answer->value)));
    desktop->delivery = std::move(delivery);
    return desktop;
}

SimDesktop::SimDesktop(std::shared_ptr<Connection> connection, std::uint32_t tag)
    : connection(std::move(connection)), tag(tag) {}

SimDesktop::~SimDesktop() {
    // Runs before the members are destroyed, so no new event is routed to this desktop's delivery.
    // `delivery` is declared after `connection` and so goes first, which lets sends that are still
    // finishing reply over a live connection.
    connection->SetEventHandler(nullptr);
}

// Only a handle with no tag is given ours; one already in the desktop's form passes unchanged, so
// converting twice does no harm. With tag 3, own handle 0x10010 becomes 0x300010010.
std::uint64_t SimDesktop::DesktopHandle(HWND window) const {
    const std::uint64_t value = Value(window);
    return desktopwire::TagOf(value) == 0
               ? desktopwire::GlobalWindow(tag, desktopwire::OwnOf(value))
               : value;
}

// Only our own tag is taken off. With tag 3, 0x300010010 becomes 0x10010, while 0x500010010
// belongs to another process and stays whole.
HWND SimDesktop::LocalHandle(std::uint64_t window) const {
    return FromValue(desktopwire::TagOf(window) == tag ? desktopwire::OwnOf(window) : window);
}

// Zero is the failure value, whether simhost refused the name or the link broke.
UINT SimDesktop::RegisterMessageName(std::string_view name) {
    std::optional<DesktopAnswer> answer = connection->Ask(RegisterMessage{std::string(name)});
    return answer && answer->error == ERROR_SUCCESS ? static_cast<UINT>(answer->value) : 0;
}

void SimDesktop::AddTopLevel(const win32::DesktopWindow& window) {
    // Only the own half of the handle is sent here, as in SetTitle and RemoveTopLevel. Ask comes
    // back with the answer, so simhost has dealt with the request before the caller goes on; the
    // answer itself is not looked at.
    connection->Ask(AddWindow{desktopwire::OwnOf(Value(window.window)), window.threadId,
                              window.className, window.title});
}

void SimDesktop::SetTitle(HWND window, std::string_view title) {
    connection->Ask(SetWindowTitle{desktopwire::OwnOf(Value(window)), std::string(title)});
}

void SimDesktop::RemoveTopLevel(HWND window) {
    connection->Ask(RemoveWindow{desktopwire::OwnOf(Value(window))});
}

HWND SimDesktop::FindTopLevel(const std::optional<std::string>& className,
                              const std::optional<std::string>& title) {
    // The two flags tell "any" from "empty": without them an absent class name or title would look
    // the same as an empty string.
    std::optional<DesktopAnswer> answer = connection->Ask(FindWindow{
        className.has_value(), className.value_or(""), title.has_value(), title.value_or("")});
    return answer && answer->error == ERROR_SUCCESS ? LocalHandle(answer->value) : nullptr;
}

std::vector<win32::DesktopWindow> SimDesktop::TopLevelWindows() {
    std::vector<win32::DesktopWindow> windows;
    // A broken link gives an empty list, not an error.
    for (const desktopwire::WindowEntry& entry :
         ListDesktopWindows(*connection).value_or(std::vector<desktopwire::WindowEntry>{})) {
        const bool ours = desktopwire::TagOf(entry.window) == tag;
        // Our own windows carry this process's id, whatever simhost calls us, so the window
        // code can tell them from other processes' (in tests, several "processes" share one).
        windows.push_back(
            win32::DesktopWindow{LocalHandle(entry.window), entry.title, entry.className,
                                 ours ? GetCurrentProcessId() : entry.pid, entry.thread});
    }
    return windows;
}

bool SimDesktop::SetForeground(HWND window) {
    return Succeeded(connection->Ask(transport::SetForeground{DesktopHandle(window)}),
                     ERROR_INVALID_WINDOW_HANDLE);
}

HWND SimDesktop::Foreground() {
    std::optional<DesktopAnswer> answer = connection->Ask(GetForeground{});
    // Zero means no foreground window, and the caller gets null for that just as for a broken
    // link.
    return answer && answer->value != 0 ? LocalHandle(answer->value) : nullptr;
}

BOOL SimDesktop::PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::uint64_t value = Value(window);
    if (desktopwire::TagOf(value) == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a handle of ours that is not (or no more)
        return FALSE;
    }
    // One of our windows in the desktop's form needs no trip through simhost. The tag is taken off
    // before posting, so PostMessageA gets the handle the window was made with.
    if (desktopwire::TagOf(value) == tag) {
        return PostMessageA(LocalHandle(value), message, wParam, lParam);
    }
    return Succeeded(
               connection->Ask(PostWindowMessage{value, message, static_cast<std::uint64_t>(wParam),
                                                 static_cast<std::uint64_t>(lParam)}),
               ERROR_INVALID_WINDOW_HANDLE)
               ? TRUE
               : FALSE;
}

bool SimDesktop::SendToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    std::chrono::nanoseconds timeout, LRESULT& result) {
    // Set before the first check, so every failing path leaves a defined result.
    result = 0;
    const std::uint64_t value = Value(window);
    if (desktopwire::TagOf(value) == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (desktopwire::TagOf(value) == tag) {
        DWORD_PTR answer = 0;
        // The nanoseconds are cut down to whole milliseconds: 2,500,000 ns becomes 2. The
        // no-timeout value has to be caught first, as it stands for INFINITE and not for a length
        // of time.
        const DWORD milliseconds =
            timeout == win32::kNoTimeout
                ? INFINITE
                : static_cast<DWORD>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
        const bool ran = SendMessageTimeoutA(LocalHandle(value), message, wParam, lParam,
                                             SMTO_NORMAL, milliseconds, &answer) != FALSE;
        result = static_cast<LRESULT>(answer);
        return ran;
    }
    // Begin only starts the call, unlike Ask, which returns with the answer. This leaves the
    // thread free to serve incoming sends during the wait; if two processes sent to each other and
    // both just blocked, neither would finish.
    std::shared_ptr<Connection::Call> call = connection->Begin(SendWindowMessage{
        value, message, static_cast<std::uint64_t>(wParam), static_cast<std::uint64_t>(lParam)});
    if (!call) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Whatever is sent to this thread meanwhile runs: the other side may be sending to us
    // while it handles our message.
    if (!win32::WaitAnsweringSends(call->answered, timeout)) {
        return false;  // ERROR_TIMEOUT; a late answer is dropped
    }
    std::optional<DesktopAnswer> answer = connection->AnswerOf<DesktopAnswer>(*call);
    if (!Succeeded(answer, ERROR_INVALID_WINDOW_HANDLE)) {
        return false;
    }
    // The procedure's result may itself be 0, so callers must go by the return value to learn
    // whether the message ran.
    result = static_cast<LRESULT>(answer->value);
    return true;
}

BOOL SimDesktop::NotifyIcon(DWORD operation, const win32::NotifyIconEntry& icon) {
    // The owner goes out in the desktop's form, so that other processes reading the list can name
    // the window. The icon handle travels as a plain number and NotifyIcons casts it back.
    return Succeeded(
               connection->Ask(transport::NotifyIcon{
                   operation, DesktopHandle(icon.owner), icon.id, icon.flags, icon.callbackMessage,
                   static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(icon.icon)),
                   icon.tip, icon.picture}),
               ERROR_INVALID_PARAMETER)
               ? TRUE
               : FALSE;
}

std::vector<win32::NotifyIconEntry> SimDesktop::NotifyIcons() {
    std::vector<win32::NotifyIconEntry> icons;
    for (const desktopwire::IconEntry& entry :
         ListNotificationIcons(*connection).value_or(std::vector<desktopwire::IconEntry>{})) {
        // As in TopLevelWindows, entries with our tag get this process's id in place of the one
        // simhost reports.
        icons.push_back(win32::NotifyIconEntry{
            LocalHandle(entry.owner), entry.id, entry.flags, entry.callbackMessage,
            reinterpret_cast<HICON>(static_cast<std::uintptr_t>(entry.icon)), entry.tip,
            desktopwire::TagOf(entry.owner) == tag ? GetCurrentProcessId() : entry.pid,
            entry.picture});
    }
    return icons;
}

BOOL SimDesktop::ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage) {
    const DWORD error = ClickNotificationIcon(*connection, DesktopHandle(owner), id, mouseMessage);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

bool InstallProcessDesktop(std::string* why) {
    static std::mutex mutex;
    // Never removed: the process's windows live on it until the process ends.
    static win32::DesktopScope* installed = nullptr;
    // Held through the whole join, so a second thread calling meanwhile waits and then finds the
    // desktop installed. A failed attempt leaves `installed` null, and a later call tries again.
    std::lock_guard lock(mutex);
    if (installed != nullptr) {
        return true;
    }
    std::shared_ptr<Connection> connection = ProcessConnection(why);
    if (!connection) {
        return false;
    }
    // The process's windows live on this computer's desktop: without it the program is
    // nobody's to see or reach, so it ends with the computer.
    EndProcessWithConnection(*connection, StateDirectory());
    std::shared_ptr<SimDesktop> desktop = SimDesktop::Attach(std::move(connection), why);
    if (!desktop) {
        return false;
    }
    // Kept through a plain pointer on purpose: a static object would be destroyed at exit, taking
    // the desktop away from windows and threads still using it.
    installed = new win32::DesktopScope(std::move(desktop));
    return true;
}

}  // namespace simclient

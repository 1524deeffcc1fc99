#include "simclient/desktop_control.h"

#include "win32/errors.h"
#include "win32/file_status.h"
#include "win32/window_desktop.h"

namespace simclient {

namespace {

// Pages until `next` reaches the total; a list that shrinks meanwhile ends early, one that
// grows is read up to the total of the last page.
template <class Entry, class Request>
std::optional<std::vector<Entry>> ReadList(Connection& connection) {
    std::vector<Entry> entries;
    std::uint32_t first = 0;
    for (;;) {
        std::optional<transport::ListAnswer> page = connection.Ask(Request{first});
        if (!page || !desktopwire::Parse(page->entries, entries)) {
            return std::nullopt;
        }
        if (page->next <= first || page->next >= page->total) {
            return entries;
        }
        first = page->next;
    }
}

}  // namespace

std::optional<std::vector<desktopwire::WindowEntry>> ListDesktopWindows(Connection& connection) {
    return ReadList<desktopwire::WindowEntry, transport::ListWindows>(connection);
}

std::optional<std::vector<desktopwire::IconEntry>> ListNotificationIcons(Connection& connection) {
    return ReadList<desktopwire::IconEntry, transport::ListNotificationIcons>(connection);
}

DWORD ClickNotificationIcon(Connection& connection, std::uint64_t owner, std::uint32_t id,
                            UINT mouseMessage) {
    std::optional<transport::DesktopAnswer> answer =
        connection.Ask(transport::ClickNotificationIcon{owner, id, mouseMessage});
    return answer ? answer->error : ERROR_BROKEN_PIPE;
}

std::optional<std::uint32_t> PowerResume(Connection& connection) {
    std::shared_ptr<Connection::Call> call = connection.Begin(transport::PowerResume{});
    if (!call) {
        return std::nullopt;
    }
    // The caller's own windows are among those the broadcast waits for.
    win32::WaitAnsweringSends(call->answered, win32::kNoTimeout);
    std::optional<transport::DesktopAnswer> answer =
        connection.AnswerOf<transport::DesktopAnswer>(*call);
    if (!answer) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(answer->value);
}

}  // namespace simclient

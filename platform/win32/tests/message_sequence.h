// Message-sequence tests: a recorder of what windows receive, and expected tables in the form
// user32's own tests write them (message, flags, wParam, lParam, notification code). Shared by the
// window tests and the controls' tests, which observe only messages, never a control's state.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win32/message_ids.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace win32::testing {

// How an entry matches. Sent or Posted: how the message came (checked when given). Parent: the
// parent window received it (a notification). WParam, LParam, Code: those values must match (Code
// is the notification: NMHDR::code of WM_NOTIFY, the high word of WM_COMMAND's wParam). Optional:
// the entry may be missing, as when Windows sends it only in some versions.
enum SequenceFlag : unsigned {
    Sent = 0x1,
    Posted = 0x2,
    Parent = 0x4,
    WParam = 0x8,
    LParam = 0x10,
    Optional = 0x80,
    Code = 0x400,
};

struct ExpectedMessage {
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT code = 0;
};

struct SeenMessage {
    HWND window;
    UINT message;
    unsigned flags;  // Sent or Posted, and Parent
    WPARAM wParam;
    LPARAM lParam;
    UINT code;
};

// Names for the failure text; a test adds the names of the messages of its own controls.
inline std::map<UINT, std::string>& MessageNames() {
    static std::map<UINT, std::string> names = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SETTEXT, "WM_SETTEXT"},
        {WM_GETTEXT, "WM_GETTEXT"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
        {WM_NOTIFY, "WM_NOTIFY"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"},
    };
    return names;
}

inline std::string MessageName(UINT message) {
    const auto found = MessageNames().find(message);
    if (found != MessageNames().end()) {
        return found->second;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x", message);
    return hex;
}

namespace detail {

// The posted message DispatchPosted is handing to a procedure on this thread, if any.
inline thread_local const MSG* dispatchingPosted = nullptr;

inline std::string Describe(UINT message, unsigned flags, WPARAM wParam, LPARAM lParam, UINT code) {
    std::string text = MessageName(message);
    text += (flags & Posted) != 0 ? " posted" : ((flags & Sent) != 0 ? " sent" : "");
    text += (flags & Parent) != 0 ? " to the parent" : "";
    char values[96];
    std::snprintf(values, sizeof values, " (wParam 0x%llx, lParam 0x%llx, code 0x%x)",
                  static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam),
                  code);
    return text + values;
}

inline bool Matches(const ExpectedMessage& expected, const SeenMessage& seen) {
    const unsigned how = expected.flags & (Sent | Posted);
    return expected.message == seen.message &&
           (how == 0 || how == (seen.flags & (Sent | Posted))) &&
           (expected.flags & Parent) == (seen.flags & Parent) &&
           ((expected.flags & WParam) == 0 || expected.wParam == seen.wParam) &&
           ((expected.flags & LParam) == 0 || expected.lParam == seen.lParam) &&
           ((expected.flags & Code) == 0 || expected.code == seen.code);
}

}  // namespace detail

// Compares what was seen with a table: optional entries that do not match are skipped, and the
// first difference is named with its place in both lists.
inline ::testing::AssertionResult SequenceIs(const std::vector<SeenMessage>& seen,
                                             const std::vector<ExpectedMessage>& expected) {
    std::size_t at = 0;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        const ExpectedMessage& want = expected[e];
        if (at < seen.size() && detail::Matches(want, seen[at])) {
            ++at;
            continue;
        }
        if ((want.flags & Optional) != 0) {
            continue;
        }
        const std::string wanted =
            detail::Describe(want.message, want.flags, want.wParam, want.lParam, want.code);
        if (at == seen.size()) {
            return ::testing::AssertionFailure()
                   << "entry " << e << ": expected " << wanted << ", but the sequence ended";
        }
        const SeenMessage& got = seen[at];
        return ::testing::AssertionFailure()
               << "entry " << e << ": expected " << wanted << ", seen (" << at << ") "
               << detail::Describe(got.message, got.flags, got.wParam, got.lParam, got.code);
    }
    if (at < seen.size()) {
        const SeenMessage& got = seen[at];
        return ::testing::AssertionFailure()
               << "after the last entry, seen (" << at << ") "
               << detail::Describe(got.message, got.flags, got.wParam, got.lParam, got.code);
    }
    return ::testing::AssertionSuccess();
}

// Records what watched windows receive, in order, from any thread. A window is watched by
// subclassing it, so its own procedure still answers. Messages that only repaint or read the
// title are left out unless asked for, as they depend on when a loop looks at its queue.
class MessageSequence {
  public:
    MessageSequence() = default;
    MessageSequence(const MessageSequence&) = delete;
    MessageSequence& operator=(const MessageSequence&) = delete;
    ~MessageSequence() {
        std::vector<std::pair<HWND, WNDPROC>> restore;
        {
            std::lock_guard lock(Watched().mutex);
            for (auto it = Watched().windows.begin(); it != Watched().windows.end();) {
                if (it->second.sequence == this) {
                    restore.emplace_back(it->first, it->second.original);
                    it = Watched().windows.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& [window, original] : restore) {
            if (IsWindow(window)) {
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            }
        }
    }

    // Every message `window` receives from now on is recorded; role Parent marks notifications.
    void Watch(HWND window, unsigned role = 0) {
        std::lock_guard lock(Watched().mutex);
        Watched().windows[window] = WatchedWindow{this, nullptr, role};
        auto& entry = Watched().windows[window];
        entry.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }

    void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned role) {
        if (IsIgnored(message)) {
            return;
        }
        unsigned flags = role & Parent;
        const MSG* posted = detail::dispatchingPosted;
        if (posted != nullptr && posted->hwnd == window && posted->message == message &&
            posted->wParam == wParam && posted->lParam == lParam) {
            flags |= Posted;
            detail::dispatchingPosted = nullptr;  // what it runs from here on was sent
        } else {
            flags |= Sent;
        }
        UINT code = 0;
        if (message == WM_NOTIFY && lParam != 0) {
            code = reinterpret_cast<const NMHDR*>(lParam)->code;
        } else if (message == WM_COMMAND) {
            code = HIWORD(wParam);
        }
        std::lock_guard lock(mutex);
        seen.push_back(SeenMessage{window, message, flags, wParam, lParam, code});
    }

    // What was recorded since the last call.
    std::vector<SeenMessage> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(seen, {});
    }

    // Those of one window only (the rest is dropped with them).
    std::vector<SeenMessage> TakeOf(HWND window) {
        std::vector<SeenMessage> all = Take();
        std::erase_if(all, [window](const SeenMessage& each) { return each.window != window; });
        return all;
    }

    // A message the recorder leaves out; by default repaints and title reads.
    void Ignore(UINT message) { ignoredMessages.push_back(message); }

  private:
    struct WatchedWindow {
        MessageSequence* sequence;
        WNDPROC original;
        unsigned role;
    };
    struct WatchTable {
        std::mutex mutex;
        std::map<HWND, WatchedWindow> windows;
    };
    static WatchTable& Watched() {
        static WatchTable table;
        return table;
    }

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        WatchedWindow entry{};
        {
            std::lock_guard lock(Watched().mutex);
            const auto found = Watched().windows.find(window);
            if (found == Watched().windows.end()) {
                return DefWindowProcA(window, message, wParam, lParam);
            }
            entry = found->second;
            if (message == WM_NCDESTROY) {
                Watched().windows.erase(found);
            }
        }
        entry.sequence->Record(window, message, wParam, lParam, entry.role);
        return CallWindowProcA(entry.original, window, message, wParam, lParam);
    }

    bool IsIgnored(UINT message) const {
        if (message == WM_PAINT || message == WM_ERASEBKGND || message == WM_GETTEXT ||
            message == WM_GETTEXTLENGTH) {
            return true;
        }
        for (UINT each : ignoredMessages) {
            if (each == message) {
                return true;
            }
        }
        return false;
    }

    std::mutex mutex;
    std::vector<SeenMessage> seen;
    std::vector<UINT> ignoredMessages;
};

// Dispatches what is in this thread's queue, so the recorder marks those messages as posted.
inline void DispatchPosted() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        detail::dispatchingPosted = &message;
        DispatchMessageA(&message);
        detail::dispatchingPosted = nullptr;
    }
}

}  // namespace win32::testing

// What both ends of the desktop's messages agree on beyond the message table: how a window
// handle names its process, and how a page of a list travels in a ListAnswer's `entries`.
// Header-only, so the client side (platform/simclient) needs nothing of simhost to link.
//
// A window handle that crosses processes is the owning process's desktop tag in the high 32
// bits and the window's own handle in that process in the low 32 bits. A process's own handles
// are below 2^31, so a handle with a tag is never one of any process's own; tags are never
// reused, so a handle of a process that has gone names nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace desktopwire {

inline std::uint64_t GlobalWindow(std::uint32_t tag, std::uint32_t own) {
    return (std::uint64_t{tag} << 32) | own;
}
inline std::uint32_t TagOf(std::uint64_t window) {
    return static_cast<std::uint32_t>(window >> 32);
}
inline std::uint32_t OwnOf(std::uint64_t window) {
    return static_cast<std::uint32_t>(window);
}

// Whether a message may go to another process's window. Only values cross, never memory, so
// a system message whose parameters point at the sender's memory (WM_SETTEXT, WM_GETTEXT,
// WM_CREATE, WM_NOTIFY, WM_COPYDATA, ...) would make the receiver read or write through an
// address of another process: those are refused. Plain system messages pass, and so does
// everything from WM_USER on (class-private, application and registered messages), which the
// programs use with plain values.
inline bool CrossesProcesses(std::uint32_t message) {
    if (message >= 0x0400) {  // WM_USER
        return message <= 0xFFFF;
    }
    switch (message) {
        case 0x0000:  // WM_NULL
        case 0x000A:  // WM_ENABLE
        case 0x0010:  // WM_CLOSE
        case 0x0011:  // WM_QUERYENDSESSION (lParam: flags)
        case 0x0012:  // WM_QUIT
        case 0x0016:  // WM_ENDSESSION
        case 0x0018:  // WM_SHOWWINDOW
        case 0x001C:  // WM_ACTIVATEAPP
        case 0x0111:  // WM_COMMAND (lParam is a window handle, a value)
        case 0x0112:  // WM_SYSCOMMAND
        case 0x0218:  // WM_POWERBROADCAST
            return true;
        default:
            // Keys and mouse buttons carry codes and positions.
            return (message >= 0x0100 && message <= 0x0109) ||
                   (message >= 0x0200 && message <= 0x020D);
    }
}

// A page's entries stay below this, so a ListAnswer always fits a frame (16 KiB).
inline constexpr std::size_t kPageBytes = 12 * 1024;
// Longer titles, class names and tips are cut (at a character boundary), so one entry always
// fits a page.
inline constexpr std::size_t kMaxTextBytes = 2048;

struct WindowEntry {
    std::uint64_t window = 0;
    std::uint32_t pid = 0;
    std::uint32_t thread = 0;
    std::string className;
    std::string title;
    bool operator==(const WindowEntry&) const = default;
};

struct IconEntry {
    std::uint64_t owner = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    std::uint64_t icon = 0;
    std::uint32_t pid = 0;
    std::string tip;
    std::uint32_t picture = 0;  // the icon's resource number in its program
    bool operator==(const IconEntry&) const = default;
};

// UTF-8 text cut to at most `limit` bytes without splitting a character.
inline std::string CutText(std::string_view text, std::size_t limit = kMaxTextBytes) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

namespace detail {

inline void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}
inline void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}
inline void PutText(std::string& out, std::string_view text) {
    Put32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : rest(bytes) {}
    bool Get32(std::uint32_t& value) {
        if (rest.size() < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= std::uint32_t{static_cast<unsigned char>(rest[i])} << (8 * i);
        }
        rest.remove_prefix(4);
        return true;
    }
    bool Get64(std::uint64_t& value) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!Get32(low) || !Get32(high)) {
            return false;
        }
        value = (std::uint64_t{high} << 32) | low;
        return true;
    }
    bool GetText(std::string& text) {
        std::uint32_t size = 0;
        if (!Get32(size) || size > rest.size()) {
            return false;
        }
        text.assign(rest.substr(0, size));
        rest.remove_prefix(size);
        return true;
    }
    bool Empty() const { return rest.empty(); }

  private:
    std::string_view rest;
};

}  // namespace detail

inline void Append(std::string& out, const WindowEntry& entry) {
    detail::Put64(out, entry.window);
    detail::Put32(out, entry.pid);
    detail::Put32(out, entry.thread);
    detail::PutText(out, entry.className);
    detail::PutText(out, entry.title);
}

inline void Append(std::string& out, const IconEntry& entry) {
    detail::Put64(out, entry.owner);
    detail::Put32(out, entry.id);
    detail::Put32(out, entry.flags);
    detail::Put32(out, entry.callbackMessage);
    detail::Put64(out, entry.icon);
    detail::Put32(out, entry.pid);
    detail::PutText(out, entry.tip);
    detail::Put32(out, entry.picture);
}

// False for bytes that are not whole entries; what came before stays in `out`.
inline bool Parse(std::string_view bytes, std::vector<WindowEntry>& out) {
    detail::Cursor cursor(bytes);
    while (!cursor.Empty()) {
        WindowEntry entry;
        if (!cursor.Get64(entry.window) || !cursor.Get32(entry.pid) ||
            !cursor.Get32(entry.thread) || !cursor.GetText(entry.className) ||
            !cursor.GetText(entry.title)) {
            return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

inline bool Parse(std::string_view bytes, std::vector<IconEntry>& out) {
    detail::Cursor cursor(bytes);
    while (!cursor.Empty()) {
        IconEntry entry;
        if (!cursor.Get64(entry.owner) || !cursor.Get32(entry.id) || !cursor.Get32(entry.flags) ||
            !cursor.Get32(entry.callbackMessage) || !cursor.Get64(entry.icon) ||
            !cursor.Get32(entry.pid) || !cursor.GetText(entry.tip) ||
            !cursor.Get32(entry.picture)) {
            return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

// One page of `entries` from `first` on: as many whole entries as fit kPageBytes (at least
// one). Returns the index after the last one taken.
template <class Entry>
std::uint32_t Page(const std::vector<Entry>& entries, std::uint32_t first, std::string& out) {
    std::uint32_t next = first;
    while (next < entries.size()) {
        std::string one;
        Append(one, entries[next]);
        if (!out.empty() && out.size() + one.size() > kPageBytes) {
            break;
        }
        out += one;
        ++next;
    }
    return next;
}

}  // namespace desktopwire

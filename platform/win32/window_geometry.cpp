// Positions and sizes, the frame around the client area, and invalidation.
#include <algorithm>
#include <optional>

#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/window_table.h"

using win32::Window;
using win32::WindowLock;

namespace {

// MeasureWindow and GetSystemMetrics both take the screen size from these two constants, so the
// desktop's rectangle and the metrics agree.
constexpr LONG kScreenWidth = 1024;
constexpr LONG kScreenHeight = 768;

bool IsDesktop(HWND window) {
    return window == GetDesktopWindow();
}

// Callers in this file release the window lock first, because the handler may call any window
// function.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}

// The thickness of the frame on each side. Only the presence of a menu counts, not which menu it
// is.
RECT InsetsOf(const Window& window) {
    return win32::NonClientInsets(window.style, window.exStyle, window.menu != nullptr);
}

// Clamped at 0, so a window smaller than its frame has an empty client area: a width of 5 with
// insets of 4 and 4 gives 0, not -3.
SIZE ClientSizeOf(const Window& window) {
    const RECT insets = InsetsOf(window);
    return SIZE{
        std::max<LONG>(window.rect.right - window.rect.left - insets.left - insets.right, 0),
        std::max<LONG>(window.rect.bottom - window.rect.top - insets.top - insets.bottom, 0)};
}

// The screen position of the window's client area's top-left corner. Mutex held.
POINT ClientOrigin(const Window& window) {
    // A child's rect is relative to its parent's client area, a top-level window's to the screen,
    // so the recursion adds up the origins to the top. With a parent at (100, 100) and insets of 4
    // left and 23 top, its client origin is (104, 123); a frameless child at (10, 10) then starts
    // at (114, 133).
    POINT origin{window.rect.left, window.rect.top};
    if (window.IsChildStyle()) {
        if (const Window* parent = win32::FindWindowRecord(window.parent)) {
            const POINT parentOrigin = ClientOrigin(*parent);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    const RECT insets = InsetsOf(window);
    return POINT{origin.x + insets.left, origin.y + insets.top};
}

// The screen offset of a window's client coordinates (0 for the desktop); false if none.
bool OffsetOf(HWND window, POINT& offset) {
    // A null window stands for the screen, which is what lets MapWindowPoints convert to and from
    // screen coordinates.
    if (window == nullptr || IsDesktop(window)) {
        offset = POINT{0, 0};
        return true;
    }
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return false;
    }
    offset = ClientOrigin(*record);
    return true;
}

// Keeps the record's flag and the queue's list of invalid windows in step. The early return on an
// unchanged flag ensures that a window is listed at most once, however often it is invalidated.
void SetInvalid(HWND window, bool invalid) {
    WindowLock lock = win32::LockWindows();
    Window* record = win32::FindWindowRecord(window);
    if (record == nullptr || record->invalid == invalid) {
        return;
    }
    record->invalid = invalid;
    // Taken while the window lock is held. Code that needs both locks must keep this order, or two
    // threads could deadlock.
    win32::DispatcherLock dispatcher = win32::LockDispatcher();
    if (invalid) {
        record->queue->invalid.push_back(window);
        record->queue->Signal();
    } else {
        std::erase(record->queue->invalid, window);
    }
}

// Marks the window as waiting for WM_PAINT or not; a null window is the whole screen, where
// nothing of ours needs repainting.
BOOL MarkWindow(HWND window, bool invalid) {
    if (window == nullptr) {
        return TRUE;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SetInvalid(window, invalid);
    if (invalid) {
        win32::BumpWindowModelVersion();
    }
    return TRUE;
}

// Whether the window waits for WM_PAINT; nothing (ERROR_INVALID_WINDOW_HANDLE) without a window.
std::optional<bool> IsInvalid(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return std::nullopt;
    }
    return record->invalid;
}

// The rectangle `measure` gives for the window's record (window mutex held), or the whole screen
// for the desktop.
template <class Measure>
BOOL MeasureWindow(HWND window, LPRECT rect, Measure measure) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsDesktop(window)) {
        *rect = RECT{0, 0, kScreenWidth, kScreenHeight};
        return TRUE;
    }
    // Held while measure runs, so a measure must only read records and never send messages.
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecordOrFail(window);
    if (record == nullptr) {
        return FALSE;
    }
    *rect = measure(*record);
    return TRUE;
}

}  // namespace

// Everything is worked out and stored under the lock, then the messages are sent from the copies
// in origin and client, since a handler may move or destroy the window.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    bool moved = false;
    bool sized = false;
    SIZE client{};
    POINT origin{};
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return FALSE;
        }
        RECT rect = record->rect;
        // A move keeps the size: (10, 10, 110, 60) moved to x = 20, y = 30 becomes (20, 30, 120,
        // 80).
        if ((flags & SWP_NOMOVE) == 0) {
            moved = rect.left != x || rect.top != y;
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if ((flags & SWP_NOSIZE) == 0) {
            // Clamped before the comparison, so a width of -5 for a window already 0 wide is not a
            // change and sends no WM_SIZE.
            width = std::max(width, 0);
            height = std::max(height, 0);
            sized = rect.right - rect.left != width || rect.bottom - rect.top != height;
            rect.right = rect.left + width;
            rect.bottom = rect.top + height;
        }
        record->rect = rect;
        // Only the style bit changes here, without the WM_SHOWWINDOW that ShowWindow sends. If
        // both flags are given, showing wins.
        if ((flags & SWP_SHOWWINDOW) != 0) {
            record->style |= WS_VISIBLE;
        } else if ((flags & SWP_HIDEWINDOW) != 0) {
            record->style &= ~WS_VISIBLE;
        }
        // Only the order among siblings is kept here, first is topmost. The order of top-level
        // windows belongs to the desktop and is left alone.
        if ((flags & SWP_NOZORDER) == 0 && record->IsChildStyle()) {
            if (Window* parent = win32::FindWindowRecord(record->parent)) {
                auto& siblings = parent->children;
                // Removed first so that the window is never listed twice. With A, B, C and C
                // placed after A, the list goes from A, B to A, C, B.
                std::erase(siblings, window);
                if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
                    siblings.insert(siblings.begin(), window);
                } else if (const auto after =
                               std::find(siblings.begin(), siblings.end(), insertAfter);
                           insertAfter != HWND_BOTTOM && after != siblings.end()) {
                    siblings.insert(after + 1, window);
                } else {
                    // Reached for HWND_BOTTOM, for a handle that is not a sibling, and for the
                    // window itself, which has just been taken out of the list.
                    siblings.push_back(window);
                }
            }
        }
        // Must follow the assignment to record->rect, which ClientSizeOf reads.
        client = ClientSizeOf(*record);
        const RECT insets = InsetsOf(*record);
        // For a child this stays relative to the parent's client area, as WM_MOVE reports it, and
        // is not a screen position.
        origin = POINT{rect.left + insets.left, rect.top + insets.top};
        win32::BumpWindowModelVersion();
    }
    // Each coordinate travels as 16 bits: -5 is sent as 0xFFFB, so a handler must read the words
    // as signed.
    if (moved) {
        Send(window, WM_MOVE, 0,
             MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
    if (sized) {
        Send(window, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(client.cx), static_cast<WORD>(client.cy)));
        // Only a change of size invalidates the window; a move alone does not.
        if ((flags & SWP_NOREDRAW) == 0) {
            InvalidateRect(window, nullptr, TRUE);
        }
    }
    return TRUE;
}

// SWP_NOZORDER matters because the null insertAfter equals HWND_TOP and would otherwise raise a
// child above its siblings. Without repaint, WM_SIZE is still sent but nothing is invalidated.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    return MeasureWindow(window, rect, [](const Window& record) {
        // Adds the parent's client origin, not the window's own, which would already include the
        // window's frame.
        POINT offset{0, 0};
        if (record.IsChildStyle()) {
            if (const Window* parent = win32::FindWindowRecord(record.parent)) {
                offset = ClientOrigin(*parent);
            }
        }
        return RECT{record.rect.left + offset.x, record.rect.top + offset.y,
                    record.rect.right + offset.x, record.rect.bottom + offset.y};
    });
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    // Client coordinates start at (0, 0), so right and bottom are the width and height.
    return MeasureWindow(window, rect, [](const Window& record) {
        const SIZE size = ClientSizeOf(record);
        return RECT{0, 0, size.cx, size.cy};
    });
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    POINT offset;
    if (point == nullptr || !OffsetOf(window, offset)) {
        return FALSE;
    }
    point->x += offset.x;
    point->y += offset.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    POINT offset;
    if (point == nullptr || !OffsetOf(window, offset)) {
        return FALSE;
    }
    point->x -= offset.x;
    point->y -= offset.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT fromOffset;
    POINT toOffset;
    if (!OffsetOf(from, fromOffset) || !OffsetOf(to, toOffset)) {
        return 0;
    }
    // Points go to the screen and back in one shift. From a client origin of (104, 123) to the
    // screen, dx is 104 and dy 123, so (10, 10) becomes (114, 133).
    const LONG dx = fromOffset.x - toOffset.x;
    const LONG dy = fromOffset.y - toOffset.y;
    // With null points nothing is converted, but the shift is still returned.
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(ERROR_SUCCESS);  // a result of 0 may be a shift of 0
    // The shift is packed as dx in the low word and dy in the high word, each cut to 16 bits and
    // to be read as signed.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Uses the same insets as ClientSizeOf, so the result is the window size that yields the
    // wanted client area. With insets of 3, 22, 3 and 3, (0, 0, 200, 100) becomes (-3, -22, 203,
    // 103): 206 wide and 125 high.
    const RECT insets = win32::NonClientInsets(style, exStyle, menu != FALSE);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return kScreenWidth;
        case SM_CYSCREEN:
            return kScreenHeight;
        case SM_CYCAPTION:
        case SM_CYMENU:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        default:
            // An index not listed gives 0 without setting an error, so a caller cannot tell it
            // from a true zero.
            return 0;
    }
}

HMENU GetMenu(HWND window) {
    WindowLock lock = win32::LockWindows();
    const Window* record = win32::FindWindowRecord(window);
    // Child windows have no menu bar, so they get nullptr just like an unknown window.
    return record != nullptr && !record->IsChildStyle() ? record->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    SIZE before;
    SIZE after;
    {
        WindowLock lock = win32::LockWindows();
        Window* record = win32::FindWindowRecordOrFail(window);
        if (record == nullptr) {
            return FALSE;
        }
        if (record->IsChildStyle()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        before = ClientSizeOf(*record);
        // Only stores the new handle; the old menu is not destroyed. Replacing one menu with
        // another leaves the insets as they are, so WM_SIZE follows only when a menu appears or
        // disappears.
        record->menu = menu;
        after = ClientSizeOf(*record);
        win32::BumpWindowModelVersion();
    }
    // The menu bar takes its height from the client area.
    if (before.cx != after.cx || before.cy != after.cy) {
        Send(window, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(after.cx), static_cast<WORD>(after.cy)));
    }
    return TRUE;
}

// The rectangle and the erase flag are ignored: a window is either wholly invalid or not at all.
BOOL InvalidateRect(HWND window, LPCRECT, BOOL) {
    return MarkWindow(window, true);
}

// Validates the whole window, whatever rectangle is passed.
BOOL ValidateRect(HWND window, LPCRECT) {
    return MarkWindow(window, false);
}

BOOL UpdateWindow(HWND window) {
    const std::optional<bool> invalid = IsInvalid(window);
    // No value means no such window and fails; a window with nothing to paint succeeds without a
    // message.
    if (!invalid) {
        return FALSE;
    }
    if (*invalid) {
        Send(window, WM_PAINT, 0, 0);
        // Done here as well, so that a handler which does not validate the window is not sent
        // WM_PAINT again for the same request.
        SetInvalid(window, false);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    const std::optional<bool> read = IsInvalid(window);
    if (!read) {
        return FALSE;
    }
    const bool invalid = *read;
    // Without partial update regions, the answer is the full client area or an empty rectangle. A
    // null rect just asks whether painting is due.
    if (rect != nullptr) {
        if (invalid) {
            GetClientRect(window, rect);
        } else {
            *rect = RECT{0, 0, 0, 0};
        }
    }
    return invalid ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND window, LPCRECT rect, void*, UINT flags) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // All handles are collected before any is handled, because WM_PAINT handlers may create or
    // destroy windows. The window itself comes before its children.
    std::vector<HWND> windows{window};
    if ((flags & RDW_ALLCHILDREN) != 0) {
        EnumChildWindows(
            window,
            [](HWND child, LPARAM list) {
                // The callback captures nothing, so the vector's address travels through the
                // LPARAM. Returning TRUE keeps the enumeration going.
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
    }
    for (HWND each : windows) {
        // Invalidating wins when both flags are set.
        if ((flags & RDW_INVALIDATE) != 0) {
            InvalidateRect(each, rect, (flags & RDW_ERASE) != 0);
        } else if ((flags & RDW_VALIDATE) != 0) {
            ValidateRect(each, rect);
        }
        // Comes after the invalidation, so RDW_INVALIDATE with RDW_UPDATENOW paints before this
        // call returns.
        if ((flags & RDW_UPDATENOW) != 0) {
            UpdateWindow(each);
        }
    }
    return TRUE;
}

// The corners are stored as given, not sorted, so a right edge below the left one makes a
// rectangle that IsRectEmpty calls empty.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL IsRectEmpty(LPCRECT rect) {
    // Null, zero-sized and inverted rectangles all count as empty.
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL PtInRect(LPCRECT rect, POINT point) {
    // Left and top belong to the rectangle, right and bottom do not: (0, 0, 10, 10) holds (9, 9)
    // but not (10, 9). Adjacent rectangles thus never share a point.
    return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
                   point.y >= rect->top && point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// Each edge moves by the amount, so the width grows by twice dx. (10, 10, 20, 20) with dx = 2 and
// dy = -1 becomes (8, 11, 22, 19). A large negative amount can invert the rectangle.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

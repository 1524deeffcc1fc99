// The headless device contexts: a table of contexts by handle under one mutex, and per window
// the items drawn during its latest paint.
#include "afx/gdi.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "win32/utf.h"
#include "win32/window.h"

namespace {

// Brushes, pens, fonts and contexts are numbers with a kind tag far above any pointer-sized
// handle the window layer hands out, so they never meet a bitmap's or a window's value.
constexpr std::uint64_t kTagShift = 44;
// A handle is its tag shifted left by 44 bits with the payload below it, so a white brush is
// 0x500000FFFFFF. Brushes and pens carry their whole description in the payload; fonts and
// contexts carry a number that is looked up in the table.
constexpr std::uint64_t kBrushTag = 0x5;
constexpr std::uint64_t kPenTag = 0x6;
constexpr std::uint64_t kFontTag = 0x7;
constexpr std::uint64_t kContextTag = 0x8;
constexpr std::uint64_t kPayloadMask = (std::uint64_t{1} << kTagShift) - 1;
// Number of windows with recorded items above which Remember drops those whose window no longer
// exists.
constexpr std::size_t kPruneAbove = 256;

std::uint64_t TagOf(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle) >> kTagShift;
}
std::uint64_t PayloadOf(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle) & kPayloadMask;
}
template <class Handle>
Handle MakeHandle(std::uint64_t tag, std::uint64_t payload) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>((tag << kTagShift) | payload));
}

// The drawing state that SaveDC copies and RestoreDC puts back as a whole; a field added here is
// saved and restored without further code.
struct Attributes {
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    POINT position{0, 0};
};

struct Context {
    HWND window = nullptr;  // null for a memory context
    Attributes now;
    std::vector<Attributes> saved;
};

// All state shared between threads, guarded by the one mutex. Context numbers only count up, so a
// freed handle does not come to mean a newer context. Fonts are only appended, because a font
// handle is an index into the list. Drawn items are kept by window and so outlive the context that
// drew them.
struct Table {
    std::mutex mutex;
    std::map<HDC, Context> contexts;
    std::uint64_t next = 1;
    std::map<HWND, std::vector<afx::DrawnItem>> drawn;
    std::vector<LOGFONTA> fonts;
};

Table& Gdi() {
    // Allocated once and not freed, so calls made while static objects are being destroyed still
    // find the table.
    static auto* const table = new Table;
    return *table;
}

HDC NewContext(HWND window) {
    Context context;
    context.window = window;
    context.now.brush = GetStockObject(WHITE_BRUSH);
    context.now.pen = GetStockObject(BLACK_PEN);
    context.now.font = GetStockObject(DEFAULT_GUI_FONT);  // takes the table's lock itself
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    const HDC dc = MakeHandle<HDC>(kContextTag, table.next++);
    table.contexts.emplace(dc, std::move(context));
    return dc;
}

BOOL FreeContext(HDC dc) {
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    return table.contexts.erase(dc) != 0 ? TRUE : FALSE;
}

// Runs `change` on the context under the lock; false when the handle names none.
template <class F>
bool WithContext(HDC dc, F change) {
    // The mutex is not recursive: `change` runs with it held and must not call anything that locks
    // the table again, such as GetStockObject for the font.
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    const auto found = table.contexts.find(dc);
    if (found == table.contexts.end()) {
        return false;
    }
    change(found->second);
    return true;
}

void Remember(HDC dc, afx::DrawnItem item, bool useTextColor) {
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    const auto found = table.contexts.find(dc);
    // Drawing on a memory context has no window to be recorded for and is dropped without an
    // error.
    if (found == table.contexts.end() || found->second.window == nullptr) {
        return;
    }
    if (useTextColor) {
        // Read under the same lock as the window lookup, so the item gets the colour in force when
        // it is recorded.
        item.color = found->second.now.textColor;
    }
    // Checked before the insertion below, so the map is swept once it holds more than 256 windows.
    // Entries of living windows stay, whatever their number.
    if (table.drawn.size() > kPruneAbove) {
        std::erase_if(table.drawn, [](const auto& entry) { return !IsWindow(entry.first); });
    }
    table.drawn[found->second.window].push_back(std::move(item));
}

HGDIOBJ BitmapOf(HDC dc) {
    HGDIOBJ bitmap = nullptr;
    WithContext(dc, [&](Context& context) { bitmap = context.now.bitmap; });
    return bitmap;
}

}  // namespace

// Starts a new record for the window: items of the previous paint are forgotten, while those drawn
// later through GetDC are added to the current one.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!IsWindow(window)) {
        return nullptr;
    }
    {
        // The lock ends with this block because NewContext takes it again.
        Table& table = Gdi();
        std::lock_guard lock(table.mutex);
        table.drawn.erase(window);
    }
    const HDC dc = NewContext(window);
    if (paint != nullptr) {
        std::memset(paint, 0, sizeof *paint);
        paint->hdc = dc;
        paint->fErase = TRUE;
        // The update area is always the whole client area; smaller invalid regions are not passed
        // on.
        GetClientRect(window, &paint->rcPaint);
    }
    // Marks the window as painted, without which it would keep asking for WM_PAINT.
    ValidateRect(window, nullptr);
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    // The context is found through the paint structure, so the caller must pass the one BeginPaint
    // filled.
    return paint != nullptr ? FreeContext(paint->hdc) : FALSE;
}

HDC GetDC(HWND window) {
    // A null window is allowed and gives a context tied to no window, whose drawing is not
    // recorded; a handle that names no window gives null.
    return window == nullptr || IsWindow(window) ? NewContext(window) : nullptr;
}

HDC GetWindowDC(HWND window) {
    return GetDC(window);
}

int ReleaseDC(HWND, HDC dc) {
    return FreeContext(dc);
}

HDC CreateCompatibleDC(HDC) {
    // The given context is ignored: the new one starts with default attributes and no bitmap until
    // one is selected.
    return NewContext(nullptr);
}

BOOL DeleteDC(HDC dc) {
    return FreeContext(dc);
}

HWND WindowFromDC(HDC dc) {
    HWND window = nullptr;
    WithContext(dc, [&](Context& context) { window = context.window; });
    return window;
}

int SaveDC(HDC dc) {
    int level = 0;
    WithContext(dc, [&](Context& context) {
        context.saved.push_back(context.now);
        // Levels count from 1, so 0 is free to mean that the handle names no context.
        level = static_cast<int>(context.saved.size());
    });
    return level;
}

BOOL RestoreDC(HDC dc, int saved) {
    bool done = false;
    WithContext(dc, [&](Context& context) {
        const int count = static_cast<int>(context.saved.size());
        // Negative values count back from the newest level. With three saved, -1 gives 3 and -3
        // gives 1, while -4 and 0 both give 0 and are refused.
        const int level = saved < 0 ? count + saved + 1 : saved;
        if (level < 1 || level > count) {
            return;
        }
        context.now = context.saved[static_cast<std::size_t>(level - 1)];
        // The restored level goes too, along with the newer ones: restoring level 2 of 3 leaves
        // only level 1.
        context.saved.resize(static_cast<std::size_t>(level - 1));
        done = true;
    });
    return done ? TRUE : FALSE;
}

// Returns the colour it replaces, so a caller can put it back later; CLR_INVALID means the handle
// names no context. SetBkColor works the same way.
COLORREF SetTextColor(HDC dc, COLORREF color) {
    COLORREF previous = CLR_INVALID;
    WithContext(dc,
                [&](Context& context) { previous = std::exchange(context.now.textColor, color); });
    return previous;
}
COLORREF GetTextColor(HDC dc) {
    COLORREF color = CLR_INVALID;
    WithContext(dc, [&](Context& context) { color = context.now.textColor; });
    return color;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    COLORREF previous = CLR_INVALID;
    WithContext(dc,
                [&](Context& context) { previous = std::exchange(context.now.backColor, color); });
    return previous;
}
COLORREF GetBkColor(HDC dc) {
    COLORREF color = CLR_INVALID;
    WithContext(dc, [&](Context& context) { color = context.now.backColor; });
    return color;
}
int SetBkMode(HDC dc, int mode) {
    int previous = 0;
    // Other modes are refused before the context is touched, and 0 reports it just as it does for
    // an unknown handle.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    WithContext(dc,
                [&](Context& context) { previous = std::exchange(context.now.backMode, mode); });
    return previous;
}
int GetBkMode(HDC dc) {
    int mode = 0;
    WithContext(dc, [&](Context& context) { mode = context.now.backMode; });
    return mode;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (object == nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    const std::uint64_t tag = TagOf(object);
    WithContext(dc, [&](Context& context) {
        // Bitmaps carry none of the tags, so the bitmap slot is the default and takes any handle
        // that is not a brush, pen or font.
        HGDIOBJ* slot = &context.now.bitmap;
        if (tag == kBrushTag) {
            slot = &context.now.brush;
        } else if (tag == kPenTag) {
            slot = &context.now.pen;
        } else if (tag == kFontTag) {
            slot = &context.now.font;
        }
        // The first bitmap selected into a context returns null, since that slot starts empty.
        previous = std::exchange(*slot, object);
    });
    return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
    HGDIOBJ object = nullptr;
    WithContext(dc, [&](Context& context) {
        switch (kind) {
            case OBJ_PEN:
                object = context.now.pen;
                break;
            case OBJ_BRUSH:
                object = context.now.brush;
                break;
            case OBJ_FONT:
                object = context.now.font;
                break;
            case OBJ_BITMAP:
                object = context.now.bitmap;
                break;
            default:
                break;
        }
    });
    return object;
}

namespace {

SIZE Extent(const std::string& text) {
    // Characters, not bytes, so a UTF-8 text measures as it reads.
    const auto characters = static_cast<LONG>(win32::Utf8ToWide(text).size());
    // The text is measured as a single line of equally wide characters, whatever font is selected;
    // line breaks do not add height.
    return SIZE{characters * win32::kDialogBaseUnitX, win32::kDialogBaseUnitY};
}

// The common end of the text calls: it measures the text or records it, and returns its height. Of
// the format bits only DT_CALCRECT counts; alignment and wrapping leave the recorded rectangle as
// the caller gave it.
int DrawUtf8(HDC dc, const std::string& text, LPRECT rect, UINT format) {
    // The empty function changes nothing; the call only tests that the handle names a context.
    if (rect == nullptr || !WithContext(dc, [](Context&) {})) {
        return 0;
    }
    const SIZE size = Extent(text);
    if ((format & DT_CALCRECT) != 0) {
        // Measuring keeps the upper left corner, moves the other one and records nothing.
        rect->right = rect->left + size.cx;
        rect->bottom = rect->top + size.cy;
        return size.cy;
    }
    afx::DrawnItem item;
    item.text = text;
    item.rect = *rect;
    Remember(dc, std::move(item), true);
    return size.cy;
}

std::string Cut(LPCSTR text, int length) {
    if (text == nullptr) {
        return {};
    }
    // A negative length means up to the terminating zero. Otherwise exactly that many bytes are
    // read, so the caller must have them.
    return length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
}

std::string CutWide(LPCWSTR text, int length) {
    if (text == nullptr) {
        return {};
    }
    if (length < 0) {
        return win32::WideToUtf8(text);
    }
    return win32::WideToUtf8(std::u16string_view(text, static_cast<std::size_t>(length)));
}

}  // namespace

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    return DrawUtf8(dc, Cut(text, length), rect, format);
}
int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    return DrawUtf8(dc, CutWide(text, length), rect, format);
}
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    // Starts as an empty rectangle at the point and grows by the text's size, so the recorded item
    // covers just the text.
    RECT rect{x, y, x, y};
    const std::string utf8 = Cut(text, length);
    const SIZE size = Extent(utf8);
    rect.right += size.cx;
    rect.bottom += size.cy;
    return DrawUtf8(dc, utf8, &rect, DT_LEFT) != 0 ? TRUE : FALSE;
}
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    const std::string utf8 = CutWide(text, length);
    // The length is passed on in UTF-8 bytes, because the caller's count was in wide characters
    // and no longer fits.
    return TextOutA(dc, x, y, utf8.c_str(), static_cast<int>(utf8.size()));
}
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    if (size == nullptr || !WithContext(dc, [](Context&) {})) {
        return FALSE;
    }
    *size = Extent(Cut(text, length));
    return TRUE;
}
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
    const std::string utf8 = CutWide(text, length);
    return GetTextExtentPoint32A(dc, utf8.c_str(), static_cast<int>(utf8.size()), size);
}

// Fills are not recorded and the brush is ignored; the result only tells whether the rectangle and
// the context exist. The frame, focus and edge calls below answer through it.
int FillRect(HDC dc, const RECT* rect, HBRUSH) {
    return rect != nullptr && WithContext(dc, [](Context&) {}) ? 1 : 0;
}
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return FillRect(dc, rect, brush);
}
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    return FillRect(dc, rect, nullptr);
}
BOOL DrawEdge(HDC dc, LPRECT rect, UINT, UINT) {
    return FillRect(dc, rect, nullptr);
}
BOOL Rectangle(HDC dc, int, int, int, int) {
    return WithContext(dc, [](Context&) {}) ? TRUE : FALSE;
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return Rectangle(dc, left, top, right, bottom);
}
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    return WithContext(dc,
                       [&](Context& context) {
                           if (previous != nullptr) {
                               *previous = context.now.position;
                           }
                           context.now.position = POINT{x, y};
                       })
               ? TRUE
               : FALSE;
}
BOOL LineTo(HDC dc, int x, int y) {
    // Moves the current position as a drawn line would, but records no line.
    return MoveToEx(dc, x, y, nullptr);
}

namespace {

// Records one picture with its destination rectangle and the pixels found for the image at this
// moment. A memory context also gets TRUE, although Remember keeps nothing for it.
BOOL DrawPicture(HDC dc, HANDLE image, int x, int y, int width, int height, bool transparent,
                 COLORREF color) {
    if (!WithContext(dc, [](Context&) {})) {
        return FALSE;
    }
    afx::DrawnItem item;
    item.image = image;
    item.pixels = win32::ImagePixelsOf(image);
    item.rect = RECT{x, y, x + width, y + height};
    item.transparent = transparent;
    item.color = color;
    Remember(dc, std::move(item), false);
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int, int, DWORD) {
    if (source == nullptr) {
        // Operations without a source, such as pattern fills, are recorded as a picture with no
        // image, so the area they cover is still known.
        return DrawPicture(dc, nullptr, x, y, width, height, false, 0);
    }
    if (!WithContext(source, [](Context&) {})) {
        return FALSE;
    }
    // The whole selected bitmap is recorded; the source offset and the raster operation are not
    // kept.
    return DrawPicture(dc, BitmapOf(source), x, y, width, height, false, 0);
}
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int, int, DWORD operation) {
    return BitBlt(dc, x, y, width, height, source, sourceX, sourceY, operation);
}
BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int, int, int, int,
                    UINT transparent) {
    // Unlike BitBlt, a source is required here, and a null one fails this test.
    if (!WithContext(source, [](Context&) {})) {
        return FALSE;
    }
    return DrawPicture(dc, BitmapOf(source), x, y, width, height, true, transparent);
}
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 32, 32, 0, nullptr, DI_NORMAL);
}
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
    if (icon == nullptr) {
        return FALSE;
    }
    return DrawPicture(dc, icon, x, y, width, height, false, 0);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    // The colour is the payload, so equal colours give equal handles and the table holds nothing
    // for a brush.
    return MakeHandle<HBRUSH>(kBrushTag, color & 0xFFFFFF);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Packs the style from bit 32, the low eight bits of the width from bit 24 and the colour
    // below. A solid black pen of width 1 has the payload 0x1000000.
    const std::uint64_t payload = (static_cast<std::uint64_t>(style & 0xF) << 32) |
                                  (static_cast<std::uint64_t>(width & 0xFF) << 24) |
                                  (color & 0xFFFFFF);
    return MakeHandle<HPEN>(kPenTag, payload);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (font == nullptr) {
        return nullptr;
    }
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    for (std::size_t i = 0; i < table.fonts.size(); ++i) {
        // Compares every byte, including those after the end of the face name, so a caller should
        // zero the structure for equal fonts to share a handle.
        if (std::memcmp(&table.fonts[i], font, sizeof(LOGFONTA)) == 0) {
            // Numbered from 1, so the first font has payload 1; the handle returned after the
            // append below follows the same count.
            return MakeHandle<HFONT>(kFontTag, i + 1);
        }
    }
    table.fonts.push_back(*font);
    return MakeHandle<HFONT>(kFontTag, table.fonts.size());
}

HGDIOBJ GetStockObject(int index) {
    switch (index) {
        case WHITE_BRUSH:
            return CreateSolidBrush(RGB(255, 255, 255));
        case LTGRAY_BRUSH:
            return CreateSolidBrush(RGB(192, 192, 192));
        case GRAY_BRUSH:
            return CreateSolidBrush(RGB(128, 128, 128));
        case BLACK_BRUSH:
            return CreateSolidBrush(RGB(0, 0, 0));
        case NULL_BRUSH:
            // Bit 32 lies above any 24-bit colour, so this handle differs from each solid brush,
            // and BrushColor can tell it apart.
            return MakeHandle<HBRUSH>(kBrushTag, std::uint64_t{1} << 32);
        case WHITE_PEN:
            return CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        case BLACK_PEN:
            return CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        case NULL_PEN:
            return CreatePen(PS_NULL, 0, 0);
        case DEFAULT_GUI_FONT: {
            // Zeroed in full, so repeated calls match the stored entry byte for byte and get the
            // same handle.
            LOGFONTA font{};
            font.lfHeight = -11;
            font.lfWeight = FW_NORMAL;
            std::strcpy(font.lfFaceName, "MS Sans Serif");
            return CreateFontIndirectA(&font);
        }
        default:
            return nullptr;
    }
}

// A fixed palette, the same on every machine, so drawing does not depend on user settings. Indexes
// without a case, text colours among them, are black.
DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
        case COLOR_HIGHLIGHTTEXT:
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_HIGHLIGHT:
            return RGB(0, 0, 128);
        case COLOR_BTNFACE:
        case COLOR_3DLIGHT:
            return RGB(192, 192, 192);
        case COLOR_BTNSHADOW:
        case COLOR_GRAYTEXT:
            return RGB(128, 128, 128);
        case COLOR_3DDKSHADOW:
            return RGB(64, 64, 64);
        case COLOR_HOTLIGHT:
            return RGB(0, 0, 255);
        default:
            return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    return CreateSolidBrush(GetSysColor(index));
}

namespace afx {

std::vector<DrawnItem> DrawnItems(HWND window) {
    Table& table = Gdi();
    std::lock_guard lock(table.mutex);
    const auto found = table.drawn.find(window);
    // Returns a copy, which the caller can read without the lock while other threads go on
    // drawing.
    return found == table.drawn.end() ? std::vector<DrawnItem>{} : found->second;
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
    // False for handles that are not brushes and for the null brush, whose payload has bit 32 set;
    // `color` is then left unchanged.
    if (TagOf(brush) != kBrushTag || (PayloadOf(brush) >> 32) != 0) {
        return false;
    }
    if (color != nullptr) {
        *color = static_cast<COLORREF>(PayloadOf(brush));
    }
    return true;
}

}  // namespace afx

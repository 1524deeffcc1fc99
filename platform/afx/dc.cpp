// CDC and the GDI object classes.
#include "afx/dc.h"

#include <cstring>
#include <map>
#include <memory>

namespace {

// Wrappers of the thread's for handles made elsewhere; they never own what they wrap.
template <class T>
class Temporaries {
  public:
    // Runs when the thread ends. Detaching first keeps the wrappers' destruction from touching
    // handles that belong to someone else.
    ~Temporaries() {
        for (auto& [handle, object] : objects) {
            object->Detach();
        }
    }
    // The same handle gives the same wrapper again, so callers may compare the pointers within a
    // thread. The wrapper belongs to this map and must not be deleted by the caller.
    T* Get(HGDIOBJ handle) {
        if (handle == nullptr) {
            return nullptr;
        }
        // The lookup creates an empty slot for a new handle, which is then filled.
        auto& slot = objects[handle];
        if (!slot) {
            slot = std::make_unique<T>();
            slot->Attach(handle);
        }
        return slot.get();
    }

  private:
    std::map<HGDIOBJ, std::unique_ptr<T>> objects;
};

// One map per type, because the pointer returned must have the right class: a font handle may have
// a CFont wrapper here and a separate CGdiObject wrapper below. Being thread-local, the maps need
// no lock, but their wrappers shouldn't be passed to other threads.
thread_local Temporaries<CBrush> temporaryBrushes;
thread_local Temporaries<CPen> temporaryPens;
thread_local Temporaries<CFont> temporaryFonts;
thread_local Temporaries<CBitmap> temporaryBitmaps;
thread_local Temporaries<CGdiObject> temporaryObjects;

// Contexts wrapped by FromHandle, dropped once their context is gone.
thread_local std::map<HDC, std::unique_ptr<CDC>> temporaryContexts;

}  // namespace

// Lets go of the handle from an earlier create call first, so the object can be reused. The other
// create methods here follow the same order.
BOOL CBrush::CreateSolidBrush(COLORREF color) {
    DeleteObject();
    return Attach(::CreateSolidBrush(color));
}
BOOL CBrush::CreateSysColorBrush(int index) {
    DeleteObject();
    return Attach(::GetSysColorBrush(index));
}
CBrush* CBrush::FromHandle(HBRUSH brush) {
    return temporaryBrushes.Get(brush);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    DeleteObject();
    return Attach(::CreatePen(style, width, color));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* font) {
    DeleteObject();
    return Attach(::CreateFontIndirectA(font));
}
// The device context is ignored and 96 pixels per inch assumed. A size of 100, that is 10 points,
// gives 100 * 96 / 72 = 133, then (133 + 5) / 10 = 13, so the height is -13.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC*) {
    LOGFONTA font{};
    // Tenths of a point at 96 pixels per inch, as a negative character height.
    font.lfHeight = -((pointSize * 96 / 72 + 5) / 10);
    font.lfWeight = FW_NORMAL;
    if (faceName != nullptr) {
        // Copies at most one byte less than the field holds; as the structure starts out zeroed, a
        // long name is cut but still terminated.
        std::strncpy(font.lfFaceName, faceName, sizeof font.lfFaceName - 1);
    }
    return CreateFontIndirect(&font);
}

// Deletes only a context that CreateCompatibleDC made. The paint, client and window classes give
// theirs back in their own destructors, which run before this one.
CDC::~CDC() {
    if (owned) {
        ::DeleteDC(m_hDC);
    }
}

// The wrapper is not an owner. Its pointer is for short use: a later call may drop it once the
// context is gone.
CDC* CDC::FromHandle(HDC dc) {
    if (dc == nullptr) {
        return nullptr;
    }
    // Looks for dead entries only when the map has grown past 32, so the usual call is a plain
    // lookup.
    if (temporaryContexts.size() > 32) {
        std::erase_if(temporaryContexts, [](const auto& entry) {
            return ::GetBkMode(entry.first) == 0;  // a context that is gone has no mode
        });
    }
    auto& slot = temporaryContexts[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
        slot->m_hAttribDC = dc;
    }
    return slot.get();
}

// Refuses to replace a context already held. Ownership is not taken, so the destructor leaves an
// attached context alone.
BOOL CDC::Attach(HDC dc) {
    if (dc == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}

// Gives up ownership along with the handle; from here on the caller must delete or release the
// context.
HDC CDC::Detach() {
    owned = false;
    m_hAttribDC = nullptr;
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (m_hDC != nullptr) {
        return FALSE;
    }
    // A null source asks for a memory context that matches the screen.
    m_hDC = m_hAttribDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    owned = m_hDC != nullptr;
    return owned ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // Clears the members before deleting, so the destructor doesn't delete the context a second
    // time. An attached context is deleted too, since the call asks for it outright.
    owned = false;
    m_hAttribDC = nullptr;
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

// Returned as the general object class, because the kind of object replaced depends on the index.
CGdiObject* CDC::SelectStockObject(int index) {
    return temporaryObjects.Get(::SelectObject(m_hDC, GetStockObject(index)));
}
// Returns the font that was selected before, so the caller can select it back when done. It is a
// temporary wrapper for the handle, not necessarily the CFont object the caller once passed in. If
// the selection fails, the result is null. The brush, pen and bitmap versions work alike.
CFont* CDC::SelectObject(CFont* font) {
    return temporaryFonts.Get(
        ::SelectObject(m_hDC, font != nullptr ? font->GetSafeHandle() : nullptr));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return temporaryBrushes.Get(
        ::SelectObject(m_hDC, brush != nullptr ? brush->GetSafeHandle() : nullptr));
}
CPen* CDC::SelectObject(CPen* pen) {
    return temporaryPens.Get(
        ::SelectObject(m_hDC, pen != nullptr ? pen->GetSafeHandle() : nullptr));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return temporaryBitmaps.Get(
        ::SelectObject(m_hDC, bitmap != nullptr ? bitmap->GetSafeHandle() : nullptr));
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
    // Stays at zero if the measuring call fails.
    SIZE size{0, 0};
    GetTextExtentPoint32A(m_hDC, text, length, &size);
    return CSize(size);
}

// The background color set here is not restored, so later text output in this context sees it.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    ::SetBkColor(m_hDC, color);
    ::FillRect(m_hDC, rect, nullptr);
}
void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
    // Turns the size into edges: x 10 and width 5 give a right edge of 15.
    const RECT rect{x, y, x + width, y + height};
    FillSolidRect(&rect, color);
}
void CDC::Draw3dRect(LPCRECT rect, COLORREF, COLORREF) {
    ::FillRect(m_hDC, rect, nullptr);
}

// Returns the position before the move, which lets a caller go back to it.
CPoint CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

// The source may be null for operations that use no source, such as PATCOPY or BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD operation) {
    return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr,
                    sourceX, sourceY, operation);
}
BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD operation) {
    return ::StretchBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr,
                        sourceX, sourceY, sourceWidth, sourceHeight, operation);
}
// Source pixels of the color transparent are left out of the copy.
BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight, UINT transparent) {
    return ::TransparentBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr,
                            sourceX, sourceY, sourceWidth, sourceHeight, transparent);
}

// The parameter hides the member of the same name, hence this->window in the body. BeginPaint
// fills m_ps, which the destructor needs for EndPaint, so the object should live for the length of
// the WM_PAINT handling.
CPaintDC::CPaintDC(CWnd* window) : window(AfxHwndOf(window)) {
    m_hDC = m_hAttribDC = BeginPaint(this->window, &m_ps);
}
CPaintDC::~CPaintDC() {
    EndPaint(window, &m_ps);
    // Leaves no handle behind for the base destructor, as EndPaint has already given the context
    // back.
    m_hDC = m_hAttribDC = nullptr;
}

// Remembers the window because ReleaseDC must get the same one that GetDC was given. Coordinates
// start at the corner of the client area.
CClientDC::CClientDC(CWnd* window) : window(AfxHwndOf(window)) {
    m_hDC = m_hAttribDC = GetDC(this->window);
}
CClientDC::~CClientDC() {
    ReleaseDC(window, m_hDC);
    m_hDC = m_hAttribDC = nullptr;
}

// Covers the whole window with its frame and caption, so the origin is the window's corner and not
// that of the client area.
CWindowDC::CWindowDC(CWnd* window) : window(AfxHwndOf(window)) {
    m_hDC = m_hAttribDC = GetWindowDC(this->window);
}
CWindowDC::~CWindowDC() {
    ReleaseDC(window, m_hDC);
    m_hDC = m_hAttribDC = nullptr;
}

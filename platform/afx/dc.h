// The painting classes over the headless contexts of gdi.h: CDC and its paint, client and
// window forms, and the brushes, pens and fonts a paint routine selects.
#pragma once

#include "afx/control_classes.h"
#include "afx/gdi.h"

// Wraps graphics handles in C++ objects: the brush, pen and font classes hold a GDI object in the
// m_hObject they inherit, and CDC holds a device context that drawing goes through. A paint
// routine makes or receives a CDC, selects objects into it, draws, and puts the previous objects
// back before its own are destroyed. Much of CDC forwards inline to the global Win32 function of
// the same name with m_hDC, so a context has to be attached or created first. The paint, client
// and window forms tie a context to one window for the lifetime of a C++ object.
class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CPen : public CGdiObject {
  public:
    CPen() = default;
    // The result of CreatePen is dropped here. A caller that has to notice failure
    // default-constructs the pen and calls CreatePen itself.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

// Unlike the brush and the pen, no constructor makes the font, so one of the two create calls has
// to succeed before a context can select it.
class CFont : public CGdiObject {
  public:
    BOOL CreateFontIndirect(const LOGFONTA* font);
    // Size in tenths of a point, as the class library takes it.
    BOOL CreatePointFont(int pointSize, LPCTSTR faceName, class CDC* dc = nullptr);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CDC : public CObject {
  public:
    CDC() = default;
    ~CDC() override;
    // Copying is barred because two objects holding one owned context would both delete it.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // A wrapper of the thread's for a context made elsewhere (DRAWITEMSTRUCT's hDC); it lives
    // while the context does.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number that SaveDC returned. Going back to an outer save also discards the saves
    // nested inside it.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    CWnd* GetWindow() const { return CWnd::FromHandle(WindowFromDC(m_hDC)); }

    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    CGdiObject* SelectStockObject(int index);
    CFont* SelectObject(CFont* font);
    CBrush* SelectObject(CBrush* brush);
    CPen* SelectObject(CPen* pen);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Works on raw handles and returns the previous handle itself, where the overloads above take
    // and return wrapper objects.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }

    int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
        return ::DrawTextA(m_hDC, text, length, rect, format);
    }
    // Passes the stored length, so the text is not measured again by looking for its terminator.
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        return DrawText(text, text.GetLength(), rect, format);
    }
    BOOL TextOut(int x, int y, LPCTSTR text, int length) {
        return ::TextOutA(m_hDC, x, y, text, length);
    }
    BOOL TextOut(int x, int y, const CString& text) {
        return TextOut(x, y, text, text.GetLength());
    }
    CSize GetTextExtent(LPCTSTR text, int length) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }

    // A null brush is passed on as a null handle instead of being dereferenced by the conversion
    // to HBRUSH.
    void FillRect(LPCRECT rect, CBrush* brush) {
        ::FillRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush) { FillRect(rect, brush); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) {
        return ::DrawEdge(m_hDC, rect, edge, flags);
    }
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL Rectangle(int left, int top, int right, int bottom) {
        return ::Rectangle(m_hDC, left, top, right, bottom);
    }
    // Reads the four edges through the pointer, so rect must not be null.
    BOOL Rectangle(LPCRECT rect) {
        return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
    }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                DWORD operation);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, DWORD operation);
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, UINT transparent);
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }

  private:
    // Private, so the window-bound forms below cannot set it; each declares a destructor of its
    // own.
    bool owned = false;  // made by CreateCompatibleDC, deleted with the object
};

// The context of a paint: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    // EndPaint needs the structure that BeginPaint filled, so it lives as long as the object and
    // should not be altered in between.
    PAINTSTRUCT m_ps{};

  private:
    // Kept because EndPaint takes the window as well as the paint structure, and the base class
    // stores only the context.
    HWND window;
};

class CClientDC : public CDC {
  public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

  private:
    // A handle rather than the CWnd pointer, so the destructor does not depend on the wrapper
    // object still existing.
    HWND window;
};

class CWindowDC : public CDC {
  public:
    explicit CWindowDC(CWnd* window);
    ~CWindowDC() override;

  private:
    HWND window;
};

// The class library's basic types: text (TCHAR, CString), geometry (CPoint, CSize, CRect), the
// object base with run-time classes, and the small macros programs use. Text is UTF-8 (A form).
#pragma once

#include <cstdarg>
#include <string>

#include "win32/resource.h"
#include "win32/types.h"
#include "win32/window_generic.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
#define _T(text) text
#define TEXT(text) text
#define afx_msg
#define AFXAPI
// The expression is thrown away unevaluated, so a call with side effects inside ASSERT never runs.
// VERIFY is the form that still evaluates it.
#define ASSERT(expression) ((void)0)
#define VERIFY(expression) ((void)(expression))
#define ASSERT_VALID(object) ((void)0)
// The arguments disappear together with the call and are not evaluated.
#define TRACE(...) ((void)0)
#define TRACE0(text) ((void)0)
#define UNUSED_ALWAYS(x) ((void)(x))

// A value type around one std::string, convertible from and to const char*. Because it converts
// both ways, the operators below spell out the mixed forms; without them an expression such as a
// == "x" could be read either as a text comparison or as one of pointers.
class CString {
  public:
    CString() = default;
    CString(const char* text) : text(text != nullptr ? text : "") {}
    CString(const std::string& text) : text(text) {}
    // A zero or negative count gives an empty text.
    CString(char c, int count = 1) : text(static_cast<std::size_t>(count > 0 ? count : 0), c) {}
    // Takes exactly length bytes, zero bytes included. The caller must pass a valid pointer and a
    // length that is not negative.
    CString(const char* text, int length) : text(text, static_cast<std::size_t>(length)) {}

    // The pointer belongs to this object and holds until the text changes or the object goes away;
    // with a temporary that is the end of the full expression.
    operator const char*() const { return text.c_str(); }
    const std::string& str() const { return text; }
    int GetLength() const { return static_cast<int>(text.size()); }
    bool IsEmpty() const { return text.empty(); }
    void Empty() { text.clear(); }
    char GetAt(int index) const { return text[static_cast<std::size_t>(index)]; }
    // The index must be from 0 to GetLength() - 1; it is not checked, and the text doesn't grow.
    void SetAt(int index, char c) { text[static_cast<std::size_t>(index)] = c; }
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* value) {
        text = value != nullptr ? value : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        text += other.text;
        return *this;
    }
    CString& operator+=(const char* other) {
        text += other != nullptr ? other : "";
        return *this;
    }
    CString& operator+=(char c) {
        text.push_back(c);
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) {
        return CString(a.text + b.text);
    }
    friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
    // Taking the char directly keeps a + 'x' from competing with pointer arithmetic on the const
    // char* conversion.
    friend CString operator+(const CString& a, char b) { return CString(a.text + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.text == b.text; }
    // A null pointer equals an empty text.
    friend bool operator==(const CString& a, const char* b) { return a.text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.text != b.text; }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // Orders by bytes and case, in agreement with operator==, so CString can serve as the key of
    // an ordered container.
    friend bool operator<(const CString& a, const CString& b) { return a.text < b.text; }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    int Replace(const char* old, const char* replacement);
    int Replace(char old, char replacement);
    int Remove(char c);
    void MakeUpper();
    void MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    void Format(const char* format, ...);
    void FormatV(const char* format, va_list arguments);
    // From the program's string table; false when there is no such string.
    BOOL LoadString(UINT id);
    char* GetBuffer(int minimumLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::string text;
};

// Adds constructors but no data to POINT, so it can be handed to functions that take a POINT or a
// pointer to one. CSize and CRect do the same for SIZE and RECT.
class CPoint : public POINT {
  public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT point) : POINT(point) {}
};

class CSize : public SIZE {
  public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx, int cy) : SIZE{cx, cy} {}
    CSize(SIZE size) : SIZE(size) {}
};

// The right and bottom edges lie just outside the rectangle. Width, Height and PtInRect depend on
// that and expect left <= right and top <= bottom, which NormalizeRect brings about.
class CRect : public RECT {
  public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}
    // Point (10, 20) with size (30, 40) gives the edges 10, 20, 40, 60.
    CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    // Lets a CRect be passed where a function fills in a RECT; the function then writes into this
    // object.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    // Negative while left and right are swapped.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction: the edges 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Swapped edges count as empty too, not just a width or height of zero.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // A rectangle 0, 0, 10, 10 contains (9, 9) but not (10, 10), so neighbours that share an edge
    // never both claim a point.
    BOOL PtInRect(POINT point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Moves both opposite edges outward, so the size grows by twice the amount: left 10 and right
    // 20 with dx 3 become 7 and 23, and the width goes from 10 to 16.
    void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Here the four amounts belong to the single edges, each moved inward by its own value.
    void DeflateRect(int l, int t, int r, int b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void NormalizeRect();
};

// Run-time classes: the class's name, its base, and (for DYNCREATE classes) a factory, as
// AfxBeginThread and the document template create objects from them.
class CObject;
// Filled by position in the IMPLEMENT macros and for classCObject, so the order of the fields must
// stay as it is. There is one constant object per class, and its address is the class's identity.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();
    // A function and not a pointer to the base's record: it is called only when the chain is
    // walked. Null marks the root.
    const CRuntimeClass* (*m_pfnGetBaseClass)();
    // Null for a class without a factory. Otherwise the object comes from new and the caller must
    // delete it.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
  public:
    // Virtual, so that an object made through CreateObject can be deleted by its CObject pointer.
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // The virtual call picks the record of the object's actual class, and the walk up the chain
    // starts there.
    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const {
        return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
    }
    static const CRuntimeClass classCObject;
    // Static, so it answers for the class named in the source. A class without a DECLARE macro
    // inherits its base's version, and RUNTIME_CLASS then yields the base's record.
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

  protected:
    CObject() = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves the access at public, so members that follow the macro in a class need their own access
// label. It needs the matching IMPLEMENT macro in one source file to define what it declares.
#define DECLARE_DYNAMIC(class_name)               \
  public:                                         \
    static const CRuntimeClass class##class_name; \
    static const CRuntimeClass* GetThisClass() {  \
        return &class##class_name;                \
    }                                             \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// The base is reached through a captureless lambda, which converts to the plain function pointer
// the record holds. With IMPLEMENT_DYNAMIC the creator is null and CreateObject answers null.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, creator)               \
    const CRuntimeClass class_name::class##class_name = {                          \
        #class_name, static_cast<int>(sizeof(class_name)), creator,                \
        []() -> const CRuntimeClass* { return base_class_name::GetThisClass(); }}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                     \
        return &class##class_name;                                                 \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

// The class needs a constructor that can be called without arguments.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() {                \
        return new class_name;                           \
    }                                                    \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)
// The schema number is dropped; what remains is creation by run-time class.
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema) \
    IMPLEMENT_DYNCREATE(class_name, base_class_name)

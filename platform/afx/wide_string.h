// Wide text for the CE edition. Every edition is built with TCHAR as char and UTF-8 text, so one
// class library serves all programs and the desktop programs' ANSI calls stay as they are. The
// CE edition's code keeps wide text where its platform hands it over or stores it (device names,
// SSID bytes widened one by one, profile texts); CStringW holds such text as WCHAR (UTF-16) and
// converts to and from CString at the class library's calls.
#pragma once

#include <string>

#include "afx/core.h"

class CStringW {
  public:
    CStringW() = default;
    CStringW(const WCHAR* text);
    CStringW(const WCHAR* text, int length);
    CStringW(WCHAR c, int count = 1);
    CStringW(const std::u16string& text) : text(text) {}
    // UTF-8 text (a CString, a literal of the A form) as characters.
    CStringW(const char* utf8);
    CStringW(const CString& utf8) : CStringW(utf8.str().c_str()) {}

    operator const WCHAR*() const { return text.c_str(); }
    // The text as the class library's calls take it.
    operator CString() const;
    const std::u16string& str() const { return text; }
    int GetLength() const { return static_cast<int>(text.size()); }
    bool IsEmpty() const { return text.empty(); }
    void Empty() { text.clear(); }
    WCHAR GetAt(int index) const { return text[static_cast<std::size_t>(index)]; }
    void SetAt(int index, WCHAR c) { text[static_cast<std::size_t>(index)] = c; }
    WCHAR operator[](int index) const { return GetAt(index); }

    CStringW& operator=(const WCHAR* value);
    CStringW& operator+=(const CStringW& other) {
        text += other.text;
        return *this;
    }
    CStringW& operator+=(WCHAR c) {
        text.push_back(c);
        return *this;
    }
    friend CStringW operator+(const CStringW& a, const CStringW& b) {
        return CStringW(a.text + b.text);
    }
    friend bool operator==(const CStringW& a, const CStringW& b) { return a.text == b.text; }
    friend bool operator!=(const CStringW& a, const CStringW& b) { return a.text != b.text; }
    friend bool operator==(const CStringW& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator!=(const CStringW& a, const WCHAR* b) { return a.Compare(b) != 0; }

    int Compare(const WCHAR* other) const;
    // Letters compared without case for ASCII and Latin-1, which is what device names hold.
    int CompareNoCase(const WCHAR* other) const;
    CStringW Left(int count) const;
    CStringW Mid(int first, int count = -1) const;
    int Find(WCHAR c, int start = 0) const;
    WCHAR* GetBuffer(int minimumLength);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::u16string text;
};

namespace afx {
// Each byte becomes one character (its Latin-1 value), as the CE edition widens SSIDs.
CStringW WidenBytes(const BYTE* bytes, int count);
}  // namespace afx

// CStringW: UTF-16 text with conversions to the library's UTF-8.
#include "afx/wide_string.h"

#include <algorithm>

#include "win32/utf.h"

namespace {

// Carries out the text operations on one std::u16string, whose length counts UTF-16 units. Null
// pointers count as empty text, through ViewOf or a test of their own, and counts and positions
// are clamped or checked before the string is cut or searched. GetBuffer hands out the string's
// own storage, so a caller writes there first and then calls ReleaseBuffer to set the real length.
WCHAR FoldLatin(WCHAR c) {
    // 0xE9 folds to 0xC9. 0xF7 is the division sign, which sits among the small letters but has no
    // capital.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<WCHAR>(c - 0x20);
    }
    return c;
}

std::u16string_view ViewOf(const WCHAR* text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

// Inside the parentheses text is the parameter, which hides the member of that name.
CStringW::CStringW(const WCHAR* text) : text(ViewOf(text)) {}

CStringW::CStringW(const WCHAR* text, int length)
    : text(text != nullptr && length > 0 ? std::u16string(text, static_cast<std::size_t>(length))
                                         : std::u16string()) {}

CStringW::CStringW(WCHAR c, int count) : text(static_cast<std::size_t>(std::max(count, 0)), c) {}

CStringW::CStringW(const char* utf8)
    : text(utf8 != nullptr ? win32::Utf8ToWide(utf8) : std::u16string()) {}

CStringW::operator CString() const {
    return CString(win32::WideToUtf8(text));
}

CStringW& CStringW::operator=(const WCHAR* value) {
    text = ViewOf(value);
    return *this;
}

int CStringW::Compare(const WCHAR* other) const {
    const int order = std::u16string_view(text).compare(ViewOf(other));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CStringW::CompareNoCase(const WCHAR* other) const {
    const std::u16string_view theirs = ViewOf(other);
    const std::size_t common = std::min(text.size(), theirs.size());
    for (std::size_t i = 0; i < common; ++i) {
        const WCHAR a = FoldLatin(text[i]);
        const WCHAR b = FoldLatin(theirs[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    // The shared part is equal here, so the shorter text sorts first.
    if (text.size() == theirs.size()) {
        return 0;
    }
    return text.size() < theirs.size() ? -1 : 1;
}

CStringW CStringW::Left(int count) const {
    return CStringW(text.substr(0, static_cast<std::size_t>(std::clamp(count, 0, GetLength()))));
}

CStringW CStringW::Mid(int first, int count) const {
    const int start = std::clamp(first, 0, GetLength());
    const int available = GetLength() - start;
    // Mid(8) of 14 characters has 6 available, and the default count of -1 takes them all.
    const int taken = count < 0 ? available : std::min(count, available);
    return CStringW(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(taken)));
}

int CStringW::Find(WCHAR c, int start) const {
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    const std::size_t at = text.find(c, static_cast<std::size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

WCHAR* CStringW::GetBuffer(int minimumLength) {
    if (minimumLength > GetLength()) {
        // The added characters are NULs, so a shorter text written over them still ends at one.
        text.resize(static_cast<std::size_t>(minimumLength));
    }
    return text.data();
}

void CStringW::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative length means up to the first NUL; text with a NUL inside needs its length
        // passed.
        const std::size_t end = text.find(u'\0');
        newLength = static_cast<int>(end == std::u16string::npos ? text.size() : end);
    }
    text.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
}

namespace afx {

CStringW WidenBytes(const BYTE* bytes, int count) {
    CStringW wide;
    for (int i = 0; bytes != nullptr && i < count; ++i) {
        // BYTE is unsigned, so 0xE9 becomes 0x00E9 and not a negative value; a zero byte is
        // appended like the rest.
        wide += static_cast<WCHAR>(bytes[i]);
    }
    return wide;
}

}  // namespace afx

// CString, CRect and the run-time classes.
#include "afx/core.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win32/window_text.h"

// Implements searching, slicing, editing and formatting of CString on top of std::string, together
// with rectangle normalising and the walk up a chain of run-time classes. Positions and counts are
// byte offsets held in int: the slicing methods clamp them to the text, while the searches with a
// start answer -1 when it lies outside. GetBuffer and ReleaseBuffer belong together, since the
// length is only right again after the second call.
int CString::Compare(const char* other) const {
    return std::strcmp(text.c_str(), other != nullptr ? other : "");
}

// Folds both sides with win32::FoldName and compares the results, so the sign gives the order of
// the folded texts, not of the originals.
int CString::CompareNoCase(const char* other) const {
    const std::string a = win32::FoldName(text);
    const std::string b = win32::FoldName(other != nullptr ? other : "");
    return a < b ? -1 : (a > b ? 1 : 0);
}

CString CString::Left(int count) const {
    return CString(text.substr(0, static_cast<std::size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const {
    const int kept = std::clamp(count, 0, GetLength());
    return CString(text.substr(text.size() - static_cast<std::size_t>(kept)));
}

// Passes the whole length as the count and lets the other overload cut it down to what is left
// after first.
CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    const int start = std::clamp(first, 0, GetLength());
    // The count is clamped against what remains after start. For "abcdef", Mid(4, 5) gives start 4
    // and length 2, so "ef"; a first past the end gives an empty text.
    const int length = std::clamp(count, 0, GetLength() - start);
    return CString(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

int CString::Find(char c, int start) const {
    // A start equal to the length is allowed and simply finds no character there.
    if (start < 0 || start > GetLength()) {
        return -1;
    }
    const std::size_t at = text.find(c, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    if (sub == nullptr || start < 0 || start > GetLength()) {
        return -1;
    }
    const std::size_t at = text.find(sub, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
    const std::size_t at = text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* old, const char* replacement) {
    // An empty search text would match at every position without moving on, so it is refused here.
    if (old == nullptr || *old == '\0') {
        return 0;
    }
    // Copies are taken because either pointer may point into this string's own text, which the
    // loop rewrites.
    const std::string from = old;
    const std::string to = replacement != nullptr ? replacement : "";
    int count = 0;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text, so a replacement that contains the searched text is
        // not replaced again. Replacing "a" by "aa" in "aa" goes on at 2, then at 4, and ends with
        // "aaaa" and a count of 2.
        at += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(char old, char replacement) {
    int count = 0;
    for (char& c : text) {
        if (c == old) {
            c = replacement;
            ++count;
        }
    }
    return count;
}

int CString::Remove(char c) {
    const std::size_t before = text.size();
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return static_cast<int>(before - text.size());
}

// Changes ASCII letters only. The bytes of multi-byte UTF-8 characters lie outside the range and
// stay as they are, so the length never changes.
void CString::MakeUpper() {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

void CString::MakeLower() {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

CString& CString::TrimLeft() {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // With nothing but blanks there is no first character to keep, and the whole text is erased.
    text.erase(0, first == std::string::npos ? text.size() : first);
    return *this;
}

CString& CString::TrimRight() {
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

void CString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatV(format, arguments);
    va_end(arguments);
}

void CString::FormatV(const char* format, va_list arguments) {
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        text.clear();
        return;
    }
    // Formats into a separate buffer and assigns last, so an argument may point into this string's
    // current text. The extra byte is for the terminating zero.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
}

// A missing string leaves the current text untouched.
BOOL CString::LoadString(UINT id) {
    const std::optional<std::string> found = win32::FindStringResource(nullptr, id);
    if (!found) {
        return FALSE;
    }
    text = *found;
    return TRUE;
}

// Growing makes the added zero bytes part of the length until ReleaseBuffer is called. "abc" with
// GetBuffer(10) reports length 10; after writing "hello" and its zero, ReleaseBuffer() brings it
// to 5. The pointer holds until the text is next changed.
char* CString::GetBuffer(int minimumLength) {
    if (minimumLength > GetLength()) {
        text.resize(static_cast<std::size_t>(minimumLength));
    }
    return text.data();
}

char* CString::GetBufferSetLength(int length) {
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text.data();
}

// A negative length means the text ends at its first zero byte. An explicit length is taken as
// given, and one beyond the current size adds zero bytes.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        text.resize(std::strlen(text.c_str()));
    } else {
        text.resize(static_cast<std::size_t>(newLength));
    }
}

void CRect::NormalizeRect() {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
}

// Compares addresses, not names, starting with the class itself, so a class counts as derived from
// itself. The walk ends at CObject, which has no base function; a null base gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* each = this; each != nullptr;
         each = each->m_pfnGetBaseClass ? each->m_pfnGetBaseClass() : nullptr) {
        if (each == base) {
            return TRUE;
        }
    }
    return FALSE;
}

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

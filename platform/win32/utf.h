// Text between our ANSI code page (UTF-8) and WCHAR strings (UTF-16), for every A and W call.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

// UTF-16 to UTF-8. A lone surrogate is kept as its own three-byte sequence, so whatever a W call
// passes comes back to it unchanged.
std::string WideToUtf8(std::u16string_view text);
// A NUL-terminated W string as UTF-8; null gives "".
std::string WideToUtf8(LPCWSTR text);
// UTF-8 to UTF-16; bytes that form no character become U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
// ASCII letters upper-cased, everything else as it is: the form names are compared in.
std::string FoldName(std::string_view name);

}  // namespace win32

// UTF-8 (our ANSI code page) and UTF-16 (WCHAR) conversion for the window calls' A and W forms.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
// A NUL-terminated W string as UTF-8; null gives "".
std::string WideToUtf8(LPCWSTR text);
// ASCII letters folded to upper case, for names compared without case.
std::string FoldName(std::string_view name);

// Copies `text` into `buffer` of `size` units, cut to fit with a terminating NUL; returns the
// units copied without the NUL (0 when size is 0).
int CopyTextOut(std::string_view text, LPSTR buffer, int size);
int CopyTextOut(std::u16string_view text, LPWSTR buffer, int size);

}  // namespace win32

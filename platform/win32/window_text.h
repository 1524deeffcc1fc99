// Copying window text out to the A and W calls' buffers (the conversions are in win32/utf.h).
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"
#include "win32/utf.h"

namespace win32 {

// Copies `text` into `buffer` of `size` units, cut to fit with a terminating NUL; returns the
// units copied without the NUL (0 when size is 0).
int CopyTextOut(std::string_view text, LPSTR buffer, int size);
int CopyTextOut(std::u16string_view text, LPWSTR buffer, int size);

}  // namespace win32

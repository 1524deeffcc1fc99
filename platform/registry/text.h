// Text of the registry: names travel as UTF-8 inside, whatever family of call brought them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace registry {

// UTF-16 to UTF-8. A lone surrogate is kept as its own three-byte sequence, so that every name
// a W-call can pass comes back to it unchanged.
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; bytes that form no character become U+FFFD.
std::u16string Utf8ToWide(std::string_view text);

// The form two names are compared in: ASCII letters upper-cased, everything else as it is.
std::string FoldName(std::string_view name);

// Splits a subkey path into its components. Runs of backslashes count as one and trailing ones
// are ignored, as Win32 does; a leading backslash is refused (false).
bool SplitKeyPath(std::string_view path, std::vector<std::string>* components);

// String data crossing between the ANSI and the wide family of calls: UTF-8 bytes to UTF-16LE
// bytes and back, NULs included, so REG_MULTI_SZ keeps its separators.
std::vector<BYTE> AnsiDataToWide(const BYTE* data, size_t size);
std::vector<BYTE> WideDataToAnsi(const BYTE* data, size_t size);

}  // namespace registry

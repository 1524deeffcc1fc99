// Text of the registry: names travel as UTF-8 inside, whatever family of call brought them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"
#include "win32/utf.h"

namespace registry {

using win32::FoldName;
using win32::Utf8ToWide;
using win32::WideToUtf8;

// Splits a subkey path into its components. Runs of backslashes count as one and trailing ones
// are ignored, as Win32 does; a leading backslash is refused (false).
bool SplitKeyPath(std::string_view path, std::vector<std::string>* components);

// String data crossing between the ANSI and the wide family of calls: UTF-8 bytes to UTF-16LE
// bytes and back, NULs included, so REG_MULTI_SZ keeps its separators.
std::vector<BYTE> AnsiDataToWide(const BYTE* data, size_t size);
std::vector<BYTE> WideDataToAnsi(const BYTE* data, size_t size);

}  // namespace registry

// OutputDebugString: the debug lines a program writes for a debugger. Nobody attaches one here,
// so the lines are kept (the newest kDebugOutputLines) for tests and diagnosis; nothing reaches
// the terminal, where the text view draws.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

namespace win32 {
inline constexpr size_t kDebugOutputLines = 256;
// The lines written so far in this process, oldest first, as UTF-8.
std::vector<std::string> DebugOutputLines();
void ClearDebugOutput();
}  // namespace win32

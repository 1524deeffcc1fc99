/*
 * Keeps the newest debug lines in one queue guarded by one mutex; the wide form converts to UTF-8
 * and goes through the narrow one, so both share the trimming.
 */
#include "win32/debug_output.h"

#include <deque>
#include <mutex>

#include "win32/utf.h"

namespace {

std::mutex outputMutex;
std::deque<std::string> output;

}  // namespace

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr) {
        return;
    }
    std::lock_guard lock(outputMutex);
    output.emplace_back(text);
    // Each call adds one line, so one removal restores the limit: 257 entries become 256.
    if (output.size() > win32::kDebugOutputLines) {
        output.pop_front();
    }
}

void OutputDebugStringW(LPCWSTR text) {
    if (text != nullptr) {
        OutputDebugStringA(win32::WideToUtf8(text).c_str());
    }
}

namespace win32 {

std::vector<std::string> DebugOutputLines() {
    std::lock_guard lock(outputMutex);
    return {output.begin(), output.end()};
}

void ClearDebugOutput() {
    std::lock_guard lock(outputMutex);
    output.clear();
}

}  // namespace win32

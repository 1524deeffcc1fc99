/*
 * Splits key paths at backslashes and re-encodes string data between UTF-8 and little-endian
 * UTF-16 bytes, byte by byte, so that the result depends on neither the host's byte order nor the
 * alignment of the data.
 */
#include "registry/text.h"

#include <cstring>

namespace registry {

bool SplitKeyPath(std::string_view path, std::vector<std::string>* components) {
    components->clear();
    if (!path.empty() && path.front() == '\\')
        return false;
    size_t i = 0;
    while (i < path.size()) {
        const size_t end = path.find('\\', i);
        const size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > i)
            components->emplace_back(path.substr(i, stop - i));
        // When no backslash remains, stop is path.size(), so i passes the end and the loop
        // finishes.
        i = stop + 1;
    }
    return true;
}

std::vector<BYTE> AnsiDataToWide(const BYTE* data, size_t size) {
    const std::u16string wide =
        Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<BYTE> out(wide.size() * 2);
    for (size_t k = 0; k < wide.size(); ++k) {
        out[2 * k] = static_cast<BYTE>(wide[k] & 0xFF);
        out[2 * k + 1] = static_cast<BYTE>(wide[k] >> 8);
    }
    return out;
}

std::vector<BYTE> WideDataToAnsi(const BYTE* data, size_t size) {
    // An odd last byte is dropped: 3 bytes give one unit.
    std::u16string wide(size / 2, u'\0');
    for (size_t k = 0; k < wide.size(); ++k) {
        wide[k] = static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    }
    const std::string narrow = WideToUtf8(wide);
    return std::vector<BYTE>(narrow.begin(), narrow.end());
}

}  // namespace registry

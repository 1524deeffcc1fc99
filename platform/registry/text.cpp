#include "registry/text.h"

#include <cstring>

namespace registry {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at text[i]; advances i. Surrogate code points encoded on their own are
// accepted, since WideToUtf8 produces them for lone surrogates.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return c;
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = DecodeUtf8(text, i);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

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
    std::u16string wide(size / 2, u'\0');
    for (size_t k = 0; k < wide.size(); ++k) {
        wide[k] = static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    }
    const std::string narrow = WideToUtf8(wide);
    return std::vector<BYTE>(narrow.begin(), narrow.end());
}

}  // namespace registry

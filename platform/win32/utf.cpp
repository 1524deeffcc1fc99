/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, and upper-cases names byte by
 * byte. Towards UTF-8, surrogate pairs are joined before AppendUtf8 chooses the sequence length;
 * towards UTF-16, NextCodePoint checks and decodes a sequence and Utf8ToWide splits large values
 * into pairs. Malformed input never stops a conversion, and no state is kept between calls.
 */
#include "win32/utf.h"

namespace win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

// One code point from `text` at `i` (advanced). Malformed input gives U+FFFD for one byte;
// surrogate code points encoded on their own are accepted, since WideToUtf8 makes them.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // Plain char may be signed, and a negative lead byte would pass the test for ASCII below.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char first = byte(i);
    const int length = first < 0x80         ? 1
                       : (first >> 5) == 6  ? 2
                       : (first >> 4) == 14 ? 3
                       : (first >> 3) == 30 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    // The mask strips the length bits: for lead byte 0xE2, length 3, 0x7F >> 3 is 0x0F and leaves
    // 2.
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        // Only the lead byte is skipped, so the byte that broke the sequence is read again: E2 41
        // 42 gives U+FFFD, then A and B.
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the two-byte
    // minimum of 0x80.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string WideToUtf8(LPCWSTR text) {
    return text == nullptr ? std::string() : WideToUtf8(std::u16string_view(text));
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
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
    std::string folded(name);
    for (char& c : folded) {
        // Bytes of multi-byte characters are 0x80 or above, so folding leaves them intact.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

}  // namespace win32

/*
 * Converts key texts between UTF-16 strings and the bytes kept in the registry: one function seals
 * a text, the other takes plain REG_SZ text as it is and unseals everything else. Both write their
 * output only on success, so a failure leaves the caller's old value in place.
 */
#include "key_text.h"

#include <algorithm>
#include <cstring>

#include "dpapi/dpapi.h"
#include "registry/registry.h"

bool ProtectKeyText(const std::u16string& text, std::vector<BYTE>* stored) {
    // An empty key is protected too (as an empty blob), so no stored key is ever plain text.
    std::vector<BYTE> plain(text.size() * sizeof(WCHAR));
    if (!plain.empty()) {
        std::memcpy(plain.data(), text.data(), plain.size());
    }
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB out{};
    const BOOL protectedOk = CryptProtectData(&in, u"WEP key", nullptr, nullptr, nullptr,
                                              CRYPTPROTECT_UI_FORBIDDEN, &out);
    // Wiped before the result is looked at, so the plain copy is cleared on failure too.
    std::fill(plain.begin(), plain.end(), BYTE{0});
    if (!protectedOk) {
        return false;
    }
    stored->assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool ReadKeyText(DWORD type, const BYTE* data, DWORD size, std::u16string* text) {
    if (type == REG_SZ) {
        // The division drops an odd last byte. Without a NUL, find gives npos and substr keeps the
        // whole text.
        std::u16string plain(size / sizeof(WCHAR), u'\0');
        std::memcpy(plain.data(), data, plain.size() * sizeof(WCHAR));
        *text = plain.substr(0, plain.find(u'\0'));
        return true;
    }
    DATA_BLOB in{size, const_cast<BYTE*>(data)};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return false;
    }
    text->assign(out.cbData / sizeof(WCHAR), u'\0');
    if (out.cbData != 0) {
        std::memcpy(text->data(), out.pbData, text->size() * sizeof(WCHAR));
        std::memset(out.pbData, 0, out.cbData);
    }
    LocalFree(out.pbData);
    return true;
}

// The version block of a registered bundle, laid out in a block of our own: a header, the fixed
// file information, the translation and the strings as NUL-terminated name and value pairs.
#include "win32/resource_version.h"

#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/resource.h"
#include "win32/window_text.h"

namespace {

// Written at the start of each block, so that VerQueryValueA can turn down data that BuildBlock
// did not lay out.
constexpr char kMagic[4] = {'R', 'V', 'B', '1'};
// Four bytes of magic and four of total size come first. The fixed information then starts at 8,
// the translation at 8 + 52 = 60 and the strings at 60 + 4 + 9 = 73.
constexpr std::size_t kFixedOffset = 8;
constexpr std::size_t kTranslationOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);
constexpr std::size_t kStringsOffset = kTranslationOffset + 4 + 9;  // WORD pair, "xxxxxxxx\0"

// "C:\Program Files\Halvo\Ravlan.EXE" and "ravlan" name the same module.
std::string ModuleKey(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string key = win32::FoldName(name);
    for (const char* ending : {".EXE", ".DLL"}) {
        // The length test keeps a name that is nothing but an ending, such as ".exe", from
        // shrinking to an empty key.
        if (key.size() > 4 && key.compare(key.size() - 4, 4, ending) == 0) {
            key.resize(key.size() - 4);
        }
    }
    return key;
}

std::shared_ptr<const win32::ResourceBundle> BundleOfFile(LPCSTR fileName, LONG* error) {
    if (fileName == nullptr) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const std::string key = ModuleKey(fileName);
    for (const auto& bundle : win32::RegisteredResourceBundles()) {
        if (ModuleKey(bundle->moduleName) == key) {
            // The first bundle with a matching name decides: if it has no version the search ends
            // with its own error. A bundle that is returned therefore has a version, which the
            // callers dereference without a check.
            if (!bundle->version) {
                *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
                return nullptr;
            }
            return bundle;
        }
    }
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

DWORD PackVersion(WORD high, WORD low) {
    return (static_cast<DWORD>(high) << 16) | low;
}

std::vector<BYTE> BuildBlock(const win32::VersionResource& version) {
    // Everything up to the strings starts as zeros, which also supplies the NUL after the
    // translation text.
    std::vector<BYTE> block(kStringsOffset, 0);
    std::memcpy(block.data(), kMagic, 4);
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = PackVersion(version.fileVersion[0], version.fileVersion[1]);
    fixed.dwFileVersionLS = PackVersion(version.fileVersion[2], version.fileVersion[3]);
    fixed.dwProductVersionMS = PackVersion(version.productVersion[0], version.productVersion[1]);
    fixed.dwProductVersionLS = PackVersion(version.productVersion[2], version.productVersion[3]);
    fixed.dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32
    fixed.dwFileType = 1;         // VFT_APP
    std::memcpy(block.data() + kFixedOffset, &fixed, sizeof fixed);
    // Cut to eight characters so that the text and its NUL fit the nine bytes reserved for them; a
    // longer one would run into the strings.
    const std::string translation = version.translation.substr(0, 8);
    const unsigned long code = std::strtoul(translation.c_str(), nullptr, 16);
    // The hex text is split into language and code page: "040904E4" becomes 0x0409 and 0x04E4.
    const WORD pair[2] = {static_cast<WORD>(code >> 16), static_cast<WORD>(code & 0xFFFF)};
    std::memcpy(block.data() + kTranslationOffset, pair, sizeof pair);
    std::memcpy(block.data() + kTranslationOffset + 4, translation.data(), translation.size());
    for (const auto& [name, value] : version.strings) {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back(0);
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(0);
    }
    // An empty name marks the end of the strings; the loop in VerQueryValueA stops on it.
    block.push_back(0);
    const DWORD size = static_cast<DWORD>(block.size());
    // Filled in last, because the size is known only once the strings have been added.
    std::memcpy(block.data() + 4, &size, sizeof size);
    return block;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    LONG error = ERROR_SUCCESS;
    const auto bundle = BundleOfFile(fileName, &error);
    if (!bundle) {
        SetLastError(error);
        return 0;
    }
    // Builds the whole block just to measure it, so the size agrees with what GetFileVersionInfoA
    // later copies from the same builder.
    return static_cast<DWORD>(BuildBlock(*bundle->version).size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
    LONG error = ERROR_SUCCESS;
    const auto bundle = BundleOfFile(fileName, &error);
    if (!bundle) {
        SetLastError(error);
        return FALSE;
    }
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<BYTE> block = BuildBlock(*bundle->version);
    // The copy is all or nothing: a buffer that is too small is left untouched.
    if (size < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

// Answers are pointers into the caller's block, not copies, so they last only as long as that
// block does. A query that fails leaves `buffer` and `length` as they were.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr ||
        std::memcmp(block, kMagic, 4) != 0) {
        return FALSE;
    }
    auto* bytes = static_cast<BYTE*>(const_cast<void*>(block));
    DWORD size;
    // Copied out bytewise because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&size, bytes + 4, sizeof size);
    // The whole path is folded, including the string's name at its end, so the names in the block
    // are folded as well before they are compared.
    const std::string path = win32::FoldName(subBlock);
    auto answer = [&](void* at, UINT units) {
        *buffer = at;
        if (length != nullptr) {
            *length = units;
        }
        return TRUE;
    };
    if (path == "\\" || path.empty()) {
        return answer(bytes + kFixedOffset, sizeof(VS_FIXEDFILEINFO));
    }
    if (path == "\\VARFILEINFO\\TRANSLATION") {
        return answer(bytes + kTranslationOffset, 4);
    }
    const std::string prefix = "\\STRINGFILEINFO\\";
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return FALSE;
    }
    const std::string translation =
        win32::FoldName(reinterpret_cast<const char*>(bytes + kTranslationOffset + 4));
    const std::string rest = path.substr(prefix.size());
    // What remains must be the block's own translation, a backslash and at least one more
    // character: "040904E4\COMPANYNAME" passes with the backslash at index 8, while "040904E4\"
    // has no name and fails.
    if (rest.compare(0, translation.size(), translation) != 0 ||
        rest.size() <= translation.size() + 1 || rest[translation.size()] != '\\') {
        return FALSE;
    }
    const std::string wanted = rest.substr(translation.size() + 1);
    std::size_t at = kStringsOffset;
    while (at < size && bytes[at] != 0) {
        const char* name = reinterpret_cast<const char*>(bytes + at);
        const std::size_t nameLength = std::strlen(name);
        char* value = reinterpret_cast<char*>(bytes + at + nameLength + 1);
        const std::size_t valueLength = std::strlen(value);
        if (win32::FoldName(name) == wanted) {
            return answer(value, static_cast<UINT>(valueLength + 1));
        }
        // Steps over name, NUL, value and NUL: from 73, a name of 11 and a value of 5 characters
        // lead to 73 + 12 + 6 = 91.
        at += nameLength + 1 + valueLength + 1;
    }
    return FALSE;
}

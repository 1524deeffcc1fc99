// The A- and W-calls: names to UTF-8, results into the caller's buffers with Win32's size rules.
#include <cstring>
#include <optional>
#include <string>

#include "registry/core.h"
#include "registry/registry.h"
#include "registry/text.h"

using registry::Family;
using registry::StoredValue;

namespace {

std::string NameOf(LPCSTR name) {
    return name ? std::string(name) : std::string();
}
std::string NameOf(LPCWSTR name) {
    return name ? registry::WideToUtf8(std::u16string_view(name)) : std::string();
}
// A wide subkey path keeps "none" apart from "", since some calls treat them differently.
std::optional<std::string> PathOf(LPCWSTR path) {
    return path ? std::optional<std::string>(NameOf(path)) : std::nullopt;
}
const char* CString(const std::optional<std::string>& path) {
    return path ? path->c_str() : nullptr;
}

// Data out: a size query without a buffer, ERROR_MORE_DATA with the size needed when the buffer
// is short (its contents then untouched), else the bytes. The ANSI calls, as Win32's, end string
// data stored without its final NUL with exactly one where the buffer has room for it, so a
// caller that reads a C string never runs off the end; the size reported stays the stored one.
LONG CopyData(const StoredValue& value, Family family, LPBYTE out, LPDWORD size) {
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (!out) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(out, value.data.data(), needed);
    if (family == Family::Ansi && registry::IsStringType(value.type) && needed > 0 &&
        value.data.back() != 0 && *size > needed) {
        out[needed] = 0;
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// A name out, in characters of the family, with its terminating NUL; the count returned
// excludes the NUL.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD count) {
    if (name.size() + 1 > *count)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}
LONG CopyName(const std::string& name, LPWSTR out, LPDWORD count) {
    const std::u16string wide = registry::Utf8ToWide(name);
    if (wide.size() + 1 > *count)
        return ERROR_MORE_DATA;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *count = static_cast<DWORD>(wide.size());
    return ERROR_SUCCESS;
}

// Keys carry no class here: an empty one is reported where asked.
template <typename Char>
void EmptyClass(Char* out, LPDWORD count) {
    if (out && count && *count > 0)
        out[0] = 0;
    if (count)
        *count = 0;
}

template <typename Char>
LONG QueryValue(HKEY key, const Char* name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                LPDWORD size, Family family) {
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    StoredValue value;
    const LONG rc = registry::ReadValue(key, NameOf(name), family, &value);
    if (rc == ERROR_FILE_NOT_FOUND && !data && size)
        *size = 0;  // Win32 answers a size query for a missing value with 0
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = value.type;
    return CopyData(value, family, data, size);
}

template <typename Char>
LONG EnumKey(HKEY key, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, Char* keyClass,
             LPDWORD classCount) {
    if (reserved || !name || !nameCount)
        return ERROR_INVALID_PARAMETER;
    std::string found;
    const LONG rc = registry::EnumKey(key, index, &found);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (const LONG copied = CopyName(found, name, nameCount); copied != ERROR_SUCCESS) {
        return copied;
    }
    EmptyClass(keyClass, classCount);
    return ERROR_SUCCESS;
}

// As Win32: the type and the data's size come back even when the name or the data does not fit.
// A name that does not fit is not written and its count stays as the caller gave it; when only
// the data does not fit, the ANSI call leaves the name and its count alone too, while the wide
// call writes the name.
template <typename Char>
LONG EnumValue(HKEY key, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, LPDWORD type,
               LPBYTE data, LPDWORD size, Family family) {
    if (reserved || !name || !nameCount || (data && !size))
        return ERROR_INVALID_PARAMETER;
    StoredValue value;
    const LONG rc = registry::EnumValue(key, index, family, &value);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = value.type;
    const bool dataShort = data && *size < value.data.size();
    if (!dataShort || family == Family::Wide) {
        if (const LONG copied = CopyName(value.name, name, nameCount); copied != ERROR_SUCCESS) {
            if (size)
                *size = static_cast<DWORD>(value.data.size());
            return copied;
        }
    }
    return CopyData(value, family, data, size);
}

template <typename Char>
LONG QueryInfoKey(HKEY key, Char* keyClass, LPDWORD classCount, LPDWORD reserved, LPDWORD subKeys,
                  LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                  LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                  LPDWORD securityDescriptorSize, Family family) {
    if (reserved || (keyClass && !classCount))  // a class buffer of unknown length
        return ERROR_INVALID_PARAMETER;
    registry::KeyInfo info;
    const LONG rc = registry::QueryKeyInfo(key, family, &info);
    if (rc != ERROR_SUCCESS)
        return rc;
    EmptyClass(keyClass, classCount);
    if (subKeys)
        *subKeys = info.subKeys;
    if (maxSubKeyLength)
        *maxSubKeyLength = info.maxSubKeyLength;
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = info.values;
    if (maxValueNameLength)
        *maxValueNameLength = info.maxValueNameLength;
    if (maxValueLength)
        *maxValueLength = info.maxValueLength;
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return registry::OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    const auto path = PathOf(lpSubKey);
    return registry::OpenKey(hKey, CString(path), samDesired, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return registry::CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    const auto path = PathOf(lpSubKey);
    return registry::CreateKey(hKey, CString(path), samDesired, phkResult, lpdwDisposition);
}

LONG RegCloseKey(HKEY hKey) {
    return registry::CloseKey(hKey);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    return QueryValue(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData, Family::Ansi);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
    return QueryValue(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData, Family::Wide);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return registry::SetValue(hKey, NameOf(lpValueName), Family::Ansi, dwType, lpData, cbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return registry::SetValue(hKey, NameOf(lpValueName), Family::Wide, dwType, lpData, cbData);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return registry::DeleteValue(hKey, NameOf(lpValueName));
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return registry::DeleteValue(hKey, NameOf(lpValueName));
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return registry::DeleteKey(hKey, lpSubKey);
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    const auto path = PathOf(lpSubKey);
    return registry::DeleteKey(hKey, CString(path));
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME) {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME) {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                     lpcbData, Family::Ansi);
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData,
                     lpcbData, Family::Wide);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME) {
    return QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                        lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                        lpcbSecurityDescriptor, Family::Ansi);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME) {
    return QueryInfoKey(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                        lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                        lpcbSecurityDescriptor, Family::Wide);
}

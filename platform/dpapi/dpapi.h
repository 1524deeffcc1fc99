// The per-user data protection (CryptProtectData and CryptUnprotectData) for secrets a program
// keeps in the registry, such as WEP key texts. A protected blob is sealed with
// XChaCha20-Poly1305 (libsodium) under a key of the emulated user's own, so it opens only for
// that user and only unchanged: any other blob fails clearly instead of giving garbage.
//
// The user's key is 32 random bytes in "<state directory>/keys/user-<hex name>.key" beside the
// registry file: the directory mode 0700 and the file 0600, made on first use. A key file that
// others could read, or that another account owns, is refused rather than used, since its
// secret would no longer be the user's alone.
#pragma once

#include "win32/types.h"

using HLOCAL = void*;

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;

inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// The output's bytes are the caller's to free with LocalFree. Failures leave the output alone
// and set the last error: ERROR_INVALID_PARAMETER for missing blobs, ERROR_ACCESS_DENIED when
// the user's key cannot be made or read safely.
BOOL CryptProtectData(const DATA_BLOB* dataIn, LPCWSTR description, const DATA_BLOB* entropy,
                      PVOID reserved, PVOID prompt, DWORD flags, DATA_BLOB* dataOut);
// ERROR_BAD_FORMAT for bytes that are not a protected blob at all (plain text stored earlier);
// ERROR_INVALID_DATA for a protected blob that does not open: changed, another user's, or
// protected with other entropy. The description is not kept: a requested one comes back null.
BOOL CryptUnprotectData(const DATA_BLOB* dataIn, LPWSTR* description, const DATA_BLOB* entropy,
                        PVOID reserved, PVOID prompt, DWORD flags, DATA_BLOB* dataOut);

HLOCAL LocalFree(HLOCAL memory);

/*
 * Encrypts and decrypts data blobs with a random key kept per user in a "keys" directory beside
 * the registry database. Both directions check their arguments, load the key (creating it on first
 * use), rebuild the same associated data and run XChaCha20-Poly1305 over the payload. Output
 * buffers come from malloc and belong to the caller, who releases them with LocalFree. Errors are
 * reported as FALSE plus the last-error value.
 */
#include "dpapi/dpapi.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "win32/errors.h"

namespace {

// A blob: magic, format version, nonce, then the sealed bytes (the tag included).
constexpr BYTE kMagic[4] = {'R', 'V', 'D', 'P'};
// The version is written into the header and covered by the tag; a blob carrying another value is
// rejected with ERROR_BAD_FORMAT.
constexpr BYTE kVersion = 1;
constexpr size_t kHeaderSize = sizeof(kMagic) + 1;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// Key material for a single call; the destructor wipes the bytes on every return path, including
// failures.
struct UserKey {
    BYTE bytes[kKeySize];
    std::string user;  // folded, bound into every blob as associated data
    ~UserKey() { sodium_memzero(bytes, sizeof bytes); }
};

// Folds only ASCII letters, so "bob" and "BOB" share a key file and associated data while other
// bytes stay as they are. An empty result means no user could be determined, which LoadOrMakeKey
// treats as failure.
std::string FoldedUser() {
    std::string user;
    if (RegistryGetUser(&user) != ERROR_SUCCESS) {
        return {};
    }
    for (char& c : user) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return user;
}

// The name is hex, so no user name can reach outside the keys directory.
std::filesystem::path KeyPathFor(const std::string& user) {
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    // Unsigned, so that bytes above 0x7F still index the digit table correctly. "BOB" becomes
    // 424f42, giving user-424f42.key.
    for (unsigned char c : user) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    const std::filesystem::path database(RegistryGetDatabasePath());
    return database.parent_path() / "keys" / ("user-" + hex + ".key");
}

// Reads the key only from a regular file of ours that nobody else can read.
bool ReadKeyFile(int fd, BYTE* key) {
    // Checking the open descriptor rather than the path ensures that the file examined is the file
    // read. The size must match exactly, so a partly written key is refused.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0 || status.st_size != static_cast<off_t>(kKeySize)) {
        return false;
    }
    return ::read(fd, key, kKeySize) == static_cast<ssize_t>(kKeySize);
}

// Fills in the user and key, trying to create the file first and reading the existing one only
// when creation reports EEXIST. Any other error fails the call rather than falling back to a
// different key.
bool LoadOrMakeKey(UserKey& key) {
    // sodium_init returns 1 when already initialised, so only negative values are failures.
    if (sodium_init() < 0) {
        return false;
    }
    key.user = FoldedUser();
    if (key.user.empty()) {
        return false;
    }
    const std::filesystem::path path = KeyPathFor(key.user);
    const std::string directory = path.parent_path().string();
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // lstat does not follow a symbolic link, so a link in place of the directory fails the S_ISDIR
    // test. An existing directory must also belong to this user and be closed to group and others.
    struct stat folder {};
    if (::lstat(directory.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0) {
        return false;
    }
    // Made with O_EXCL, so two processes making it at once end up reading one key.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        randombytes_buf(key.bytes, sizeof key.bytes);
        const bool written =
            ::write(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes) &&
            ::fsync(fd) == 0;
        ::close(fd);
        // A short file left behind would make each later call hit EEXIST and then fail the size
        // check.
        if (!written) {
            ::unlink(path.c_str());
        }
        return written;
    }
    if (errno != EEXIST) {
        return false;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool read = ReadKeyFile(fd, key.bytes);
    ::close(fd);
    return read;
}

// What the tag also covers: the blob's header, the user and the caller's entropy.
std::vector<BYTE> AssociatedData(const UserKey& key, const DATA_BLOB* entropy) {
    std::vector<BYTE> data(kMagic, kMagic + sizeof kMagic);
    data.push_back(kVersion);
    data.insert(data.end(), key.user.begin(), key.user.end());
    // The zero byte separates user from entropy; without it, user "AB" with entropy "C" would
    // yield the same bytes as user "A" with entropy "BC". Null and zero-length entropy give
    // identical data.
    data.push_back(0);
    if (entropy != nullptr && entropy->pbData != nullptr) {
        data.insert(data.end(), entropy->pbData, entropy->pbData + entropy->cbData);
    }
    return data;
}

BOOL Fail(LONG error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

}  // namespace

// The description and the other unnamed arguments are ignored. dataOut is written only on success.
BOOL CryptProtectData(const DATA_BLOB* dataIn, LPCWSTR, const DATA_BLOB* entropy, PVOID, PVOID,
                      DWORD, DATA_BLOB* dataOut) {
    if (dataIn == nullptr || dataOut == nullptr || (dataIn->pbData == nullptr && dataIn->cbData)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    UserKey key;
    if (!LoadOrMakeKey(key)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Ten bytes of input need 5 + 24 + 10 + 16 = 55 bytes.
    const size_t size = kHeaderSize + kNonceSize + dataIn->cbData + kTagSize;
    auto* out = static_cast<BYTE*>(std::malloc(size));
    if (out == nullptr) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::memcpy(out, kMagic, sizeof kMagic);
    out[sizeof kMagic] = kVersion;
    BYTE* nonce = out + kHeaderSize;
    // Each blob needs a fresh nonce, since reusing one under the same key breaks the cipher's
    // guarantees. It is stored in the clear because decryption needs it.
    randombytes_buf(nonce, kNonceSize);
    const std::vector<BYTE> associated = AssociatedData(key, entropy);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderSize + kNonceSize, &sealed,
                                               dataIn->pbData, dataIn->cbData, associated.data(),
                                               associated.size(), nullptr, nonce, key.bytes);
    dataOut->cbData = static_cast<DWORD>(size);
    dataOut->pbData = out;
    return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB* dataIn, LPWSTR* description, const DATA_BLOB* entropy,
                        PVOID, PVOID, DWORD, DATA_BLOB* dataOut) {
    if (dataIn == nullptr || dataOut == nullptr || (dataIn->pbData == nullptr && dataIn->cbData)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The length test must come first: it keeps the header comparisons within the input and the
    // later subtractions from wrapping. The minimum, 45 bytes, is a sealed empty secret.
    if (dataIn->cbData < kHeaderSize + kNonceSize + kTagSize ||
        std::memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0 ||
        dataIn->pbData[sizeof kMagic] != kVersion) {
        return Fail(ERROR_BAD_FORMAT);
    }
    UserKey key;
    // If the key file is gone, this makes a new key, and the blob then fails authentication below
    // with ERROR_INVALID_DATA rather than ERROR_ACCESS_DENIED.
    if (!LoadOrMakeKey(key)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const BYTE* nonce = dataIn->pbData + kHeaderSize;
    const BYTE* sealed = nonce + kNonceSize;
    const size_t sealedSize = dataIn->cbData - kHeaderSize - kNonceSize;
    // One byte more than the plain text, so an empty secret still gets a buffer of its own.
    auto* out = static_cast<BYTE*>(std::malloc(sealedSize - kTagSize + 1));
    if (out == nullptr) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const std::vector<BYTE> associated = AssociatedData(key, entropy);
    unsigned long long opened = 0;
    // A different key, user or entropy and altered bytes all end here alike, and the buffer is
    // freed before dataOut is touched.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out, &opened, nullptr, sealed, sealedSize,
                                                   associated.data(), associated.size(), nonce,
                                                   key.bytes) != 0) {
        std::free(out);
        return Fail(ERROR_INVALID_DATA);
    }
    if (description != nullptr) {
        *description = nullptr;
    }
    dataOut->cbData = static_cast<DWORD>(opened);
    dataOut->pbData = out;
    return TRUE;
}

// Pairs with the malloc calls above; null is accepted, and the result is always null.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

// The per-user data protection: a secret opens again only for its user and only unchanged;
// anything else fails clearly; the user's key stays readable by its owner alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dpapi/dpapi.h"
#include "registry/registry.h"
#include "win32/errors.h"

namespace {

// Checks the protection calls end to end against a throwaway registry, so the tests leave no keys
// behind. SetUp gives each test a fresh directory and the user Alice; TearDown removes it together
// with the key files made there. Tests turn strings into blobs with Protect and back with
// Unprotect, which reports a failure as text so that a secret and an error compare in the same
// way. Changing the registry user in mid-test changes whose key the next call uses.
class DataProtectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dpapi-test-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array, not a pointer to a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        // The key directory lies beside the registry file, so this path also decides where the
        // keys go; it is set before a test can make one.
        ASSERT_EQ(RegistrySetDatabasePath((directory / "registry.db").c_str()), ERROR_SUCCESS);
        ASSERT_EQ(RegistrySetUser("Alice"), ERROR_SUCCESS);
    }
    void TearDown() override {
        RegistrySetDatabasePath(nullptr);
        std::filesystem::remove_all(directory);
    }

    // A null entropy passes no entropy blob at all. If the call fails, the zeroed output stays as
    // it was and the result is an empty vector.
    static std::vector<BYTE> Protect(const std::string& secret, const char* entropy = nullptr) {
        DATA_BLOB in{static_cast<DWORD>(secret.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
        DATA_BLOB extra{entropy ? static_cast<DWORD>(std::strlen(entropy)) : 0,
                        reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
        DATA_BLOB out{};
        EXPECT_TRUE(CryptProtectData(&in, u"key", entropy ? &extra : nullptr, nullptr, nullptr,
                                     CRYPTPROTECT_UI_FORBIDDEN, &out));
        std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return blob;
    }
    // The secret, or the last error as text ("error 13").
    static std::string Unprotect(std::vector<BYTE> blob, const char* entropy = nullptr) {
        DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
        DATA_BLOB extra{entropy ? static_cast<DWORD>(std::strlen(entropy)) : 0,
                        reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
        // The 7 is a marker: a failing call that cleared the size to zero would be noticed too.
        DATA_BLOB out{7, nullptr};
        if (!CryptUnprotectData(&in, nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0,
                                &out)) {
            EXPECT_EQ(out.cbData, 7u) << "a failure leaves the output alone";
            return "error " + std::to_string(GetLastError());
        }
        std::string secret(reinterpret_cast<char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return secret;
    }

    std::filesystem::path directory;
};

TEST_F(DataProtectionTest, ASecretOpensForItsUserAndIsNotKeptInTheClear) {
    const std::vector<BYTE> blob = Protect("0a1b2c3d4e");
    const std::string bytes(blob.begin(), blob.end());
    EXPECT_EQ(bytes.find("0a1b2c3d4e"), std::string::npos);
    EXPECT_NE(Protect("0a1b2c3d4e"), blob) << "a fresh nonce every time";
    EXPECT_EQ(Unprotect(blob), "0a1b2c3d4e");
    EXPECT_EQ(Unprotect(Protect("")), "");
}

TEST_F(DataProtectionTest, AnythingButTheUnchangedBlobOfThisUserFailsClearly) {
    const std::vector<BYTE> blob = Protect("Secret", "entropy");
    const std::string invalid = "error " + std::to_string(ERROR_INVALID_DATA);
    // Offsets 0 to 4 may also answer with error 11, ERROR_BAD_FORMAT; from offset 5 on, nothing
    // but ERROR_INVALID_DATA passes.
    for (size_t at = 0; at < blob.size(); ++at) {
        std::vector<BYTE> changed = blob;
        changed[at] ^= 0x01;
        const std::string result = Unprotect(changed, "entropy");
        // The header's bytes make it no protected blob at all; every other byte fails the tag.
        EXPECT_TRUE(result == invalid || (at < 5 && result == "error 11")) << "byte " << at;
    }
    EXPECT_EQ(Unprotect(blob, "other"), invalid);
    std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
    EXPECT_EQ(Unprotect(cut, "entropy"), invalid);
    ASSERT_EQ(RegistrySetUser("Bob"), ERROR_SUCCESS);
    EXPECT_EQ(Unprotect(blob, "entropy"), invalid) << "Bob has a key of his own";
    ASSERT_EQ(RegistrySetUser("alice"), ERROR_SUCCESS);
    EXPECT_EQ(Unprotect(blob, "entropy"), "Secret") << "user names ignore case";
}

TEST_F(DataProtectionTest, PlainTextIsNoProtectedBlob) {
    const std::string plain = "0a1b2c3d4e plain text stored before protection";
    EXPECT_EQ(Unprotect(std::vector<BYTE>(plain.begin(), plain.end())),
              "error " + std::to_string(ERROR_BAD_FORMAT));
}

TEST_F(DataProtectionTest, TheUsersKeyIsReadableByItsOwnerOnly) {
    Protect("x");
    const std::filesystem::path keys = directory / "keys";
    struct stat status {};
    ASSERT_EQ(::stat(keys.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The name is the upper-case user name in hex, two digits a letter: A is 41, L 4c, I 49, C 43,
    // E 45. Alice and alice thus share one key file.
    const std::filesystem::path key = keys / "user-414c494345.key";  // "ALICE"
    ASSERT_EQ(::stat(key.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    // A key others could have read is no longer the user's secret: it is not used.
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    // Calls the function directly, because the Protect helper expects success.
    DATA_BLOB in{1, reinterpret_cast<BYTE*>(const_cast<char*>("x"))};
    DATA_BLOB out{};
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace

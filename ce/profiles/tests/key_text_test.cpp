// Key texts in the profile store: protected for the user who stored them, plain text stored
// earlier still read, and a protected value that does not open refused.
#include <gtest/gtest.h>

#include "key_text.h"
#include "registry/registry.h"
#include "store_fixture.h"

namespace {

class KeyTextTest : public CeStoreFixture {};

TEST_F(KeyTextTest, AProtectedKeyTextReadsBackForItsUserOnly) {
    std::vector<BYTE> stored;
    ASSERT_TRUE(ProtectKeyText(u"0a1b2c3d4e", &stored));
    std::u16string text;
    ASSERT_TRUE(ReadKeyText(REG_BINARY, stored.data(), static_cast<DWORD>(stored.size()), &text));
    EXPECT_EQ(text, u"0a1b2c3d4e");

    std::vector<BYTE> changed = stored;
    changed[changed.size() / 2] ^= 0x20;
    text = u"kept";
    EXPECT_FALSE(
        ReadKeyText(REG_BINARY, changed.data(), static_cast<DWORD>(changed.size()), &text));
    EXPECT_EQ(text, u"kept");
    ASSERT_EQ(RegistrySetUser("Guest"), ERROR_SUCCESS);
    EXPECT_FALSE(ReadKeyText(REG_BINARY, stored.data(), static_cast<DWORD>(stored.size()), &text));
}

TEST_F(KeyTextTest, APlainTextValueStoredEarlierIsStillRead) {
    const char16_t plain[] = u"Kestrin12345";  // with its NUL, as REG_SZ keeps it
    std::u16string text;
    ASSERT_TRUE(ReadKeyText(REG_SZ, reinterpret_cast<const BYTE*>(plain), sizeof plain, &text));
    EXPECT_EQ(text, u"Kestrin12345");
    // The same bytes without the type that says so are no protected key: refused.
    EXPECT_FALSE(
        ReadKeyText(REG_BINARY, reinterpret_cast<const BYTE*>(plain), sizeof plain, &text));
}

}  // namespace

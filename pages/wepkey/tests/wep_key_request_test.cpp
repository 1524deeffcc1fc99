// Keys as typed: the kind by length, the NDIS_802_11_WEP built from them, and texts that are too
// long, odd or not hexadecimal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wep_key_request.h"

namespace {

// Copies the four bytes instead of casting the pointer, since a byte array need not be aligned for
// a ULONG. Offsets 0, 4 and 8 hold the total length, the key index and the key length.
ULONG Field(const BYTE (&area)[KeyRequestBytes], size_t offset) {
    ULONG value = 0;
    std::memcpy(&value, area + offset, 4);
    return value;
}

TEST(WepKeyRequestTest, LengthsGiveKindAndKeyBytes) {
    // Ten hexadecimal digits and five characters both give 5 key bytes, yet they are different
    // choices in the size list.
    const struct {
        size_t length;
        BYTE choice;
        ULONG keyLength;
    } cases[] = {
        {5, 1, 5}, {10, 2, 5}, {13, 3, 13}, {26, 4, 13}, {29, 5, 29}, {58, 6, 29},
        {0, 0, 0}, {4, 0, 0},  {11, 0, 0},  {127, 0, 0}, {261, 1, 0}};  // the list's byte wraps at
                                                                        // 256; no key is that long
    for (const auto& c : cases) {
        EXPECT_EQ(KeySizeChoiceOfLength(c.length), c.choice) << c.length;
        EXPECT_EQ(KeyLengthOfText(c.length), c.keyLength) << c.length;
    }
}

TEST(WepKeyRequestTest, HexadecimalAndCharacterKeysAreLaidOutAsTheRequestWantsThem) {
    BYTE area[KeyRequestBytes];
    // Mixed case is accepted. Key 0 is not the default key 1, so the index stays without the
    // transmit bit.
    ASSERT_EQ(BuildKeyRequest("0a1B2c3D4e", 0, 1, area), KeyRequestResult::Built);
    EXPECT_EQ(Field(area, 0), 17u);  // 12 + 5
    EXPECT_EQ(Field(area, 4), 0u);
    EXPECT_EQ(Field(area, 8), 5u);
    // The sixth byte checks the zero that follows the five key bytes.
    const BYTE hex[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0};
    EXPECT_EQ(std::memcmp(area + 12, hex, sizeof hex), 0);

    // 13 characters go as characters, however hexadecimal they look.
    ASSERT_EQ(BuildKeyRequest("0123456789abc", 2, 2, area), KeyRequestResult::Built);
    EXPECT_EQ(Field(area, 0), 25u);
    // Key 2 is also the default, so the top bit is added to the index.
    EXPECT_EQ(Field(area, 4), 0x80000002u);
    EXPECT_EQ(Field(area, 8), 13u);
    EXPECT_EQ(std::memcmp(area + 12, "0123456789abc", 14), 0);

    // 58 digits make 29 bytes, the longest key: 12 + 29 = 41.
    ASSERT_EQ(BuildKeyRequest(std::string(58, 'f'), 3, 0, area), KeyRequestResult::Built);
    EXPECT_EQ(Field(area, 0), 41u);
    EXPECT_EQ(Field(area, 8), 29u);
    EXPECT_EQ(area[12 + 28], 0xFF);
    EXPECT_EQ(area[12 + 29], 0);
}

TEST(WepKeyRequestTest, BadTextsBuildNothing) {
    BYTE area[KeyRequestBytes];
    // The bad digit comes last, after four good pairs have been converted.
    EXPECT_EQ(BuildKeyRequest("0a1b2c3d4g", 0, 0, area), KeyRequestResult::NotHexadecimal);
    // The space counts towards the ten characters, so the length passes and the digit check has to
    // refuse it.
    EXPECT_EQ(BuildKeyRequest("0a 1b2c3d4", 0, 0, area), KeyRequestResult::NotHexadecimal);
    EXPECT_EQ(BuildKeyRequest("abcdef", 0, 0, area), KeyRequestResult::InvalidLength);
    EXPECT_EQ(BuildKeyRequest("", 0, 0, area), KeyRequestResult::InvalidLength);
    EXPECT_EQ(BuildKeyRequest(std::string(300, 'a'), 0, 0, area), KeyRequestResult::InvalidLength);
}

TEST(WepKeyRequestTest, AKeyBufferWithoutItsZeroIsReadWithinItsBytes) {
    char buffer[KeyTextBytes];
    std::memset(buffer, 'k', sizeof buffer);
    // No NUL is found, so the length stops one short of the buffer.
    EXPECT_EQ(KeyTextOf(buffer).size(), 127u);
    std::strcpy(buffer, "abcde");
    EXPECT_EQ(KeyTextOf(buffer), "abcde");
}

}  // namespace

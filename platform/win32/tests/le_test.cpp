/*
 * Checks the little-endian load and store helpers at two levels: raw pointer functions evaluated
 * at compile time, and offset-based functions that take a buffer and refuse a field that does not
 * fit. Reads report refusal with an empty optional and writes with false. The tests place fields
 * at odd offsets and compare whole buffers, so a misplaced, swapped or extra byte shows up.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "win32/le.h"

namespace {

// Evaluated by the compiler: the constexpr path must agree with the layout on the wire.
constexpr ULONG ConstantLoad() {
    // The field starts at offset 1, unaligned, between two guard bytes. Bytes 78 56 34 12 give
    // 0x12345678, and a load that strayed by one would pick up AA or BB.
    std::array<BYTE, 6> bytes{0xAA, 0x78, 0x56, 0x34, 0x12, 0xBB};
    return le::LoadU32(bytes.data() + 1);
}
static_assert(ConstantLoad() == 0x12345678);

constexpr bool ConstantRoundTrip() {
    std::array<BYTE, 9> bytes{};
    // In two's complement -2 is FE followed by seven FF bytes, so index 1 holds the low byte and
    // index 8 the high one. Index 0 must stay zero.
    le::StoreI64(bytes.data() + 1, -2);
    return le::LoadI64(bytes.data() + 1) == -2 && bytes[1] == 0xFE && bytes[8] == 0xFF &&
           bytes[0] == 0;
}
static_assert(ConstantRoundTrip());

TEST(LittleEndian, FieldsAreStoredLowByteFirstAtAnyOffset) {
    // The fields lie back to back at bytes 1-2, 3-6, 7-14 and 15. Byte 0 is not written and must
    // remain 0.
    std::array<BYTE, 16> buffer{};
    ASSERT_TRUE(le::WriteU16(buffer, 1, 0x0102));
    ASSERT_TRUE(le::WriteU32(buffer, 3, 0x03040506));
    ASSERT_TRUE(le::WriteU64(buffer, 7, 0x0708090A0B0C0D0Eull));
    ASSERT_TRUE(le::WriteU8(buffer, 15, 0x0F));
    const std::array<BYTE, 16> expected{0x00, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x0E,
                                        0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07, 0x0F};
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(le::ReadU16(buffer, 1), 0x0102);
    EXPECT_EQ(le::ReadU32(buffer, 3), 0x03040506u);
    EXPECT_EQ(le::ReadU64(buffer, 7), 0x0708090A0B0C0D0Eull);
    EXPECT_EQ(le::ReadU8(buffer, 15), 0x0F);
}

TEST(LittleEndian, SignedValuesRoundTrip) {
    std::array<BYTE, 15> buffer{};
    ASSERT_TRUE(le::WriteI8(buffer, 0, -1));
    ASSERT_TRUE(le::WriteI16(buffer, 1, -300));
    ASSERT_TRUE(le::WriteI32(buffer, 3, -60));  // an RSSI in dBm
    ASSERT_TRUE(le::WriteI64(buffer, 7, std::numeric_limits<LONGLONG>::min()));
    EXPECT_EQ(le::ReadI8(buffer, 0), -1);
    EXPECT_EQ(le::ReadI16(buffer, 1), -300);
    EXPECT_EQ(le::ReadI32(buffer, 3), -60);
    EXPECT_EQ(le::ReadI64(buffer, 7), std::numeric_limits<LONGLONG>::min());
    // The same four bytes read as unsigned: 2^32 - 60 is 0xFFFFFFC4.
    EXPECT_EQ(le::ReadU32(buffer, 3), 0xFFFFFFC4u);
}

TEST(LittleEndian, FieldsReachingPastTheBufferAreRefused) {
    std::array<BYTE, 8> buffer{1, 2, 3, 4, 5, 6, 7, 8};
    const std::array<BYTE, 8> untouched = buffer;
    // Offsets near this value make offset + width wrap to a small number: huge + 2 becomes 1, huge
    // - 1 + 2 becomes 0 and huge - 3 + 8 becomes 4. A bounds check that compared the sum with the
    // size would accept all three.
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();

    EXPECT_TRUE(le::ReadU32(buffer, 4).has_value());  // ends exactly at the end
    EXPECT_FALSE(le::ReadU32(buffer, 5).has_value());
    EXPECT_FALSE(le::ReadU8(buffer, 8).has_value());
    EXPECT_FALSE(le::ReadU64(buffer, 1).has_value());
    EXPECT_FALSE(le::ReadU16(buffer, huge).has_value());  // offset + width wraps
    EXPECT_FALSE(le::ReadU16(buffer, huge - 1).has_value());
    EXPECT_FALSE(le::ReadU8(std::span<const BYTE>{}, 0).has_value());

    // Three of the four bytes would fit here, so the final comparison also shows that a refused
    // write leaves no partial field behind.
    EXPECT_FALSE(le::WriteU32(buffer, 5, 0));
    EXPECT_FALSE(le::WriteU64(buffer, huge - 3, 0));
    EXPECT_FALSE(le::WriteI16(buffer, 7, 0));
    EXPECT_EQ(buffer, untouched);
}

}  // namespace

/*
 * Checks the counted-string routines: initialising from literals, converting between ANSI and
 * UTF-16, comparing and copying. Lengths are in bytes throughout, so a UTF-16 character counts as
 * two, and results are read back by length because a NUL is not guaranteed. Conversions run both
 * ways of providing memory: a buffer the routine allocates, which the test frees, and one supplied
 * by the caller with a fixed capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "ddk/ke.h"

namespace {
// Takes exactly Length bytes, so it also reads strings that have no NUL behind them.
std::u16string Text(const UNICODE_STRING& s) {
    return {s.Buffer, s.Length / sizeof(WCHAR)};
}
}  // namespace

TEST(RtlString, InitCountsBytesWithoutTheNul) {
    UNICODE_STRING u;
    // Fifteen characters give 30 bytes, and MaximumLength adds two for the NUL.
    RtlInitUnicodeString(&u, u"\\Device\\Ferrox5");
    EXPECT_EQ(u.Length, 30);
    EXPECT_EQ(u.MaximumLength, 32);
    RtlInitUnicodeString(&u, nullptr);
    EXPECT_EQ(u.Length, 0);
    EXPECT_EQ(u.Buffer, nullptr);
    ANSI_STRING a;
    RtlInitAnsiString(&a, "abc");
    EXPECT_EQ(a.Length, 3);
    EXPECT_EQ(a.MaximumLength, 4);
}

TEST(RtlString, AnsiToUnicodeAllocatesWithNulAndRoundTrips) {
    ANSI_STRING name;
    RtlInitAnsiString(&name, "\\Device\\{AB-\xE9}");
    UNICODE_STRING wide{};
    ASSERT_EQ(RtlAnsiStringToUnicodeString(&wide, &name, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(Text(wide), u"\\Device\\{AB-\u00E9}");
    // Length / 2 indexes the character just past the text.
    EXPECT_EQ(wide.Buffer[wide.Length / 2], 0);

    ANSI_STRING back{};
    ASSERT_EQ(RtlUnicodeStringToAnsiString(&back, &wide, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(std::string(back.Buffer), "\\Device\\{AB-\xE9}");
    RtlFreeUnicodeString(&wide);
    RtlFreeAnsiString(&back);
    EXPECT_EQ(wide.Buffer, nullptr);
}

TEST(RtlString, ConversionIntoACallersBufferChecksItsSize) {
    ANSI_STRING name;
    RtlInitAnsiString(&name, "abcd");
    WCHAR storage[4];
    UNICODE_STRING exact{0, sizeof(storage), storage};  // fits, but no room for a NUL
    EXPECT_EQ(RtlAnsiStringToUnicodeString(&exact, &name, FALSE), STATUS_SUCCESS);
    EXPECT_EQ(Text(exact), u"abcd");
    // Six bytes hold three characters, but "abcd" needs eight.
    UNICODE_STRING small{0, 6, storage};
    EXPECT_EQ(RtlAnsiStringToUnicodeString(&small, &name, FALSE), STATUS_BUFFER_OVERFLOW);

    // A character with no ANSI counterpart becomes a question mark instead of failing the
    // conversion.
    UNICODE_STRING wide;
    RtlInitUnicodeString(&wide, u"x\u4E2Dy");
    CHAR narrow[8];
    ANSI_STRING out{0, sizeof(narrow), narrow};
    ASSERT_EQ(RtlUnicodeStringToAnsiString(&out, &wide, FALSE), STATUS_SUCCESS);
    EXPECT_STREQ(narrow, "x?y");
}

TEST(RtlString, EqualComparesLengthAndOptionallyCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool caseInsensitive;
        bool equal;
    };
    // The accented pair shows that case folding must reach beyond ASCII.
    const Case cases[] = {
        {u"\\Device\\{Abc}", u"\\DEVICE\\{aBC}", true, true},
        {u"\\Device\\{Abc}", u"\\DEVICE\\{aBC}", false, false},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", true, true},
        {u"abc", u"abcd", true, false},
        {u"", u"", false, true},
    };
    for (const Case& c : cases) {
        UNICODE_STRING a, b;
        RtlInitUnicodeString(&a, c.a);
        RtlInitUnicodeString(&b, c.b);
        EXPECT_EQ(RtlEqualUnicodeString(&a, &b, c.caseInsensitive), c.equal)
            << std::string(c.a, c.a + a.Length / 2);
    }
}

TEST(RtlString, CopyTruncatesToTheDestination) {
    UNICODE_STRING source;
    RtlInitUnicodeString(&source, u"Ferrox5");
    WCHAR storage[5] = {1, 1, 1, 1, 1};
    // Seven bytes round down to six, so storage[3] must keep its 1.
    UNICODE_STRING destination{0, 7, storage};  // an odd size holds three whole characters
    RtlCopyUnicodeString(&destination, &source);
    EXPECT_EQ(Text(destination), u"Fer");
    EXPECT_EQ(storage[3], 1);  // no room for a NUL behind the bytes it may use
    // A null source empties the destination.
    RtlCopyUnicodeString(&destination, nullptr);
    EXPECT_EQ(destination.Length, 0);
}

// What the calls write into a caller's buffers where Win32's rules are easy to get wrong: string
// data stored without its NUL, names or data that do not fit while enumerating, a missing value's
// size and a class buffer without its length.
#include <cstring>
#include <string>
#include <vector>

#include "registry_fixture.h"

namespace {

// Marks data buffers with a filler byte, lets the value calls write into them, then compares the
// result to find stray or missing bytes. Two tables drive the first two tests: a row gives the
// stored bytes or the room offered together with what must come back, and one loop sends A rows
// and W rows to their own calls. The last two tests need no table and check the size and class
// arguments directly. Each test works on a key of its own and closes it at the end.
constexpr BYTE kUntouched = 0xBD;

// The expected bytes number room + 1 in each row, because the test sizes its buffer from them; a
// new row that breaks this would hide an overrun or report a false one.
struct TerminationCase {
    const char* name;
    bool wide;  // written and read by the W calls, else by the A calls
    DWORD type;
    std::string stored;
    DWORD room;  // the size the caller gives
    // What the buffer holds afterwards, as far as the size given and one byte past it.
    std::vector<BYTE> expected;
};

// Takes a std::string so that NULs inside the stored bytes survive. A literal with NULs needs its
// length spelled out, as in std::string("ab\0", 3), since conversion from a plain pointer stops at
// the first NUL.
std::vector<BYTE> Then(const std::string& bytes, std::initializer_list<BYTE> tail) {
    std::vector<BYTE> all(bytes.begin(), bytes.end());
    all.insert(all.end(), tail);
    return all;
}

// The length 8 counts six letters and two inner NULs; without it the string would end after "Aa".
const std::string kMulti("Aa\0Bb\0Cc", 8);  // the last string without its NUL and no final NUL

// With 9 bytes stored and room for 10, byte 9 becomes NUL and byte 10 keeps the filler; with room
// for 9 nothing is added. The multi string has room for two more bytes but gets one. The wide row
// stores "ab" as UTF-16 without its NUL, and the two free bytes stay untouched.
const TerminationCase kTerminationCases[] = {
    {"sz without NUL, room for one more", false, REG_SZ, "FullStrin", 10,
     Then("FullStrin", {0, kUntouched})},
    {"sz without NUL, exact room", false, REG_SZ, "FullStrin", 9, Then("FullStrin", {kUntouched})},
    {"sz with NUL is not given a second", false, REG_SZ, std::string("ab\0", 3), 6,
     Then(std::string("ab\0", 3), {kUntouched, kUntouched, kUntouched, kUntouched})},
    {"expand sz without NUL", false, REG_EXPAND_SZ, "%SystemRoot%", 13,
     Then("%SystemRoot%", {0, kUntouched})},
    {"multi sz gets exactly one NUL", false, REG_MULTI_SZ, kMulti, 10,
     Then(kMulti, {0, kUntouched, kUntouched})},
    {"empty sz leaves the buffer alone",
     false,
     REG_SZ,
     "",
     2,
     {kUntouched, kUntouched, kUntouched}},
    {"binary is never terminated", false, REG_BINARY, "ab", 4,
     Then("ab", {kUntouched, kUntouched, kUntouched})},
    {"wide calls add nothing", true, REG_SZ, std::string("a\0b\0", 4), 6,
     Then(std::string("a\0b\0", 4), {kUntouched, kUntouched, kUntouched})},
};

// A caller written for Win32 may read string data as a C string whenever its buffer had room for
// the NUL; both ANSI calls that return data must then end it.
TEST_F(RegistryTest, StringDataWithoutItsNulIsEndedWhereTheBufferHasRoom) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Termination");
    // The rows overwrite the same value "v", so the key holds a single value and index 0 finds it
    // when enumerating.
    for (const TerminationCase& c : kTerminationCases) {
        SCOPED_TRACE(c.name);
        const auto* stored = reinterpret_cast<const BYTE*>(c.stored.data());
        const auto storedSize = static_cast<DWORD>(c.stored.size());
        ASSERT_EQ(c.wide ? RegSetValueExW(key, u"v", 0, c.type, stored, storedSize)
                         : RegSetValueExA(key, "v", 0, c.type, stored, storedSize),
                  ERROR_SUCCESS);
        for (bool enumerate : {false, true}) {
            SCOPED_TRACE(enumerate ? "RegEnumValue" : "RegQueryValueEx");
            // The buffer is one byte longer than the call is told, so a NUL written past the
            // stated room changes a byte the test can see.
            std::vector<BYTE> buffer(c.expected.size(), kUntouched);
            // The call replaces the size with its answer, so it has to be set again before the
            // next call.
            DWORD size = c.room;
            LONG rc = ERROR_SUCCESS;
            if (enumerate) {
                char16_t wideName[4];
                char name[4];
                // Counted in characters, so 4 is right for both name buffers; "v" and its NUL take
                // two.
                DWORD nameCount = 4;
                rc = c.wide ? RegEnumValueW(key, 0, wideName, &nameCount, nullptr, nullptr,
                                            buffer.data(), &size)
                            : RegEnumValueA(key, 0, name, &nameCount, nullptr, nullptr,
                                            buffer.data(), &size);
            } else {
                rc = c.wide ? RegQueryValueExW(key, u"v", nullptr, nullptr, buffer.data(), &size)
                            : RegQueryValueExA(key, "v", nullptr, nullptr, buffer.data(), &size);
            }
            ASSERT_EQ(rc, ERROR_SUCCESS);
            // An added NUL is not counted: "FullStrin" reports 9 even when ten bytes were written.
            EXPECT_EQ(size, storedSize) << "the size stays the stored one";
            EXPECT_EQ(buffer, c.expected);
        }
    }
    RegCloseKey(key);
}

// The A and W rows differ when only the data is short: W still delivers the name and sets the
// count to 4, while A delivers no name and leaves the count at the 20 it was given.
struct EnumCase {
    const char* name;
    bool wide;
    DWORD nameRoom;  // characters
    DWORD dataRoom;  // bytes
    LONG result;
    DWORD nameCount;  // afterwards
    bool nameWritten;
    bool dataWritten;
};

// The value "Test" holds "foobar" with its NUL: 7 bytes to the A calls, 14 to the W calls.
const EnumCase kEnumCases[] = {
    {"A name and data short", false, 2, 2, ERROR_MORE_DATA, 2, false, false},
    {"A name short", false, 3, 20, ERROR_MORE_DATA, 3, false, false},
    {"A name of no room", false, 0, 20, ERROR_MORE_DATA, 0, false, false},
    {"A data short", false, 20, 2, ERROR_MORE_DATA, 20, false, false},
    {"A both fit", false, 20, 20, ERROR_SUCCESS, 4, true, true},
    {"W name and data short", true, 2, 2, ERROR_MORE_DATA, 2, false, false},
    {"W name short", true, 3, 40, ERROR_MORE_DATA, 3, false, false},
    {"W data short", true, 20, 2, ERROR_MORE_DATA, 4, true, false},
    {"W both fit", true, 20, 40, ERROR_SUCCESS, 4, true, true},
};

// A caller that gets ERROR_MORE_DATA relies on the type and full data size to try again with a
// larger buffer, so both are checked in the failing rows too.
TEST_F(RegistryTest, EnumeratingIntoShortBuffersStillGivesTheTypeAndTheDataSize) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enumerate");
    ASSERT_EQ(SetString(key, "Test", "foobar"), ERROR_SUCCESS);
    for (const EnumCase& c : kEnumCases) {
        SCOPED_TRACE(c.name);
        char name[24];
        char16_t wideName[24];
        // Filling by bytes makes each wide character two 'x' bytes; it only has to differ from
        // "Test".
        std::memset(name, 'x', sizeof name);
        std::memset(wideName, 'x', sizeof wideName);
        std::vector<BYTE> data(40, kUntouched);
        DWORD nameCount = c.nameRoom;
        DWORD size = c.dataRoom;
        // A start value other than REG_SZ, so the check below proves that the call wrote the type.
        DWORD type = 1234;
        const LONG rc =
            c.wide ? RegEnumValueW(key, 0, wideName, &nameCount, nullptr, &type, data.data(), &size)
                   : RegEnumValueA(key, 0, name, &nameCount, nullptr, &type, data.data(), &size);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(type, DWORD{REG_SZ});
        EXPECT_EQ(size, c.wide ? 14u : 7u);
        EXPECT_EQ(nameCount, c.nameCount);
        // Compares the outcome with the flag, so a name written where none is expected fails just
        // like a missing one.
        EXPECT_EQ(c.wide ? std::u16string(wideName, 4) == u"Test" : std::string(name, 4) == "Test",
                  c.nameWritten);
        // The first byte is enough: 'f' differs from the filler.
        EXPECT_EQ(data[0] != kUntouched, c.dataWritten);
    }
    RegCloseKey(key);
}

// Without a buffer the size becomes 0; with one it stays as given. The start value 0xDEAD shows
// that the zero was really written.
TEST_F(RegistryTest, AMissingValueAnswersASizeQueryWithZero) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Missing");
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "W" : "A");
        DWORD size = 0xDEAD;
        EXPECT_EQ(wide ? RegQueryValueExW(key, u"none", nullptr, nullptr, nullptr, &size)
                       : RegQueryValueExA(key, "none", nullptr, nullptr, nullptr, &size),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(size, 0u);
        BYTE buffer[10];
        size = sizeof buffer;
        EXPECT_EQ(wide ? RegQueryValueExW(key, u"none", nullptr, nullptr, buffer, &size)
                       : RegQueryValueExA(key, "none", nullptr, nullptr, buffer, &size),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(size, sizeof buffer) << "with a buffer the size is left as given";
    }
    RegCloseKey(key);
}

// The calls must fail before they answer anything, so the value count, which has a valid pointer,
// keeps its start value as well.
TEST_F(RegistryTest, AClassBufferWithoutItsLengthIsRefused) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Class");
    char keyClass[4] = {'x', 'x', 'x', 'x'};
    char16_t wideClass[4] = {u'x', u'x', u'x', u'x'};
    DWORD values = 0xDEAD;
    EXPECT_EQ(RegQueryInfoKeyA(key, keyClass, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryInfoKeyW(key, wideClass, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(keyClass[0], 'x');
    EXPECT_EQ(wideClass[0], u'x');
    EXPECT_EQ(values, 0xDEADu) << "nothing is answered";
    RegCloseKey(key);
}

}  // namespace

// Values: types byte for byte, the two families of calls, sizes and the default value.
#include <cstring>
#include <string>
#include <vector>

#include "registry_fixture.h"

namespace {

// One value to store: name labels the case in a failure message, not in the registry, where the
// test writes them all under the value name v.
struct TypeCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
};

// Seven has no factor in common with 256, so i * 7 taken modulo 256 runs through all 256 byte
// values before it repeats; 664 bytes hold two full rounds and part of a third. Index 37, for
// example, gives 259, stored as 3.
std::vector<BYTE> AllByteValues() {
    std::vector<BYTE> data(664);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    return data;
}

// The string entries include data with no NUL, no bytes, or an odd number of them: a read in the
// writing family must neither repair nor convert what was stored.
const TypeCase kTypeCases[] = {
    {"none empty", REG_NONE, {}},
    {"none bytes", REG_NONE, {0, 1, 2}},
    {"sz with NUL", REG_SZ, {'1', 0}},
    {"sz without NUL", REG_SZ, {'A', 'N', 'Y'}},
    {"sz zero length", REG_SZ, {}},
    {"sz odd length", REG_SZ, {'a', 0, 'b'}},
    {"dword", REG_DWORD, {0x01, 0x01, 0, 0}},
    {"dword short", REG_DWORD, {0x01, 0x02, 0x03}},
    {"binary 664", REG_BINARY, AllByteValues()},
    {"multi sz",
     REG_MULTI_SZ,
     {'L', 'a', 'n', 'm', 'a', 'n', 'N', 'T', 0, 'D', 'a', 't', 'a', 0, 0}},
    {"expand sz", REG_EXPAND_SZ, {'%', 'W', '%', 0}},
    {"unknown type", 0x1234, {9, 9}},
};

TEST_F(RegistryTest, EveryTypeRoundTripsByteForByteWithinEachFamily) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Types");
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.name);
        // Data is null just when size is 0, the one combination in which SetValue accepts null.
        const BYTE* data = c.data.empty() ? nullptr : c.data.data();
        const auto size = static_cast<DWORD>(c.data.size());
        // Both rounds and all cases reuse the value v, so a write must also replace the type and a
        // longer or shorter predecessor.
        for (bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "W" : "A");
            ASSERT_EQ(wide ? RegSetValueExW(key, u"v", 0, c.type, data, size)
                           : RegSetValueExA(key, "v", 0, c.type, data, size),
                      ERROR_SUCCESS);
            // Eight spare bytes keep out.data() a real buffer for an empty value, where null would
            // turn the read into a size query, and give out[size] a guard byte to check.
            std::vector<BYTE> out(c.data.size() + 8, 0xBD);
            // No case has this type, so a read that left it unset fails the comparison below.
            DWORD type = 0xDEAD;
            // Room for the data alone: with more, an ANSI read ends string data stored without
            // its NUL with one (buffers_test.cpp).
            DWORD outSize = size;
            ASSERT_EQ(wide ? RegQueryValueExW(key, u"v", nullptr, &type, out.data(), &outSize)
                           : RegQueryValueExA(key, "v", nullptr, &type, out.data(), &outSize),
                      ERROR_SUCCESS);
            EXPECT_EQ(type, c.type);
            ASSERT_EQ(outSize, size);
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), out.begin()));
            EXPECT_EQ(out[size], 0xBD) << "wrote past the data";
        }
    }
    RegCloseKey(key);
}

// A string written by one family reads in the other's form: UTF-8 for A, UTF-16LE for W.
TEST_F(RegistryTest, StringsCrossBetweenFamiliesAndOtherTypesDoNot) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Cross");
    // Five units of two bytes, 10 in all; as UTF-8 they take 3 bytes for Caf, 2 for the accented
    // letter and 1 for the NUL, the 6 expected below.
    const char16_t wideText[] = u"Caf\u00e9";  // with its NUL
    ASSERT_EQ(RegSetValueExW(key, u"W", 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText),
                             sizeof wideText),
              ERROR_SUCCESS);
    char narrow[16] = {};
    DWORD size = sizeof narrow;
    // The lower-case w must find the value written as W.
    ASSERT_EQ(RegQueryValueExA(key, "w", nullptr, nullptr, reinterpret_cast<BYTE*>(narrow), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(narrow, "Caf\xc3\xa9");

    const char multi[] = "a\0bc\0";  // two strings and the final NUL
    ASSERT_EQ(RegSetValueExA(key, "M", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi),
                             sizeof multi),
              ERROR_SUCCESS);
    char16_t wide[8] = {};
    size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, u"M", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size),
              ERROR_SUCCESS);
    // Six ASCII bytes, inner and final NULs among them, become six UTF-16 units, 12 bytes; a
    // conversion that stopped at the first NUL would give 4.
    EXPECT_EQ(size, sizeof multi * 2);
    EXPECT_EQ(std::memcmp(wide, u"a\0bc\0", sizeof multi * 2), 0);

    const BYTE binary[] = {'a', 'b'};
    ASSERT_EQ(RegSetValueExA(key, "B", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, u"B", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size),
              ERROR_SUCCESS);
    // Still 2 bytes: REG_BINARY is not a string type, and widening it would have made 4.
    EXPECT_EQ(size, sizeof binary);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SizeQueriesAndShortBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Sizes");
    ASSERT_EQ(SetString(key, "DesiredSSID", "Halvo"), ERROR_SUCCESS);

    // With a null buffer the incoming size is not read as a capacity; the call overwrites it with
    // the 5 letters plus NUL.
    DWORD type = 0, size = 0xDEAD;
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS)
        << "an existence check needs no size";

    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // One byte less than the 6 needed. The x still in place below shows that the string is not
    // copied in part, while size reports what to allocate.
    size = 5;
    type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                               &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, DWORD{REG_SZ}) << "the type comes back with ERROR_MORE_DATA too";
    EXPECT_EQ(buffer[0], 'x');

    size = 6;
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Halvo");

    DWORD reserved = 0;
    // A buffer without a size has no known capacity, so it is refused, unlike the call above with
    // both null.
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "DesiredSSID", &reserved, nullptr, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SizeLimitsAndMissingData) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Limits");
    // One byte beyond the limit, so that the oversized write passes a pointer valid for its whole
    // length and is refused for its size alone.
    std::vector<BYTE> big(REGISTRY_MAX_VALUE_SIZE + 1, 0x5A);
    EXPECT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, big.data(), REGISTRY_MAX_VALUE_SIZE),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, big.data(), REGISTRY_MAX_VALUE_SIZE + 1),
              ERROR_INVALID_PARAMETER);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "big", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, REGISTRY_MAX_VALUE_SIZE) << "the refused write changed nothing";

    EXPECT_EQ(RegSetValueExA(key, "null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "null", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    // One character more than the 16383 a value name may have.
    const std::string longName(16384, 'n');
    EXPECT_EQ(SetString(key, longName.c_str(), "x"), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, MissingValuesAndTheDefaultValue) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Default");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "profile0", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND)
        << "an unset default value does not exist";
    EXPECT_EQ(RegDeleteValueA(key, "profile0"), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetString(key, nullptr, "default"), ERROR_SUCCESS);
    char buffer[16] = {};
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS)
        << "a null name and an empty one both mean the default value";
    EXPECT_STREQ(buffer, "default");
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheirFirstCase) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Case");
    ASSERT_EQ(SetString(key, "AutoConnect", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "AUTOCONNECT", "2"), ERROR_SUCCESS);
    char name[32];
    // Going in, this is the room in name, NUL included; coming out, the length without the NUL,
    // which is why it is set again before the next call.
    DWORD nameLength = sizeof name;
    char data[8];
    DWORD dataSize = sizeof data;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(data), &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "AutoConnect");
    EXPECT_STREQ(data, "2");
    nameLength = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS)
        << "one value, not two";
    EXPECT_EQ(RegDeleteValueA(key, "autoconnect"), ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

// Keys: names and paths, enumeration, deletion and handles.
#include <cstring>
#include <string>
#include <vector>

#include "registry_fixture.h"

namespace {

// Exercises key paths, enumeration, deletion, handles and the trees of different users through the
// registry calls, on the file the fixture makes for the test. The helper here asks for subkeys by
// rising index until ERROR_NO_MORE_ITEMS and returns the names in the order given, so that tests
// can compare whole lists. Another error fails the test and also ends the loop, which has no other
// bound. The length is set again in each round because the call overwrites it with the name's
// length without the NUL.
std::vector<std::string> SubkeysOf(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof name;
        const LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(rc, ERROR_SUCCESS);
        if (rc != ERROR_SUCCESS)
            break;
        EXPECT_EQ(length, std::strlen(name));
        names.emplace_back(name);
    }
    return names;
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheCaseOfCreation) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Halvo\\Ravlan"));
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\halvo", 0, nullptr, 0, KEY_READ,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Opening, not creating, shows that "SOFTWARE\halvo" matched the existing key; a second key
    // made beside it would have no "Ravlan" below it.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(SubkeysOf(key), std::vector<std::string>{"Ravlan"});
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\HALVO\\ravlan", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Halvo\\New", 0, nullptr, 0, KEY_READ,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The disposition speaks of the last name in the path: "Software" and "Halvo" exist already,
    // only "New" is made.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
}

// Win32's rules: a leading backslash is refused, repeated and trailing ones do not count.
TEST_F(RegistryTest, PathsFollowWin32Separators) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\A\\B"));
    struct Case {
        const char* path;
        LONG expected;
    };
    const Case cases[] = {
        {"Software\\A\\B", ERROR_SUCCESS},        {"Software\\\\A\\B", ERROR_SUCCESS},
        {"Software\\A\\B\\", ERROR_SUCCESS},      {"Software\\A\\B\\\\", ERROR_SUCCESS},
        {"\\Software\\A\\B", ERROR_BAD_PATHNAME}, {"Software\\A\\C", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value, so a null afterwards proves that the failed open cleared it.
        HKEY key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &key), c.expected)
            << c.path;
        if (c.expected == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            EXPECT_EQ(key, nullptr) << "a failed open leaves no handle behind";
        }
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // One character over the 255 that Win32 allows for a key name. The path is well formed, so the
    // error differs from the one for a leading backslash.
    const std::string longName = "Software\\" + std::string(256, 'k');
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // "Software\\\\A" made no key with an empty name.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // "A" alone also shows that the two refused creations left nothing under "Software".
    EXPECT_EQ(SubkeysOf(software), std::vector<std::string>{"A"});
    RegCloseKey(software);
}

// A null or empty path on a predefined root returns that same root handle, while on an ordinary
// key it opens a second handle that has to be closed separately.
TEST_F(RegistryTest, AnEmptyPathGivesTheRootItselfOrANewHandle) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);

    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Same");
    ASSERT_EQ(RegOpenKeyExA(parent, "", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_NE(key, parent);
    ASSERT_EQ(SetString(parent, "v", "1"), ERROR_SUCCESS);
    // The value was written through the parent handle, so finding it here shows that both handles
    // lead to the same key. With no data or size pointer the call only tells whether the value
    // exists.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, EnumerationListsSubkeysSortedAndValuesInOrderOfCreation) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
    // "beta" is made before "Alpha", so a list in order of creation would fail the check below.
    for (const char* name : {"beta", "Alpha", "gamma"})
        RegCloseKey(Create(key, name));
    EXPECT_EQ(SubkeysOf(key), (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    char name[8];
    DWORD length = 5;  // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    // The data repeats the name, which lets the loop below check the conversion of both at once.
    // The names are in no sorted order, so sorted output would be noticed.
    for (const char* value : {"profile1", "Profile0", "AutoConnect"}) {
        ASSERT_EQ(SetString(key, value, value), ERROR_SUCCESS);
    }
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t wide[32];
        // The name length counts characters, the data size counts bytes: 32 against 64 for two
        // arrays of the same length. Both are overwritten by the call and set anew in each round.
        DWORD wideLength = 32;
        DWORD type = 0;
        char16_t data[32];
        DWORD size = sizeof data;
        const LONG rc = RegEnumValueW(key, i, wide, &wideLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(type, DWORD{REG_SZ});
        // The name is built from its returned length, the data up to its NUL, which SetString
        // stores with the text.
        EXPECT_EQ(std::u16string(wide, wideLength), std::u16string(data)) << "W sees UTF-16";
        names.emplace_back(wide, wideLength);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"profile1", u"Profile0", u"AutoConnect"}));

    char valueName[32];
    length = sizeof valueName;
    DWORD size = 2;
    BYTE data[2];
    EXPECT_EQ(RegEnumValueA(key, 0, valueName, &length, nullptr, nullptr, data, &size),
              ERROR_MORE_DATA);
    // Index 0 is "profile1", the first value made: eight characters and the NUL.
    EXPECT_EQ(size, 9u) << "the data size needed";

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                               &values, &maxValueName, &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // Name lengths leave out the NUL, data sizes include it: "Alpha" gives 5, and "AutoConnect"
    // gives 11 as a name but 12 as data.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValueName, 11u);
    EXPECT_EQ(maxValue, 12u);
    // Only the largest data size is asked for; the other answers are optional and passed as null.
    // The 12 bytes written by the A call become 24 in UTF-16.
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(maxValue, 24u) << "A-written strings measured as W sees them";
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteRefusesKeysWithSubkeysAndStaleHandlesSeeTheDeletion) {
    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Del");
    HKEY child = Create(parent, "Child");
    ASSERT_EQ(SetString(child, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(Create(child, "Grandchild"));

    // "Child" still has "Grandchild" below it, so it cannot go until the next call has removed
    // that one.
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED);
    // A path deletes only its last key, here found in another case; "Child" itself remains for the
    // later delete.
    EXPECT_EQ(RegDeleteKeyA(parent, "child\\GRANDCHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child\\Grandchild"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);

    DWORD size = 0;
    // The handle stays open across the deletion, and reads and writes through it report the
    // deleted key instead of a missing value.
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetString(child, "v", "2"), ERROR_KEY_DELETED);
    HKEY again = Create(parent, "Child");
    EXPECT_EQ(RegQueryValueExA(again, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "the values went with the key";
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED)
        << "a key made again under the same name is another key";
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    // Two handles to the same key with different rights. The empty path means the handle's own
    // key, so the refusal through this one and the success through "again" come from the rights
    // alone.
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(parent, "Child", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(readOnly, ""), ERROR_ACCESS_DENIED) << "needs DELETE on the handle";
    EXPECT_EQ(RegDeleteKeyA(again, ""), ERROR_SUCCESS);
    // A root cannot be deleted. A null path is an error here, unlike in RegOpenKeyEx, where it
    // stands for the key itself.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(readOnly);
    RegCloseKey(again);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, BadHandlesAreRefusedNeverFollowed) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Handles");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY reused = Create(HKEY_CURRENT_USER, "Software\\Handles");  // may take the same slot
    // A closed handle must not become valid again when a new one is opened, or a caller with a
    // stale copy would reach someone else's key.
    EXPECT_NE(reused, key);

    // Null, a closed handle, a small number never handed out, a 32-bit value sign-extended to
    // pointer width, and an address near the very top. Following one of them as a pointer could
    // crash the test.
    const HKEY bad[] = {nullptr, key, reinterpret_cast<HKEY>(0x1234),
                        reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000003))),
                        reinterpret_cast<HKEY>(~std::uintptr_t{0} - 3)};
    for (HKEY handle : bad) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(handle));
        HKEY out = nullptr;
        DWORD size = 0;
        char name[8];
        DWORD length = sizeof name;
        // No key "x" exists either, so ERROR_INVALID_HANDLE instead of ERROR_FILE_NOT_FOUND shows
        // that the handle is checked before the name.
        EXPECT_EQ(RegOpenKeyExA(handle, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(
            RegCreateKeyExA(handle, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExA(handle, "x", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(SetString(handle, "x", "1"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteValueA(handle, "x"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteKeyA(handle, "x"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegEnumKeyExA(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegEnumValueA(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        // Comes last in the round; for the handle closed above it is also the check on closing
        // twice.
        EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(SetString(reused, "x", "1"), ERROR_SUCCESS) << "the live handle is untouched";
    EXPECT_EQ(RegCloseKey(reused), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "roots close without effect";

    // Win32 reads only the low 32 bits of a predefined handle.
    HKEY out = nullptr;
    // Gives 0xDEADBEEF80000001, whose low half is that of HKEY_CURRENT_USER. "Software" exists
    // there because the key created at the start lies below it.
    const auto highBits = reinterpret_cast<HKEY>(std::uintptr_t{0xDEADBEEF00000000} | 0x80000001u);
    EXPECT_EQ(RegOpenKeyExA(highBits, "Software", 0, KEY_READ, &out), ERROR_SUCCESS);
    RegCloseKey(out);
    // Without a place for the handle, opening and creating fail with different codes.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_READ, nullptr,
                              nullptr, nullptr),
              ERROR_BADKEY);
}

TEST_F(RegistryTest, CurrentUserIsTheEmulatedUsersOwnTree) {
    ASSERT_EQ(RegistrySetUser("alice"), ERROR_SUCCESS);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Halvo");
    ASSERT_EQ(SetString(key, "who", "alice"), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegistrySetUser("bob"), ERROR_SUCCESS);
    // The same root handle now leads to bob's tree, so switching the user takes effect without
    // reopening anything.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvo", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    char name[8];
    DWORD length = sizeof name;
    // Index 0 already ends the list, which also shows that the failed open made no keys for bob.
    EXPECT_EQ(
        RegEnumKeyExA(HKEY_CURRENT_USER, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_NO_MORE_ITEMS)
        << "a user who never wrote has an empty tree";

    ASSERT_EQ(RegistrySetUser("ALICE"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvo", 0, KEY_READ, &key), ERROR_SUCCESS)
        << "user names compare like key names";
    RegCloseKey(key);
    std::string user;
    ASSERT_EQ(RegistryGetUser(&user), ERROR_SUCCESS);
    // The name comes back as last set, although it selected the tree that "alice" wrote.
    EXPECT_EQ(user, "ALICE");

    // A user name may be neither empty nor contain a backslash, the separator of key paths.
    EXPECT_EQ(RegistrySetUser(""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistrySetUser("a\\b"), ERROR_INVALID_PARAMETER);
}

}  // namespace

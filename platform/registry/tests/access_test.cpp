// Access: what a handle was opened for, and the administrator right under HKEY_LOCAL_MACHINE.
#include <functional>
#include <string>

#include "registry_fixture.h"

namespace {

// The same path is used under both roots, so paired cases differ only in the root and the right.
constexpr const char* kStore = "Software\\Halvo\\Ravlan";

// Gives each test the same starting state: under both roots a store with the value AutoConnect =
// "1" and a subkey Device, and the administrator right switched on.
class RegistryAccessTest : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Has to come before the loop, because creating the store under HKEY_LOCAL_MACHINE is
        // refused without the right.
        ASSERT_EQ(RegistrySetAdministrator(TRUE), ERROR_SUCCESS);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY key = Create(root, kStore);
            ASSERT_EQ(SetString(key, "AutoConnect", "1"), ERROR_SUCCESS);
            // Device gives the enumeration case something to find and the delete cases something
            // to remove, so a refusal there cannot be mistaken for an empty key.
            RegCloseKey(Create(key, "Device"));
            RegCloseKey(key);
        }
    }

    // Opens the store with `access`, runs `op` on the handle, closes it.
    static LONG OnStore(HKEY root, REGSAM access, const std::function<LONG(HKEY)>& op) {
        // A failed open is returned as it is and `op` never runs. A case that expects
        // ERROR_ACCESS_DENIED therefore passes whether the open or the operation was refused; its
        // name tells which is meant.
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExA(root, kStore, 0, access, &key);
        if (rc != ERROR_SUCCESS)
            return rc;
        const LONG result = op(key);
        RegCloseKey(key);
        return result;
    }
    // Reports only whether the create was allowed; a handle is closed only if one was given.
    static LONG CreateUnder(HKEY root, const char* path, REGSAM access) {
        HKEY key = nullptr;
        const LONG rc = RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc;
    }
};

struct AccessCase {
    const char* name;
    bool administrator;
    // Deferred as a function so that it runs after the loop has set the right for its case, not
    // while the table is being built.
    std::function<LONG()> op;
    LONG expected;
};

// The cases share one store and run in table order, so what one changes the later ones see. Device
// must survive the user's refused delete for the administrator's delete near the end to succeed,
// and AutoConnect must survive the refused delete of the value for the queries after it.
TEST_F(RegistryAccessTest, HandlesAndTheAdministratorRightDecideWhoWrites) {
    const auto set = [](HKEY key) { return SetString(key, "AutoConnect", "0"); };
    const auto query = [](HKEY key) {
        // With no buffers this asks only whether the value may be queried and exists, so the data
        // left by earlier sets does not matter.
        return RegQueryValueExA(key, "AutoConnect", nullptr, nullptr, nullptr, nullptr);
    };
    const auto deleteValue = [](HKEY key) { return RegDeleteValueA(key, "AutoConnect"); };
    const auto enumerate = [](HKEY key) {
        // Room for "Device" and its terminator, 7 characters of 16, so a short buffer cannot be
        // the reason for an error.
        char name[16];
        DWORD length = sizeof name;
        return RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    };
    const HKEY lm = HKEY_LOCAL_MACHINE;
    const HKEY cu = HKEY_CURRENT_USER;
    // The bare numbers are the generic rights named in their labels, which registry.h leaves
    // undeclared but the registry accepts by value.
    const AccessCase cases[] = {
        {"KEY_READ handle refuses a set", true, [&] { return OnStore(cu, KEY_READ, set); },
         ERROR_ACCESS_DENIED},
        {"KEY_READ handle refuses a delete", true,
         [&] { return OnStore(cu, KEY_READ, deleteValue); }, ERROR_ACCESS_DENIED},
        {"KEY_READ handle queries", true, [&] { return OnStore(cu, KEY_READ, query); },
         ERROR_SUCCESS},
        {"KEY_WRITE handle refuses a query", true, [&] { return OnStore(cu, KEY_WRITE, query); },
         ERROR_ACCESS_DENIED},
        {"KEY_WRITE handle refuses enumeration", true,
         [&] { return OnStore(cu, KEY_WRITE, enumerate); }, ERROR_ACCESS_DENIED},
        {"KEY_WRITE handle sets", true, [&] { return OnStore(cu, KEY_WRITE, set); }, ERROR_SUCCESS},
        {"user: HKLM opens for reading", false, [&] { return OnStore(lm, KEY_READ, query); },
         ERROR_SUCCESS},
        {"user: HKLM refuses an open for writing", false,
         [&] { return OnStore(lm, KEY_WRITE, set); }, ERROR_ACCESS_DENIED},
        {"user: HKLM refuses KEY_ALL_ACCESS", false,
         [&] { return OnStore(lm, KEY_ALL_ACCESS, set); }, ERROR_ACCESS_DENIED},
        {"user: HKLM refuses GENERIC_WRITE", false, [&] { return OnStore(lm, 0x40000000, set); },
         ERROR_ACCESS_DENIED},
        {"user: HKLM MAXIMUM_ALLOWED gives reading only", false,
         [&] { return OnStore(lm, 0x02000000, set); }, ERROR_ACCESS_DENIED},
        {"user: HKLM refuses creating a key", false,
         [&] { return CreateUnder(lm, "Software\\Halvo\\New", KEY_READ); }, ERROR_ACCESS_DENIED},
        {"user: HKLM refuses opening an existing key for write by create", false,
         [&] { return CreateUnder(lm, kStore, KEY_WRITE); }, ERROR_ACCESS_DENIED},
        {"user: HKLM create of an existing key for reading", false,
         [&] { return CreateUnder(lm, kStore, KEY_READ); }, ERROR_SUCCESS},
        {"user: HKLM root refuses a set", false, [&] { return set(lm); }, ERROR_ACCESS_DENIED},
        {"user: HKLM refuses deleting a key", false,
         [&] { return RegDeleteKeyA(lm, "Software\\Halvo\\Ravlan\\Device"); }, ERROR_ACCESS_DENIED},
        {"user: HKCR is the machine's and refuses", false,
         [&] { return CreateUnder(HKEY_CLASSES_ROOT, ".pro", KEY_WRITE); }, ERROR_ACCESS_DENIED},
        {"user: HKCU writes", false, [&] { return OnStore(cu, KEY_ALL_ACCESS, set); },
         ERROR_SUCCESS},
        {"user: HKCU creates", false, [&] { return CreateUnder(cu, "Software\\New", KEY_WRITE); },
         ERROR_SUCCESS},
        {"administrator: HKLM writes", true, [&] { return OnStore(lm, KEY_ALL_ACCESS, set); },
         ERROR_SUCCESS},
        {"administrator: HKLM deletes a key", true,
         [&] { return RegDeleteKeyA(lm, "Software\\Halvo\\Ravlan\\Device"); }, ERROR_SUCCESS},
        {"administrator: HKCR creates", true,
         [&] { return CreateUnder(HKEY_CLASSES_ROOT, ".pro", KEY_WRITE); }, ERROR_SUCCESS},
    };
    for (const AccessCase& c : cases) {
        // The right is stored in the database and outlasts a case, so it is set anew each time. A
        // failure here stops the test, as the results after it would mean nothing, while a wrong
        // result below is reported by name and the loop goes on.
        ASSERT_EQ(RegistrySetAdministrator(c.administrator), ERROR_SUCCESS);
        EXPECT_EQ(c.op(), c.expected) << c.name;
    }
}

// The way the suite writes a value: create for writing, else open for reading so that the set
// fails and nothing is written.
TEST_F(RegistryAccessTest, AWriteWithoutTheRightChangesNothing) {
    // Takes back the right that SetUp needed to build the store.
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // A refused create must not leave a handle behind that the caller could go on to use.
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, "AutoConnect", "0"), ERROR_ACCESS_DENIED);
    // The zeros keep the text terminated for the comparison below, provided at most three bytes
    // come back.
    char data[4] = {};
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "AutoConnect", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                               &size),
              ERROR_SUCCESS);
    // SetUp stored "1" and the refused call tried "0", so this shows that the refusal also left
    // the data alone.
    EXPECT_STREQ(data, "1");
    RegCloseKey(key);

    // A handle opened for writing while the right was held keeps it, as on Win32.
    ASSERT_EQ(RegistrySetAdministrator(TRUE), ERROR_SUCCESS);
    // The order is the point: open with the right, drop it, then write. The write succeeds because
    // access was settled when the handle was opened.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, "AutoConnect", "0"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Starts as TRUE, so the check passes only if the call really wrote FALSE; it also proves that
    // the write above went through without the right.
    BOOL administrator = TRUE;
    ASSERT_EQ(RegistryIsAdministrator(&administrator), ERROR_SUCCESS);
    EXPECT_FALSE(administrator);
}

}  // namespace

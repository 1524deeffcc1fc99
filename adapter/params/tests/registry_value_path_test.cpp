// RegistryValuePath over a registry file of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "registry_value_path.h"

namespace {

class RegistryValuePathTest : public ::testing::Test {
  protected:
    // Gives each test a new directory with its own registry database, so no test sees values
    // another one wrote. mkdtemp replaces the X's in place, which is why pattern is a writable
    // array and not a literal.
    void SetUp() override {
        char pattern[] = "/tmp/value_path_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
    }
    void TearDown() override {
        RegistrySetDatabasePath(nullptr);
        std::filesystem::remove_all(directory);
    }

    std::string directory;
};

TEST_F(RegistryValuePathTest, ThePathSplitsAtItsLastBackslash) {
    const RegistryValuePath deep(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\profile0");
    EXPECT_EQ(deep.KeyPath(), "Software\\Halvo\\Ravlan");
    EXPECT_EQ(deep.ValueName(), "profile0");
    const RegistryValuePath bare(HKEY_LOCAL_MACHINE, "AutoConnect");
    EXPECT_EQ(bare.KeyPath(), "");
    EXPECT_EQ(bare.ValueName(), "AutoConnect");
    // The trailing backslash is the last one, so everything before it is the key and the value
    // name is empty, which in the registry means the key's default value.
    const RegistryValuePath device(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\Device\\");
    EXPECT_EQ(device.KeyPath(), "Software\\Halvo\\Ravlan\\Device");
    EXPECT_EQ(device.ValueName(), "");
}

TEST_F(RegistryValuePathTest, WritesCreateTheKeyAndReadsTakeOnlyWhatFits) {
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\Name");
    EXPECT_FALSE(value.Exists());
    std::string text = "untouched";
    EXPECT_FALSE(value.ReadString(&text));
    EXPECT_EQ(text, "untouched");

    ASSERT_TRUE(value.WriteString("Home"));
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_TRUE(value.Exists(&type, &size));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u) << "with its terminating zero";
    EXPECT_TRUE(value.ReadString(&text));
    EXPECT_EQ(text, "Home");

    // Two bytes cannot hold the five stored, so Read returns false; the x shows that no partial
    // text was copied.
    char small[2] = {'x', 'x'};
    size = sizeof small;
    EXPECT_FALSE(value.Read(small, &size));
    EXPECT_EQ(small[0], 'x');
    // ReadDword offers four bytes for the five stored, so it already fails inside Read and number
    // keeps its 7.
    DWORD number = 7;
    EXPECT_FALSE(value.ReadDword(&number)) << "five bytes are not a number";
    EXPECT_EQ(number, 7u);

    const RegistryValuePath flag(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\AutoConnect");
    ASSERT_TRUE(flag.WriteDword(0x101));
    EXPECT_TRUE(flag.ReadDword(&number));
    EXPECT_EQ(number, 0x101u);
    EXPECT_FALSE(flag.ReadString(&text)) << "a number is not text";
}

TEST_F(RegistryValuePathTest, AWriteThatMayOnlyReadWritesNothing) {
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\Name");
    ASSERT_TRUE(value.WriteString("Home"));
    // The first write has to come before this, while the key can still be created.
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    // The key exists, so Write falls back to opening it for reading and the set is what fails.
    EXPECT_FALSE(value.WriteString("Office"));
    // This key does not exist, so the fallback open fails too and Write returns before any set.
    // The last check below confirms that nothing was created on the way.
    EXPECT_FALSE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Other\\Name").WriteDword(1));
    std::string text;
    EXPECT_TRUE(value.ReadString(&text));
    EXPECT_EQ(text, "Home");
    EXPECT_FALSE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Other\\Name").Exists());
}

}  // namespace

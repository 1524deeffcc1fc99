// The operating system's answers per scenario OS: GetVersionEx, GetVersion and the registry
// values the suite reads beside them.
#include "os_version.h"
#include "registry_values.h"
#include "services_fixture.h"

namespace {

using service_registry::ReadString;

// One system and the answers expected of it. The os text is the whole JSON object, so a case can
// give a service pack as well as a name.
struct OsCase {
    const char* os;
    OsVersionAnswer versionEx;
    // GetVersion's packed form: major in the low byte, minor in the next, build in the high word.
    // XP's 0x0A280105 is 5, 1 and 0x0A28 = 2600.
    DWORD version;
    const char* csdVersion;   // nullptr: no value
    const char* productType;  // nullptr: no value
};

using OsVersionTest = ServicesTest;

TEST_F(OsVersionTest, EachSystemAnswersAsItDid) {
    for (const OsCase& c : {
             // Windows 98 differs in both answers. GetVersion sets the top bit and gives no build,
             // leaving 0x0A04 for 4.10. The build of GetVersionEx repeats 4.10 in its high word
             // (0x040A) and has 0x07CE = 1998 in its low word.
             OsCase{
                 R"({"name": "win98"})", {4, 10, 0x040A07CE, 1, ""}, 0x80000A04, nullptr, nullptr},
             OsCase{R"({"name": "win2000", "servicePack": 4})",
                    {5, 0, 2195, 2, "Service Pack 4"},
                    0x08930005,
                    "Service Pack 4",
                    "WinNT"},
             OsCase{R"({"name": "xp"})", {5, 1, 2600, 2, ""}, 0x0A280105, nullptr, "WinNT"},
             OsCase{R"({"name": "xp", "servicePack": 2})",
                    {5, 1, 2600, 2, "Service Pack 2"},
                    0x0A280105,
                    "Service Pack 2",
                    "WinNT"},
             OsCase{R"({"name": "server2003", "servicePack": 1})",
                    {5, 2, 3790, 2, "Service Pack 1"},
                    0x0ECE0205,
                    "Service Pack 1",
                    "ServerNT"},
             OsCase{R"({"name": "vista", "servicePack": 2})",
                    {6, 0, 6002, 2, "Service Pack 2"},
                    0x17720006,
                    "Service Pack 2",
                    "WinNT"},
             OsCase{R"({"name": "ce"})", {5, 0, 1400, 3, ""}, 0x05780005, nullptr, nullptr},
         }) {
        TearDown();  // a fresh registry for each system
        SetUp();
        const Scenario scenario = Parse(std::string(R"({"os": )") + c.os + "}");
        EXPECT_EQ(GetVersionExAnswer(scenario.os), c.versionEx) << c.os;
        EXPECT_EQ(GetVersionAnswer(scenario.os), c.version) << c.os;
        ASSERT_EQ(SeedOsRegistryValues(scenario.os), ERROR_SUCCESS);
        const auto csd = ReadString(kNtCurrentVersionKey, "CSDVersion");
        // A system without a service pack has no value at all rather than an empty one, though its
        // GetVersionEx text is empty; so presence is compared before the text.
        EXPECT_EQ(csd.has_value(), c.csdVersion != nullptr) << c.os;
        if (c.csdVersion) {
            EXPECT_EQ(*csd, c.csdVersion) << c.os;
        }
        const auto productType = ReadString(kProductOptionsKey, "ProductType");
        EXPECT_EQ(productType.has_value(), c.productType != nullptr) << c.os;
        if (c.productType) {
            EXPECT_EQ(*productType, c.productType) << c.os;
        }
    }
}

TEST_F(OsVersionTest, ProductSuiteIsAMultiStringAndSeedingKeepsWhatIsThere) {
    const Scenario scenario = Parse(
        R"({"os": {"name": "server2003", "productSuite": ["Enterprise", "Terminal Server"]}})");
    // Written before seeding and different from the "ServerNT" this system would get, so an
    // overwrite would show.
    ASSERT_EQ(service_registry::SetString(kProductOptionsKey, "ProductType", "LanmanNT"),
              ERROR_SUCCESS);
    ASSERT_EQ(SeedOsRegistryValues(scenario.os), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(kProductOptionsKey, "ProductType"), "LanmanNT");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char data[64];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(
        RegQueryValueExA(key, "ProductSuite", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_MULTI_SZ);
    // The length is given because a plain literal would end at its first NUL: 10 + 1 + 15 + 1
    // characters for the two strings and 1 for the NUL that closes the list make 28.
    EXPECT_EQ(std::string(data, size), std::string("Enterprise\0Terminal Server\0\0", 28));
}

TEST_F(OsVersionTest, TheNineXFamilyHasItsVersionNumberText) {
    ASSERT_EQ(SeedOsRegistryValues(Parse(R"({"os": {"name": "win98se"}})").os), ERROR_SUCCESS);
    // Major, minor and build as one text.
    EXPECT_EQ(ReadString(kWindowsCurrentVersionKey, "VersionNumber"), "4.10.2222");
}

}  // namespace

// The start-up's classification of the system, over simulated computers of every family: the
// platform code, version, service pack from the CSD text, the predicates and the server test
// from the product options; and the fallback for a system without GetVersionExA.
#include <gtest/gtest.h>

#include "in_process_computer.h"
#include "os_info.h"
#include "registry/registry.h"

namespace {

// One row of the table: the scenario to boot and what the classification must make of it.
struct OsCase {
    const char* os;  // the scenario's "os" object
    ULONG platformCode, major, minor, servicePack;
    bool nineX, xpOrLater, vistaOrLater, xpFamily, server;
};

// The numbers are platform code, major, minor and service pack, and the flags follow in the order
// of the struct's fields. The XP rows reach the server answer by both routes: "lanmannt" through
// the product type in another letter case, and "DataCenter" through the second suite entry, after
// "Small Business" has failed to match.
const OsCase kCases[] = {
    {R"({"name": "win98"})", 3, 4, 10, 0, true, false, false, false, false},
    {R"({"name": "nt4", "servicePack": 6})", 4, 4, 0, 6, false, false, false, false, false},
    {R"({"name": "win2000", "servicePack": 4})", 4, 5, 0, 4, false, false, false, false, false},
    {R"({"name": "xp", "servicePack": 0})", 4, 5, 1, 0, false, true, false, true, false},
    {R"({"name": "xp", "servicePack": 2})", 4, 5, 1, 2, false, true, false, true, false},
    {R"({"name": "xp", "servicePack": 2, "productType": "lanmannt"})", 4, 5, 1, 2, false, true,
     false, true, true},
    {R"({"name": "xp", "servicePack": 1, "productSuite": ["Small Business", "DataCenter"]})", 4, 5,
     1, 1, false, true, false, true, true},
    {R"({"name": "server2003", "servicePack": 0})", 4, 5, 2, 0, false, true, false, true, true},
    {R"({"name": "server2003", "servicePack": 1, "productType": "WinNT"})", 4, 5, 2, 1, false, true,
     false, true, false},
    {R"({"name": "vista", "servicePack": 1})", 4, 6, 0, 1, false, true, true, false, false},
    {R"({"name": "win7", "servicePack": 1, "productType": "ServerNT", "server": true})", 4, 6, 1, 1,
     false, true, true, false, false},  // a server test only within the XP family
    {R"({"name": "ce"})", 5, 5, 0, 0, false, false, false, false, false},
};

class OsInfoTest : public InProcessComputer, public ::testing::WithParamInterface<OsCase> {};

TEST_P(OsInfoTest, ClassifiesTheSystem) {
    const OsCase& expected = GetParam();
    // The computer must be booted first, since both the version calls and IsServerEdition's
    // registry reads are answered by it.
    Boot(std::string(R"({"os": )") + expected.os + "}");
    const OsInfo os = ReadOsInfo();
    EXPECT_EQ(os.platformCode, expected.platformCode);
    EXPECT_EQ(os.major, expected.major);
    EXPECT_EQ(os.minor, expected.minor);
    EXPECT_EQ(os.servicePack, expected.servicePack) << os.csdText;
    // The table holds no build numbers, so only the 16-bit mask is checked.
    EXPECT_LE(os.build, 0xFFFFu);
    EXPECT_EQ(IsWindows9x(os), expected.nineX);
    EXPECT_EQ(IsXpOrLater(os), expected.xpOrLater);
    EXPECT_EQ(IsVistaOrLater(os), expected.vistaOrLater);
    EXPECT_EQ(IsXpFamily(os), expected.xpFamily);
    EXPECT_EQ(IsServerEdition(os), expected.server);
}

INSTANTIATE_TEST_SUITE_P(Systems, OsInfoTest, ::testing::ValuesIn(kCases));

// Fails instead of being a null pointer; ReadOsInfo takes the same fallback for both.
BOOL NoVersionEx(OSVERSIONINFOA*) {
    return FALSE;
}
DWORD Version51() {
    return 0x0A280105;  // 5.1 with a build in the high word
}

class OsInfoFallbackTest : public InProcessComputer {
  protected:
    // The ASSERT macros leave only this helper, not the test that called it. The key is opened,
    // not created, so it must already exist in the booted computer.
    void SetCsdVersion(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                          KEY_WRITE, &key),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "CSDVersion", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(OsInfoFallbackTest, WithoutGetVersionExTheRegistryGivesTheServicePack) {
    Boot(R"({"os": {"name": "xp", "servicePack": 1}})");
    const VersionCalls calls{&NoVersionEx, &Version51};
    OsInfo os = ReadOsInfo(calls);
    EXPECT_EQ(os.platformCode, PlatformCodeNt);
    EXPECT_EQ(os.major, 5u);
    EXPECT_EQ(os.minor, 1u);
    // Zero although the packed number carries a build in its high word: the fallback does not take
    // it over.
    EXPECT_EQ(os.build, 0u);
    EXPECT_EQ(os.servicePack, 1u);  // "Service Pack 1"
    EXPECT_TRUE(IsXpFamily(os));

    const DWORD packed = 0x0300;  // a number: its second byte
    SetCsdVersion(REG_DWORD, &packed, sizeof packed);
    EXPECT_EQ(ReadOsInfo(calls).servicePack, 3u);
    // The 12 stands before the 4, so a reader that took the last number, or the one after "Service
    // Pack", would fail here. The size passed below includes the terminating null.
    const char text[] = "Beta 12 of Service Pack 4";  // a text: its first number
    SetCsdVersion(REG_SZ, text, sizeof text);
    EXPECT_EQ(ReadOsInfo(calls).servicePack, 12u);
    // One byte, the terminator alone: a text without digits gives 0.
    SetCsdVersion(REG_SZ, "", 1);
    EXPECT_EQ(ReadOsInfo(calls).servicePack, 0u);
}

TEST(FirstDecimalNumber, TakesTheFirstRunOfDigits) {
    EXPECT_EQ(FirstDecimalNumber("Service Pack 2"), 2u);
    // The comma ends the run of digits, so 3244 is not joined to the 2.
    EXPECT_EQ(FirstDecimalNumber("Service Pack 2, v.3244"), 2u);
    EXPECT_EQ(FirstDecimalNumber(" A"), 0u);
    EXPECT_EQ(FirstDecimalNumber(""), 0u);
    // Twenty nines would overflow 32 bits; the test asks only for a value above the limit, not for
    // the exact number at which it stops.
    EXPECT_GT(FirstDecimalNumber("99999999999999999999"), 100000u);  // saturates, no wrap
}

}  // namespace

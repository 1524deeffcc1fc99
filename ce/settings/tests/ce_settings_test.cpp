// RavlanCE's hold on the CE device's settings: the adapter's stored parameters under
// Comm\<device>\Parms, the wireless service's management flag through wzcsapi.dll, Winsock and
// the IP helper's address.
#include <gtest/gtest.h>

#include <cstring>

#include "adapter_parms.h"
#include "ce_computer.h"
#include "ip_address.h"
#include "registry/registry.h"
#include "uio_requests.h"
#include "win32/errors.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"
#include "win32/utf.h"
#include "winsock/winsock.h"
#include "wzc_control.h"

namespace {

using namespace std::chrono_literals;

// AXCE1 has three parameters stored and RTSThreshold left out, so one adapter serves both the
// stored and the default case. Its address is static, and the mask and gateway are checked later
// as text.
const std::string kStored = R"({"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "deviceName": "AXCE1",
  "parameters": {"OperationMode": "0", "Channel": "11", "FragThreshold": "1500"},
  "ip": {"dhcp": false, "address": "10.0.0.7", "mask": "255.255.0.0", "gateway": "10.0.0.1"}})";
// AXCE2 has no stored parameters, so a read for it falls back to the caller's default until a test
// writes one.
const std::string kBare = R"({"model": "AX20", "mac": "00:0A:1B:5A:6B:7C", "deviceName": "AXCE2"})";

using CeSettingsTest = CeComputer;

TEST_F(CeSettingsTest, StoredParametersAreReadAsFourBytesWithTheirDefaultsWhereAbsent) {
    Boot(CeScenario({kStored, kBare}));
    struct Case {
        const char16_t* device;
        const char16_t* value;
        ULONG defaultValue;
        ULONG expected;
        bool read;
    } cases[] = {
        {u"AXCE1", u"OperationMode", 1, 0, true},
        {u"AXCE1", u"Channel", 0, 11, true},
        {u"AXCE1", u"FragThreshold", 2346, 1500, true},
        {u"AXCE1", u"RTSThreshold", 2347, 2347, false},
        {u"AXCE2", u"ConnectionRate", 12, 12, false},
        {u"NOSUCH1", u"Channel", 0, 0, false},
    };
    for (const Case& c : cases) {
        // The odd starting value shows that the reader fills in the default even when it returns
        // FALSE. For RTSThreshold the result is FALSE and the value still becomes 2347, so callers
        // can ignore the result.
        ULONG value = 0xDEAD;
        EXPECT_EQ(ReadAdapterParm(c.device, c.value, &value, c.defaultValue) != FALSE, c.read)
            << win32::WideToUtf8(c.value);
        EXPECT_EQ(value, c.expected) << win32::WideToUtf8(c.value);
    }
    ULONG untouched = 0xDEAD;
    // A null value name is the exception: the call fails before the default 5 is stored, and the
    // variable keeps what it had.
    EXPECT_FALSE(ReadAdapterParm(u"AXCE1", nullptr, &untouched, 5));
    EXPECT_EQ(untouched, 0xDEADu);
}

TEST_F(CeSettingsTest, WritingStoresFourBytesOfTypeNoneOnlyWhereTheKeyExists) {
    Boot(CeScenario({kStored}));
    ASSERT_TRUE(WriteAdapterParm(u"AXCE1", u"RadioControl", 1));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Comm\\AXCE1\\Parms", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // REG_NONE is 0, so a type that started at zero would pass without having been written; 99
    // rules that out. The buffer has eight bytes so that a size of 4 comes from the stored value
    // and not from the room given.
    DWORD type = 99;
    BYTE data[8] = {};
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "RadioControl", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_NONE);
    EXPECT_EQ(size, 4u);
    // The number is stored low byte first, so 1 is the bytes 01 00 00 00.
    EXPECT_EQ(data[0], 1);
    ULONG value = 0;
    EXPECT_TRUE(ReadAdapterParm(u"AXCE1", u"RadioControl", &value, 0));
    EXPECT_EQ(value, 1u);

    EXPECT_FALSE(WriteAdapterParm(u"NOSUCH1", u"Channel", 3));
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Comm\\NOSUCH1\\Parms", 0, KEY_READ, &key),
              ERROR_SUCCESS)
        << "the key is never created";
    // AXCE1's key exists and took a write above, so the failure below comes from the missing right
    // alone.
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    EXPECT_FALSE(WriteAdapterParm(u"AXCE1", u"Channel", 3)) << "HKLM needs the right";
}

// The miniport reads RavlanCE's REG_NONE numbers when it starts, as its own reader does.
TEST_F(CeSettingsTest, TheAdapterStartsWithTheChannelRavlanCeStored) {
    // Nothing is stored for AXCE2 at boot, so a channel of 3 can only come from the write below.
    Boot(CeScenario({kBare}));
    ASSERT_TRUE(WriteAdapterParm(u"AXCE2", u"Channel", 3));
    // The stored value is read when the adapter starts, so it is unplugged and plugged in again,
    // and the clock runs until the start-up work is done before the driver is asked.
    ASSERT_TRUE(services->Unplug("AXCE2").ok);
    ASSERT_TRUE(services->Plug("AXCE2").ok);
    clock->RunUntilIdle();
    HANDLE handle = UioOpen();
    ULONG channel = 0;
    EXPECT_EQ(UioQueryUlong(handle, u"AXCE2", 0xFF110620, &channel), 0u);
    UioClose(handle);
    EXPECT_EQ(channel, 3u);
}

TEST_F(CeSettingsTest, TheWirelessServiceLetsGoOfTheAdapterNamedByItsDescription) {
    Boot(CeScenario({kStored, kBare}));
    // 7 is neither TRUE nor FALSE, so a flag that was really written can be told from one left
    // alone.
    BOOL enabled = 7;
    EXPECT_EQ(WzcQueryEnabled(u"AXCE1", &enabled), static_cast<DWORD>(-1)) << "not loaded yet";
    HMODULE module = nullptr;
    ASSERT_EQ(LoadWzcApi(&module), 0u);
    ASSERT_EQ(WzcQueryEnabled(u"AXCE1", &enabled), 0u);
    EXPECT_EQ(enabled, TRUE);
    EXPECT_EQ(WzcSetEnabled(u"AXCE1", FALSE), 0u);
    ASSERT_EQ(WzcQueryEnabled(u"AXCE1", &enabled), 0u);
    EXPECT_EQ(enabled, FALSE);
    BOOL other = FALSE;
    ASSERT_EQ(WzcQueryEnabled(u"AXCE2", &other), 0u);
    EXPECT_EQ(other, TRUE) << "only the named interface changed";
    BOOL untouched = 7;
    // A description that differs only in case matches nothing, yet the call returns 0. Success
    // alone therefore does not prove that the adapter was found; the untouched 7 does.
    EXPECT_EQ(WzcQueryEnabled(u"axce1", &untouched), 0u) << "descriptions compare exactly";
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(WzcSetEnabled(u"NOSUCH1", FALSE), 0u);
    // The entry points point into the module, so they are forgotten before it is freed.
    UnloadWzcApi();
    FreeLibrary(module);
}

TEST_F(CeSettingsTest, WithoutTheLibraryLoadingFails) {
    // The device's file list names winsock.dll alone, so loading wzcsapi.dll fails. The query must
    // then answer -1 instead of calling through a null pointer.
    Boot(CeScenario({kStored}, R"(, "files": [{"name": "winsock.dll"}])"));
    HMODULE module = nullptr;
    EXPECT_NE(LoadWzcApi(&module), 0u);
    BOOL enabled = FALSE;
    EXPECT_EQ(WzcQueryEnabled(u"AXCE1", &enabled), static_cast<DWORD>(-1));
    UnloadWzcApi();
}

TEST_F(CeSettingsTest, TheAddressComesWithTheAssociationAndShowsOnlyWithWinsock) {
    Boot(CeScenario({kStored, kBare}));
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    CeIpAddress ip{};
    // The lookup succeeds for a known adapter even before it has an address; hasAddress tells the
    // two states apart, and the shown text is then all zeros.
    ASSERT_TRUE(LookUpIpAddress(u"AXCE1", &ip));
    EXPECT_FALSE(ip.hasAddress);
    EXPECT_EQ(std::u16string(ShownIpAddress(TRUE, ip)), u"0.0.0.0");

    HANDLE handle = UioOpen();
    // The length 5 counts the letters of "Lobby" without a terminator.
    NDIS_802_11_SSID ssid{5, {'L', 'o', 'b', 'b', 'y'}};
    ULONG returned = 0;
    ASSERT_TRUE(UioSetOid(handle, u"AXCE1", OID_802_11_SSID, &ssid, sizeof ssid, &returned));
    // Association takes time on the test clock, and the address appears only once it has
    // completed.
    clock->Advance(2s);
    UioClose(handle);
    ASSERT_TRUE(LookUpIpAddress(u"AXCE1", &ip));
    EXPECT_TRUE(ip.hasAddress);
    EXPECT_FALSE(ip.dhcpEnabled);
    EXPECT_EQ(std::u16string(ShownIpAddress(TRUE, ip)), u"10.0.0.7");
    EXPECT_EQ(std::u16string(ShownSubnetMask(TRUE, ip)), u"255.255.0.0");
    EXPECT_EQ(std::u16string(ip.gateway), u"10.0.0.1");
    EXPECT_EQ(std::u16string(ShownIpAddress(FALSE, ip)), u"0.0.0.0") << "without Winsock";
    EXPECT_EQ(std::u16string(ShownSubnetMask(FALSE, ip)), u"0.0.0.0");
    EXPECT_FALSE(LookUpIpAddress(u"NOSUCH1", &ip));
    EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(CeSettingsTest, WinsockDoesNotStartWithoutItsModule) {
    Boot(CeScenario({kStored}, R"(, "files": [{"name": "wzcsapi.dll"}])"));
    WSADATA data;
    // WSAStartup returns its error directly, and here the last error agrees with it. As no
    // start-up succeeded, the clean-up has nothing to undo and reports SOCKET_ERROR.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), WSASYSNOTREADY);
    EXPECT_EQ(WSAGetLastError(), WSASYSNOTREADY);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace

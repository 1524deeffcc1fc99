// The registry behind the adapters: seeded from the scenario only where absent, read by the
// adapter's driver whenever it starts, and kept across computers on the same state directory.
#include "registry/registry.h"
#include "computer/registry_seed.h"
#include "computer_fixture.h"

namespace {

// The last part is the adapter's instance number padded to four digits, so the tests using this
// key need a scenario whose adapter has instance 7 on a system of the NT family.
const std::string kNtKey =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";

// Returns nothing alike for a missing key, a missing value, a value that isn't REG_SZ and one that
// doesn't fit in 512 bytes, so an expected nullopt says only that no such text could be read.
std::optional<std::string> ReadValue(const std::string& key, const char* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char data[512] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    // Reads up to the first NUL, so the terminator that the stored size counts stays out of
    // comparisons.
    return std::string(data);
}

// What the utility does: rewrite a value that exists.
void WriteValue(const std::string& key, const char* name, const std::string& text) {
    // Opening doesn't create a key, so writing under one that was never seeded fails here. The
    // ASSERT then leaves only this helper; the calling test goes on.
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &handle),
              ERROR_SUCCESS);
    // The size includes the terminator, as REG_SZ data should: "Lobby" is written as 6 bytes.
    EXPECT_EQ(RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

class RegistryTest : public ComputerTest {};

TEST_F(RegistryTest, SeedingWritesTheScenariosValuesAndOnlyThose) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Cafe", "Channel": "1"})",
                                      R"(, "user": {"name": "ops", "administrator": false})")));
    EXPECT_EQ(ReadValue(kNtKey, "DriverDesc"), "Halvo AX10 Wireless LAN Adapter");
    EXPECT_EQ(ReadValue(kNtKey, "NetCfgInstanceId"), kAx10Name);
    EXPECT_EQ(ReadValue(kNtKey, "DesiredSSID"), "Cafe");
    EXPECT_EQ(ReadValue(kNtKey, "Channel"), "1");
    // The utility only rewrites values that exist, so the scenario decides which do.
    EXPECT_EQ(ReadValue(kNtKey, "ConnectionRate"), std::nullopt);
    EXPECT_EQ(ReadValue(kNtKey, "RadioControl"), std::nullopt);
    std::string user;
    ASSERT_EQ(RegistryGetUser(&user), ERROR_SUCCESS);
    EXPECT_EQ(user, "ops");
    // Starts as TRUE so that the FALSE expected below can only come from the call.
    BOOL administrator = TRUE;
    ASSERT_EQ(RegistryIsAdministrator(&administrator), ERROR_SUCCESS);
    EXPECT_FALSE(administrator);
}

TEST_F(RegistryTest, StoredParametersStartTheAdapterAndARestartRereadsThem) {
    // Cafe is the weaker network: only the stored SSID makes the adapter choose it.
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Cafe"})")));
    clock->Advance(1s);
    EXPECT_EQ(StatusOf().ssid, "Cafe");

    WriteValue(kNtKey, "DesiredSSID", "Lobby");
    clock->Advance(1s);
    EXPECT_EQ(StatusOf().ssid, "Cafe");  // read at start only
    // Unplugging and plugging in again is what restarts the adapter; the stored "Lobby" takes
    // effect only through this start.
    ASSERT_TRUE(computer->Unplug(kAx10Name));
    ASSERT_TRUE(computer->Plug(kAx10Name));
    clock->Advance(1s);
    EXPECT_EQ(StatusOf().ssid, "Lobby");
}

TEST_F(RegistryTest, RadioControlOneStartsWithTheRadioOff) {
    Build(ScenarioFrom(OneAdapterJson(R"(, "parameters": {"RadioControl": "1"})")));
    // The other tests find the adapter on its network after 1 s, so 3 s shows that the radio is
    // really off and not just slow to associate.
    clock->Advance(3s);
    EXPECT_FALSE(StatusOf().radio);
    EXPECT_FALSE(StatusOf().associated);
}

TEST_F(RegistryTest, ASecondComputerKeepsWhatWasWrittenUnderTheFirst) {
    const Scenario scenario =
        ScenarioFrom(OneAdapterJson(R"(, "parameters": {"DesiredSSID": "Cafe"})"));
    Build(scenario);
    WriteValue(kNtKey, "DesiredSSID", "Lobby");
    // The protocol goes first because its destructor deregisters through a reference to the
    // computer's kernel, which must still exist then.
    protocol.reset();
    computer.reset();

    Build(scenario);  // the same state directory: the same registry
    // The scenario still asks for "Cafe"; the value exists by now, so seeding leaves it alone.
    EXPECT_EQ(ReadValue(kNtKey, "DesiredSSID"), "Lobby");
    clock->Advance(1s);
    EXPECT_EQ(StatusOf().ssid, "Lobby");
}

TEST(AdapterKeyPath, FollowsTheFamilyOfSystems) {
    ScenarioAdapter adapter;
    adapter.instance = 12;
    adapter.deviceName = "AXCE1";
    ScenarioOs os;
    os.platformId = kPlatformWin32Nt;
    EXPECT_EQ(AdapterKeyPath(os, adapter),
              "System\\CurrentControlSet\\Control\\Class\\"
              "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0012");
    os.platformId = kPlatformWin32Windows;
    EXPECT_EQ(AdapterKeyPath(os, adapter), "System\\CurrentControlSet\\Services\\Class\\Net\\0012");
    // Only here does the device name form the path; the instance number 12 plays no part.
    os.platformId = kPlatformWin32Ce;
    EXPECT_EQ(AdapterKeyPath(os, adapter), "Comm\\AXCE1\\Parms");
}

TEST_F(RegistryTest, A9xComputerKeepsItsAdaptersUnderServicesClassNet) {
    Build(ScenarioFrom(R"({"os": {"name": "win98"}, "adapters": [
        {"model": "11b", "mac": "00:0A:1B:00:00:07", "instance": 3,
         "parameters": {"Channel": "11"}}]})"));
    const std::string key = "System\\CurrentControlSet\\Services\\Class\\Net\\0003";
    EXPECT_EQ(ReadValue(key, "Channel"), "11");
    EXPECT_EQ(ReadValue(key, "DriverDesc"), "Halvo 11b Wireless LAN Adapter");
}

}  // namespace

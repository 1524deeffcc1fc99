// SetupAPI as the suite uses it, through LoadLibrary("SETUPAPI.DLL") and GetProcAddress, against
// a whole computer in the test process: the adapter's driver key and description, the restart
// that really takes the adapter away and brings it back with its stored parameters, two adapters
// of one description found in the system's order, and the module gone with its file.
#include <gtest/gtest.h>

#include <cstring>

#include "in_process_computer.h"
#include "setupapi/setupapi.h"
#include "win32/errors.h"
#include "win32/module.h"

namespace {

// These must equal the deviceName values in the configuration below, because the tests look
// adapters up by them. The first is instance 7, the second instance 12.
constexpr const char* kFirst = "{00000000-0000-0000-0000-00000000A001}";
constexpr const char* kSecond = "{00000000-0000-0000-0000-00000000A002}";

// Two AX10s of one description; the second stores "Cafe" as its network. The services leave
// them alone, so only their stored parameters decide where they go.
const char* const kTwoAdapters = R"({"os": {"name": "xp", "servicePack": 2},
  "adapters": [
    {"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
     "deviceName": "{00000000-0000-0000-0000-00000000A001}"},
    {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 12, "zeroConfig": false,
     "deviceName": "{00000000-0000-0000-0000-00000000A002}",
     "parameters": {"DesiredSSID": "Lobby"}}],
  "networks": [
    {"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6},
    {"ssid": "Cafe", "bssid": "02:10:00:00:00:05", "channel": 1}]})";

// The functions as the suite takes them from the module.
struct SetupApi {
    HMODULE module = nullptr;
    // The pointer types come from the header's declarations, so a changed signature carries over
    // to the casts in Load.
    decltype(&SetupDiGetClassDevsA) getClassDevs = nullptr;
    decltype(&SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
    decltype(&SetupDiGetDeviceRegistryPropertyA) getProperty = nullptr;
    decltype(&SetupDiSetClassInstallParamsA) setInstallParams = nullptr;
    decltype(&SetupDiCallClassInstaller) callInstaller = nullptr;
    decltype(&SetupDiDestroyDeviceInfoList) destroyList = nullptr;

    bool Load() {
        module = LoadLibraryA("SETUPAPI.DLL");
        // Null and the values up to 31 count as failure, the old LoadLibrary convention in which
        // small results were error codes.
        if (reinterpret_cast<ULONG_PTR>(module) < 32) {
            return false;
        }
        getClassDevs = reinterpret_cast<decltype(getClassDevs)>(
            GetProcAddress(module, "SetupDiGetClassDevsA"));
        enumDeviceInfo = reinterpret_cast<decltype(enumDeviceInfo)>(
            GetProcAddress(module, "SetupDiEnumDeviceInfo"));
        getProperty = reinterpret_cast<decltype(getProperty)>(
            GetProcAddress(module, "SetupDiGetDeviceRegistryPropertyA"));
        setInstallParams = reinterpret_cast<decltype(setInstallParams)>(
            GetProcAddress(module, "SetupDiSetClassInstallParamsA"));
        callInstaller = reinterpret_cast<decltype(callInstaller)>(
            GetProcAddress(module, "SetupDiCallClassInstaller"));
        destroyList = reinterpret_cast<decltype(destroyList)>(
            GetProcAddress(module, "SetupDiDestroyDeviceInfoList"));
        // One missing export fails the load, so the tests never call through a null pointer.
        return getClassDevs && enumDeviceInfo && getProperty && setInstallParams && callInstaller &&
               destroyList;
    }
    ~SetupApi() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
};

class SetupApiTest : public InProcessComputer {
  protected:
    void SetUp() override {
        // The computer must be booted before Load, because the module is found only while its file
        // is on the emulated drive. A failed ASSERT here keeps the test body from running.
        Boot(kTwoAdapters);
        ASSERT_TRUE(api.Load()) << GetLastError();
    }

    // Returns the text up to its first null. The zeroed buffer makes a failed call return an empty
    // string. The checks are EXPECTs because an ASSERT cannot be used in a function that returns a
    // value.
    std::string Property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD property) {
        char buffer[1024] = {};
        DWORD type = 0;
        EXPECT_TRUE(api.getProperty(set, &data, property, &type, reinterpret_cast<BYTE*>(buffer),
                                    sizeof(buffer), nullptr))
            << GetLastError();
        EXPECT_EQ(type, REG_SZ);
        return buffer;
    }

    // Restarts the first present device of this description the way the utility does.
    void Change(const std::string& description, DWORD stateChange) {
        // Without a class the set is not limited to network adapters, so the device has to be
        // found by its description.
        HDEVINFO set =
            api.getClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
        SP_DEVINFO_DATA data{};
        data.cbSize = sizeof(data);
        bool found = false;
        // `found` is tested before the next enumeration call, so after a match `data` still holds
        // the matching device for the calls below.
        for (DWORD i = 0; !found && api.enumDeviceInfo(set, i, &data); ++i) {
            found = Property(set, data, SPDRP_DEVICEDESC) == description;
        }
        ASSERT_TRUE(found);
        SP_PROPCHANGE_PARAMS params{};
        // This is the size of the header alone, 8 bytes. The size of the whole structure, 20, goes
        // as the last argument of setInstallParams.
        params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
        params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        params.StateChange = stateChange;
        params.Scope = DICS_FLAG_CONFIGSPECIFIC;
        params.HwProfile = 0;
        // The parameters must be stored first, for the same set and device, because callInstaller
        // carries none.
        ASSERT_TRUE(api.setInstallParams(set, &data, &params.ClassInstallHeader, sizeof(params)));
        ASSERT_TRUE(api.callInstaller(DIF_PROPERTYCHANGE, set, &data))
            << std::hex << GetLastError();
        EXPECT_TRUE(api.destroyList(set));
    }

    // As a member of the derived class it is destroyed before the InProcessComputer base, so
    // FreeLibrary runs while that base still exists.
    SetupApi api;
};

TEST_F(SetupApiTest, NetworkClassGivesDriverKeysAndDescriptions) {
    HDEVINFO set = api.getClassDevs(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    ASSERT_TRUE(api.enumDeviceInfo(set, 0, &data));
    EXPECT_EQ(GuidToString(data.ClassGuid), "{4D36E972-E325-11CE-BFC1-08002BE10318}");
    // The key's last part is the adapter's configured instance in four digits: 7 gives 0007, and
    // 12 gives 0012 below.
    EXPECT_EQ(Property(set, data, SPDRP_DRIVER), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007");
    EXPECT_EQ(Property(set, data, SPDRP_DEVICEDESC), "Halvo AX10 Wireless LAN Adapter");
    ASSERT_TRUE(api.enumDeviceInfo(set, 1, &data));
    EXPECT_EQ(Property(set, data, SPDRP_DRIVER), "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0012");

    // A short buffer: the required size and type, nothing written.
    char small[4] = {'x', 'x', 'x', 'x'};
    DWORD type = 0;
    DWORD required = 0;
    EXPECT_FALSE(api.getProperty(set, &data, SPDRP_DRIVER, &type, reinterpret_cast<BYTE*>(small),
                                 sizeof(small), &required));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // 38 characters of GUID, a backslash, four digits and the terminating null make 44.
    EXPECT_EQ(required, 44u);
    EXPECT_EQ(small[0], 'x');

    // The two adapters are members 0 and 1, so index 2 is the first past the end.
    EXPECT_FALSE(api.enumDeviceInfo(set, 2, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // Index 0 worked above, so only the wrong size can make this call fail.
    data.cbSize = 8;
    EXPECT_FALSE(api.enumDeviceInfo(set, 0, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    EXPECT_TRUE(api.destroyList(set));
    // The handle still has a valid form, so this failure comes from the set being gone.
    EXPECT_FALSE(api.destroyList(set));
}

TEST_F(SetupApiTest, RestartUnplugsTheFirstOfTwoLikeAdaptersAndReplugsItWithItsParameters) {
    clock->Advance(std::chrono::seconds(5));
    ASSERT_TRUE(computer->FindAdapter(kFirst)->Plugged());
    // What the utility stored since the adapter started: its driver reads it when it starts.
    HKEY key = nullptr;
    // 0007 is the first adapter's driver key, the one SPDRP_DRIVER reports for instance 7.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "System\\CurrentControlSet\\Control\\Class\\"
                            "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007",
                            0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    // The size of 5 counts the four letters of "Cafe" and the terminating null.
    ASSERT_EQ(
        RegSetValueExA(key, "DesiredSSID", 0, REG_SZ, reinterpret_cast<const BYTE*>("Cafe"), 5),
        ERROR_SUCCESS);
    RegCloseKey(key);

    // Both adapters have this description and Change stops at the first match, so the enumeration
    // order decides which one is disabled.
    Change("Halvo AX10 Wireless LAN Adapter", DICS_DISABLE);
    EXPECT_FALSE(computer->FindAdapter(kFirst)->Plugged());
    EXPECT_TRUE(computer->FindAdapter(kSecond)->Plugged()) << "the second of the two was taken";

    // The disabled adapter must still be listed as present. Otherwise Change would match the
    // second adapter, and the first would stay unplugged in the check below.
    Change("Halvo AX10 Wireless LAN Adapter", DICS_ENABLE);
    ASSERT_TRUE(computer->FindAdapter(kFirst)->Plugged());
    clock->Advance(std::chrono::seconds(5));
    for (const AdapterReport& adapter : computer->Status().adapters) {
        if (adapter.name == kFirst) {
            EXPECT_TRUE(adapter.associated);
            // "Lobby" is configured as well, so being associated would not by itself show that the
            // stored name was used.
            EXPECT_EQ(adapter.ssid, "Cafe");
        }
    }
}

TEST_F(SetupApiTest, UnpluggedAdaptersAreNotPresentAndAModuleWithoutItsFileIsMissing) {
    // Unlike a disabled adapter, which Change can still find, an unplugged one drops out of a
    // DIGCF_PRESENT set: index 1 has no device below.
    ASSERT_TRUE(services->Unplug(kSecond));
    HDEVINFO set = api.getClassDevs(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    EXPECT_TRUE(api.enumDeviceInfo(set, 0, &data));
    EXPECT_FALSE(api.enumDeviceInfo(set, 1, &data));
    api.destroyList(set);

    char path[260] = {};
    // The result is the path's length without its terminating null, 32 characters.
    EXPECT_EQ(GetModuleFileNameA(api.module, path, sizeof(path)), 32u);
    EXPECT_STREQ(path, "C:\\WINDOWS\\system32\\SETUPAPI.DLL");
    // Only the A form is registered, so the W name is not found.
    EXPECT_EQ(GetProcAddress(api.module, "SetupDiGetClassDevsW"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // The fixture still holds the module it loaded in SetUp, so this shows that an earlier load
    // does not stand in for the file.
    std::filesystem::remove(DriveFile("C:\\WINDOWS\\system32\\SETUPAPI.DLL"));
    EXPECT_EQ(LoadLibraryA("setupapi.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace

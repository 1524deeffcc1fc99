// The service manager's calls against a whole computer in the test process: the protocol
// driver's service really loads and unloads Ferrox5, a service the uninstall helper installs
// comes and goes, the errors of missing, existing and wrongly placed services, and the WLAN
// service that the utility starts and stops on a Vista-family computer.
#include <gtest/gtest.h>

#include "in_process_computer.h"
#include "registry/registry.h"
#include "svcctl/winsvc.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace {

// The two tests that boot this XP computer deal with driver services only, so it lists no networks
// and leaves the adapter's deviceName out.
const char* const kXp = R"({"os": {"name": "xp", "servicePack": 2},
  "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E"}]})";

// The deviceName is fixed because the WLAN test builds its registry path from the same GUID and
// asks the service about the adapter by that name. Change the one and the other must follow.
const char* const kVista = R"({"os": {"name": "vista", "servicePack": 1},
  "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E",
                "deviceName": "{00000000-0000-0000-0000-00000000B001}"}],
  "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}]})";

// Gives the tests two separate views of a driver: the state the service manager reports, and
// whether the device it provides can be opened. A service that merely claimed to be running would
// fail the second.
class WinSvcTest : public InProcessComputer {
  protected:
    DWORD State(SC_HANDLE service) {
        // Zeroed first, so a failed query returns state 0, which is none of the SERVICE_ states (1
        // to 4), and the caller's comparison fails as well.
        SERVICE_STATUS status{};
        EXPECT_TRUE(QueryServiceStatus(service, &status)) << GetLastError();
        return status.dwCurrentState;
    }
    bool Ferrox5Opens() {
        HANDLE device = CreateFileA("\\\\.\\Ferrox5", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            return false;
        }
        // Closed at once, so that the probe leaves no device handle open when the test goes on to
        // stop the driver.
        CloseHandle(device);
        return true;
    }
};

TEST_F(WinSvcTest, StoppingAndStartingTheProtocolDriverUnloadsAndLoadsIt) {
    Boot(kXp);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr) << GetLastError();
    SC_HANDLE driver = OpenServiceA(manager, "ferrox5", SERVICE_ALL_ACCESS);
    ASSERT_NE(driver, nullptr) << GetLastError();
    EXPECT_EQ(State(driver), SERVICE_RUNNING);
    EXPECT_TRUE(Ferrox5Opens());

    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(driver, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_FALSE(Ferrox5Opens());
    EXPECT_FALSE(ControlService(driver, SERVICE_CONTROL_STOP, &status));
    // Constants such as RPC_S_SERVER_UNAVAILABLE are signed LONGs while GetLastError returns a
    // DWORD, so the casts in these tests keep both sides of a comparison the same type.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

    ASSERT_TRUE(StartServiceA(driver, 0, nullptr)) << GetLastError();
    EXPECT_EQ(State(driver), SERVICE_RUNNING);
    EXPECT_TRUE(Ferrox5Opens());
    EXPECT_FALSE(StartServiceA(driver, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));

    EXPECT_TRUE(CloseServiceHandle(driver));
    // The closed handle is used again before anything else is opened, so its number cannot
    // meanwhile stand for a new handle.
    EXPECT_FALSE(QueryServiceStatus(driver, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseServiceHandle(manager));
}

TEST_F(WinSvcTest, ServicesAreCreatedOnceAndDeletedWithTheirLastHandle) {
    Boot(kXp);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(OpenServiceA(manager, "NTSIM", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    SC_HANDLE created = CreateServiceA(
        manager, "NTSIM", "NTSIM", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
        SERVICE_ERROR_NORMAL, "C:\\WINDOWS\\system32\\drivers\\ntsim.sys", nullptr, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(created, nullptr) << GetLastError();
    // Name and path both differ from the first call, the name only in case. The refusal therefore
    // shows that names are matched without regard to case.
    EXPECT_EQ(CreateServiceA(manager, "ntsim", "NTSIM", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                             SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "x.sys", nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
    // simhost carries no such driver: the start fails and the service stays stopped.
    EXPECT_FALSE(StartServiceA(created, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(State(created), SERVICE_STOPPED);

    // A manager handle is no service handle, and the other way round.
    EXPECT_FALSE(DeleteService(manager));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenServiceA(created, "NTSIM", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The first delete only marks the service, because `created` is still open; that is why the
    // second one finds it marked. Closing the last handle then removes the name, and opening it
    // fails as it did at the start of the test.
    ASSERT_TRUE(DeleteService(created));
    EXPECT_FALSE(DeleteService(created));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    CloseServiceHandle(created);
    EXPECT_EQ(OpenServiceA(manager, "NTSIM", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    // A named machine is turned down by OpenManager itself, so this error does not come from
    // simhost.
    EXPECT_EQ(OpenSCManagerA("OTHERPC", nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

TEST_F(WinSvcTest, TheWlanServiceManagesFlaggedAdaptersOnlyWhileItRuns) {
    Boot(kVista);
    const std::string adapter = "{00000000-0000-0000-0000-00000000B001}";
    const std::string flagKey = "Software\\MicroSoft\\WLANSVC\\Interfaces\\" + adapter;
    // The wide calls are used in this test, which takes the UTF-16 names through their conversion
    // too.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE wlan = OpenServiceW(manager, u"WLANSVC", SERVICE_ALL_ACCESS);
    ASSERT_NE(wlan, nullptr) << GetLastError();
    EXPECT_EQ(State(wlan), SERVICE_RUNNING);
    EXPECT_TRUE(services->Wlan().IsManaging(adapter));

    // The utility takes the adapter: it clears the flag and stops the service.
    HKEY key = nullptr;
    // The key stays open across the stop and the start, because the flag is written a second time
    // further down.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, flagKey.c_str(), 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    const DWORD off = 0;
    ASSERT_EQ(RegSetValueExA(key, "ControlFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off),
                             sizeof(off)),
              ERROR_SUCCESS);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(wlan, SERVICE_CONTROL_STOP, &status));
    EXPECT_FALSE(services->Wlan().IsManaging(adapter));

    // Started again, the service reads the flag afresh and leaves the adapter alone.
    ASSERT_TRUE(StartServiceW(wlan, 0, nullptr));
    EXPECT_FALSE(services->Wlan().IsManaging(adapter));
    const DWORD on = 0x8000;
    // The flag is set while the service is running. Reassert, with no restart in between, is then
    // enough for the adapter to be managed again.
    ASSERT_EQ(RegSetValueExA(key, "ControlFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                             sizeof(on)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    services->Reassert();
    EXPECT_TRUE(services->Wlan().IsManaging(adapter));
    CloseServiceHandle(wlan);
    CloseServiceHandle(manager);
}

}  // namespace

// The device manager: sets by class and presence, properties, and the property change that
// really takes an adapter away and brings it back.
#include <cstring>

#include "device_manager.h"
#include "services_fixture.h"
#include "svcctl/service_errors.h"

namespace {

// The instances run 9, 3, 7, 8, out of numerical order, so a test can tell the listed order from a
// sorted one. The two AX10 adapters share a description, and the AX20 starts unplugged.
constexpr const char* kTwins = R"({
  "os": {"name": "xp", "servicePack": 2},
  "adapters": [
    {"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 9,
     "deviceName": "{00000000-0000-0000-0000-000000000001}"},
    {"model": "ethernet", "mac": "00:50:00:00:00:01", "instance": 3,
     "deviceName": "{00000000-0000-0000-0000-0000000000E1}"},
    {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 7,
     "deviceName": "{00000000-0000-0000-0000-000000000002}"},
    {"model": "AX20", "mac": "00:0A:1B:00:00:03", "instance": 8, "plugged": false,
     "deviceName": "{00000000-0000-0000-0000-000000000003}"}
  ]})";
constexpr const char* kFirst = "{00000000-0000-0000-0000-000000000001}";
constexpr const char* kUnplugged = "{00000000-0000-0000-0000-000000000003}";
constexpr const char* kAx10 = "Halvo AX10 Wireless LAN Adapter";

// Runs a DeviceManager over the devices of kTwins, with fake adapters that record the calls made
// to them and a listener that records arrivals and removals. The helpers act as owner 1; a test of
// ownership passes another owner itself.
class DeviceManagerTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        devices_ = std::make_unique<DeviceManager>(DevicesForScenario(Parse(kTwins)), adapters_);
        devices_->AddInterfaceListener(&listener_);
        // Drops whatever registering the listener may have recorded, so that the tests compare
        // only the events they cause.
        listener_.events.clear();
    }

    // A null classGuid stands for no class, which needs DIGCF_ALLCLASSES in the flags. A failure
    // is recorded by the expectation, but the test goes on with whatever is in the set handle.
    DeviceInfoSet Set(const std::string* classGuid, DWORD flags) {
        DeviceInfoSet set = 0;
        EXPECT_EQ(devices_->GetClassDevs(1, classGuid, flags, &set), ERROR_SUCCESS);
        return set;
    }
    std::string Property(DeviceInfoSet set, DWORD devInst, DWORD property) {
        char buffer[1024];
        DWORD type = 0;
        DWORD required = 0;
        const DWORD rc = devices_->GetDeviceRegistryProperty(1, set, devInst, property, &type,
                                                             reinterpret_cast<BYTE*>(buffer),
                                                             sizeof buffer, &required);
        // An error comes back as text, such as "error 13" for code 13, so one string comparison
        // covers both a value and a failure.
        return rc == ERROR_SUCCESS ? std::string(buffer) : "error " + std::to_string(rc);
    }
    // The members of a set as "driver key|description", walked by index to ERROR_NO_MORE_ITEMS.
    std::vector<std::string> Walk(DeviceInfoSet set) {
        std::vector<std::string> members;
        DeviceInfoData data;
        DWORD index = 0;
        DWORD rc = ERROR_SUCCESS;
        // The index moves on with every call, and rc outlives the loop so that the reason for its
        // end can be checked: an invalid handle would otherwise look like an empty set.
        while ((rc = devices_->EnumDeviceInfo(1, set, index++, &data)) == ERROR_SUCCESS) {
            members.push_back(Property(set, data.devInst, SPDRP_DRIVER) + "|" +
                              Property(set, data.devInst, SPDRP_DEVICEDESC));
        }
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        return members;
    }
    // The suite's restart: all present devices, the first whose description matches exactly.
    std::optional<DWORD> FindByDescription(DeviceInfoSet set, const std::string& description) {
        DeviceInfoData data;
        // Any error ends the search, so a bad set gives the same empty result as a description
        // that is not there.
        for (DWORD index = 0; devices_->EnumDeviceInfo(1, set, index, &data) == ERROR_SUCCESS;
             ++index) {
            if (Property(set, data.devInst, SPDRP_DEVICEDESC) == description) {
                return data.devInst;
            }
        }
        return std::nullopt;
    }
    // A change takes two calls: the parameters are first attached to the device in the set, then
    // the installer is run and acts on them. The first error is returned, and the installer is not
    // called when the parameters are refused.
    DWORD Change(DeviceInfoSet set, DWORD devInst, DWORD stateChange) {
        SP_PROPCHANGE_PARAMS params{};
        // The size of the header alone, not of the whole structure; another size is refused with
        // ERROR_INVALID_USER_BUFFER.
        params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
        params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        params.StateChange = stateChange;
        params.Scope = DICS_FLAG_CONFIGSPECIFIC;
        params.HwProfile = 0;
        const DWORD rc = devices_->SetClassInstallParams(
            1, set, &devInst, reinterpret_cast<const BYTE*>(&params), sizeof params);
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
        return devices_->CallClassInstaller(1, DIF_PROPERTYCHANGE, set, &devInst);
    }

    FakeAdapters adapters_;
    RecordingListener listener_;
    // Declared after the adapters and the listener, so it is destroyed before them and they
    // outlast the manager that was given them.
    std::unique_ptr<DeviceManager> devices_;
    const std::string netClass_{kNetClassGuid};
};

TEST_F(DeviceManagerTest, PresentNetworkDevicesComeInTheSystemsOrderWithTheirDriverKeys) {
    // The class is asked for in lower case while the expected driver keys use the spelling of
    // kNetClassGuid: the class matches without regard to case, and the answer keeps the system's
    // form.
    const std::string lowerCase = "{4d36e972-e325-11ce-bfc1-08002be10318}";
    const std::string net = std::string(kNetClassGuid);
    EXPECT_EQ(Walk(Set(&lowerCase, DIGCF_PRESENT)),
              (std::vector<std::string>{net + "\\0009|" + kAx10,
                                        net + "\\0003|Generic Fast Ethernet Adapter",
                                        net + "\\0007|" + kAx10}));
    // Without DIGCF_PRESENT the unplugged adapter is listed too.
    EXPECT_EQ(Walk(Set(&netClass_, 0)).size(), 4u);
    // All classes: other devices around the adapters, so the first device is not an adapter.
    const std::vector<std::string> all = Walk(Set(nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
    // Three adapters are present, so four of the seven are devices of other classes.
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(all.front().find(net), std::string::npos);
}

// Instance 9 comes before instance 7 in the list and is the one found; a search by lowest instance
// number would pick the other twin.
TEST_F(DeviceManagerTest, TwoAdaptersWithOneDescriptionFindTheFirstInTheSystemsOrder) {
    const DeviceInfoSet set = Set(nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    std::optional<DWORD> found = FindByDescription(set, kAx10);
    ASSERT_TRUE(found);
    EXPECT_EQ(Property(set, *found, SPDRP_DRIVER), std::string(kNetClassGuid) + "\\0009");
    // The description is compared exactly by the caller; a near miss finds nothing.
    EXPECT_FALSE(FindByDescription(set, "halvo AX10 Wireless LAN Adapter"));
}

TEST_F(DeviceManagerTest, DisableAndEnableTakeTheAdapterAwayAndBringItBack) {
    const DeviceInfoSet set = Set(nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    const DWORD devInst = *FindByDescription(set, kAx10);

    ASSERT_EQ(Change(set, devInst, DICS_DISABLE), ERROR_SUCCESS);
    EXPECT_FALSE(devices_->IsEnabled(kFirst));
    // Disabling twice asks nothing more of the adapter.
    ASSERT_EQ(Change(set, devInst, DICS_DISABLE), ERROR_SUCCESS);
    ASSERT_EQ(Change(set, devInst, DICS_ENABLE), ERROR_SUCCESS);
    EXPECT_TRUE(devices_->IsEnabled(kFirst));

    // Three changes reach the adapter as two calls, and the listener hears one removal and one
    // arrival, because the second disable finds the device disabled already.
    EXPECT_EQ(adapters_.Calls(), (std::vector<std::string>{std::string("disable ") + kFirst,
                                                           std::string("enable ") + kFirst}));
    EXPECT_EQ(listener_.events,
              (std::vector<std::string>{std::string("-") + kFirst, std::string("+") + kFirst}));
}

TEST_F(DeviceManagerTest, AFailedDisableLeavesTheDeviceAsItWas) {
    // The adapter's own error has to come back through the installer unchanged, with the device
    // still enabled and no removal announced.
    adapters_.disableResult = ERROR_GEN_FAILURE;
    const DeviceInfoSet set = Set(&netClass_, DIGCF_PRESENT);
    EXPECT_EQ(Change(set, *FindByDescription(set, kAx10), DICS_DISABLE), ERROR_GEN_FAILURE);
    EXPECT_TRUE(devices_->IsEnabled(kFirst));
    EXPECT_TRUE(listener_.events.empty());
}

TEST_F(DeviceManagerTest, PluggingHonoursADisabledDevice) {
    // Flags of 0 bring the unplugged adapter into the set, so it can be changed before it is
    // present.
    DeviceInfoSet set = Set(&netClass_, 0);
    DeviceInfoData data;
    ASSERT_EQ(devices_->EnumDeviceInfo(1, set, 3, &data), ERROR_SUCCESS);  // the unplugged AX20
    // Disabling an adapter that is not plugged only records the setting.
    ASSERT_EQ(Change(set, data.devInst, DICS_DISABLE), ERROR_SUCCESS);
    // The device becomes present but stays disabled: it is counted among the four present ones
    // below, yet the adapter gets no call and the listener no arrival.
    devices_->SetPresent(kUnplugged, true);
    EXPECT_TRUE(adapters_.Calls().empty());
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_EQ(Walk(Set(&netClass_, DIGCF_PRESENT)).size(), 4u);

    // Now the device is both present and enabled, and that is when its arrival is announced.
    ASSERT_EQ(Change(set, data.devInst, DICS_ENABLE), ERROR_SUCCESS);
    EXPECT_EQ(listener_.events, (std::vector<std::string>{std::string("+") + kUnplugged}));
    // Unplugging an enabled device announces the removal and takes it out of the present ones,
    // from four back to three.
    devices_->SetPresent(kUnplugged, false);
    EXPECT_EQ(listener_.events.back(), std::string("-") + kUnplugged);
    EXPECT_EQ(Walk(Set(&netClass_, DIGCF_PRESENT)).size(), 3u);
}

TEST_F(DeviceManagerTest, CallsFailTheWaySetupApiFails) {
    const DeviceInfoSet set = Set(&netClass_, DIGCF_PRESENT);
    DeviceInfoData data;
    ASSERT_EQ(devices_->EnumDeviceInfo(1, set, 0, &data), ERROR_SUCCESS);
    // Kept apart, because data is filled again below with a device of another class.
    const DWORD devInst = data.devInst;

    // A short buffer gives the required size, the NUL counted, and the type.
    DWORD type = 0;
    DWORD required = 0;
    // Too small for any description here: the AX10's has 31 characters, so 32 bytes are required
    // with the NUL.
    BYTE small[4];
    EXPECT_EQ(devices_->GetDeviceRegistryProperty(1, set, devInst, SPDRP_DEVICEDESC, &type, small,
                                                  sizeof small, &required),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(required, std::strlen(kAx10) + 1);
    // REG_SZ, given even though the text itself did not fit.
    EXPECT_EQ(type, 1u);
    // The usual way to ask for the size: no buffer, and no type wanted either.
    EXPECT_EQ(devices_->GetDeviceRegistryProperty(1, set, devInst, SPDRP_DEVICEDESC, nullptr,
                                                  nullptr, 0, &required),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Property(set, devInst, SPDRP_FRIENDLYNAME),
              "error " + std::to_string(ERROR_INVALID_DATA));

    // No class given and not all classes asked for.
    DeviceInfoSet none = 0;
    EXPECT_EQ(devices_->GetClassDevs(1, nullptr, DIGCF_PRESENT, &none), ERROR_INVALID_PARAMETER);

    // The installer without parameters, or with another function.
    EXPECT_EQ(devices_->CallClassInstaller(1, DIF_PROPERTYCHANGE, set, &devInst),
              ERROR_NO_CLASSINSTALL_PARAMS);
    // No parameters are set at this point either, so this error shows that the function is checked
    // before the parameters are looked for.
    EXPECT_EQ(devices_->CallClassInstaller(1, 0x02, set, &devInst), ERROR_NOT_SUPPORTED);
    SP_PROPCHANGE_PARAMS params{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE},
                                DICS_DISABLE,
                                DICS_FLAG_CONFIGSPECIFIC,
                                0};
    // The size of the whole SP_PROPCHANGE_PARAMS, an 8-byte header and three DWORDs, where the
    // header's 8 is required.
    params.ClassInstallHeader.cbSize = 20;
    EXPECT_EQ(devices_->SetClassInstallParams(
                  1, set, &devInst, reinterpret_cast<const BYTE*>(&params), sizeof params),
              ERROR_INVALID_USER_BUFFER);
    // A device of another set is not a member of this one.
    const std::string keyboards(kKeyboardClassGuid);
    // A second set of the same owner. Its first device is real, but asking for it through the
    // network set has to fail.
    const DeviceInfoSet others = Set(&keyboards, 0);
    ASSERT_EQ(devices_->EnumDeviceInfo(1, others, 0, &data), ERROR_SUCCESS);
    EXPECT_EQ(Property(set, data.devInst, SPDRP_DEVICEDESC),
              "error " + std::to_string(ERROR_NO_SUCH_DEVINST));

    // Parameters set for the whole set serve each member.
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    // A null device attaches the parameters to the set; the installer then finds them when it is
    // called for a single device. They still hold DICS_DISABLE, so the first adapter ends up
    // disabled.
    ASSERT_EQ(devices_->SetClassInstallParams(
                  1, set, nullptr, reinterpret_cast<const BYTE*>(&params), sizeof params),
              ERROR_SUCCESS);
    EXPECT_EQ(devices_->CallClassInstaller(1, DIF_PROPERTYCHANGE, set, &devInst), ERROR_SUCCESS);
    EXPECT_FALSE(devices_->IsEnabled(kFirst));

    // A destroyed set, and the sets of a process that ended, are gone.
    EXPECT_EQ(devices_->DestroyDeviceInfoList(1, set), ERROR_SUCCESS);
    EXPECT_EQ(devices_->EnumDeviceInfo(1, set, 0, &data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(devices_->DestroyDeviceInfoList(1, set), ERROR_INVALID_HANDLE);
    // The keyboard set was not destroyed by the test, so it is the release of its owner that makes
    // the handle invalid.
    devices_->ReleaseOwner(1);
    EXPECT_EQ(devices_->EnumDeviceInfo(1, others, 0, &data), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceManagerTest, ASetIsItsOwnersAloneAndEachProcessHasItsOwnQuota) {
    const DeviceInfoSet set = Set(nullptr, DIGCF_ALLCLASSES);
    constexpr DeviceOwner kOther = 2;
    DeviceInfoData data;
    DWORD type = 0;
    DWORD required = 0;
    const DWORD devInst = 1;
    // Filled in completely, so that the wrong owner is what is left to refuse the calls for.
    SP_PROPCHANGE_PARAMS params{};
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
    params.StateChange = DICS_DISABLE;
    params.Scope = DICS_FLAG_GLOBAL;
    EXPECT_EQ(devices_->EnumDeviceInfo(kOther, set, 0, &data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(devices_->GetDeviceRegistryProperty(kOther, set, devInst, SPDRP_DEVICEDESC, &type,
                                                  nullptr, 0, &required),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(devices_->SetClassInstallParams(
                  kOther, set, nullptr, reinterpret_cast<const BYTE*>(&params), sizeof params),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(devices_->CallClassInstaller(kOther, DIF_PROPERTYCHANGE, set, &devInst),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(devices_->DestroyDeviceInfoList(kOther, set), ERROR_INVALID_HANDLE);
    // Releasing a process must not touch the sets of another: the owner's set still answers on the
    // next line.
    devices_->ReleaseOwner(kOther);
    EXPECT_EQ(devices_->EnumDeviceInfo(1, set, 0, &data), ERROR_SUCCESS);

    // The owner fills its quota (counting the set above); another process is not affected, and
    // a destroyed set makes room again.
    DeviceInfoSet last = set;
    // Starts at 1 because the set made at the top already takes one place. At the end the quota is
    // full and last holds the newest set.
    for (std::size_t i = 1; i < kMaxHandlesPerProcess; ++i) {
        ASSERT_EQ(devices_->GetClassDevs(1, nullptr, DIGCF_ALLCLASSES, &last), ERROR_SUCCESS) << i;
    }
    DeviceInfoSet got = 0;
    EXPECT_EQ(devices_->GetClassDevs(1, nullptr, DIGCF_ALLCLASSES, &got), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_EQ(devices_->GetClassDevs(kOther, nullptr, DIGCF_ALLCLASSES, &got), ERROR_SUCCESS);
    // One set destroyed makes room for one more, which the next call takes.
    ASSERT_EQ(devices_->DestroyDeviceInfoList(1, last), ERROR_SUCCESS);
    EXPECT_EQ(devices_->GetClassDevs(1, nullptr, DIGCF_ALLCLASSES, &got), ERROR_SUCCESS);
}

}  // namespace

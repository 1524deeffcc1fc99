// Restarting an adapter through the device manager: disabled, one second, enabled again. The
// device is found by its description among the present devices of every class, in the system's
// order, so of two adapters with one description the first is restarted.
#include "adapter_params.h"
#include "setupapi_module.h"
#include "win32/thread.h"

namespace {

constexpr DWORD kDescriptionBytes = 256;
constexpr DWORD kDisabledMilliseconds = 1000;

bool ChangeState(const SetupApiModule& setupApi, const DeviceInfoList& devices,
                 SP_DEVINFO_DATA* device, DWORD stateChange) {
    if (setupApi.setClassInstallParams == nullptr || setupApi.callClassInstaller == nullptr) {
        return false;
    }
    SP_PROPCHANGE_PARAMS params{};
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
    params.StateChange = stateChange;
    params.Scope = DICS_FLAG_CONFIGSPECIFIC;
    params.HwProfile = 0;  // the current hardware profile
    if (!setupApi.setClassInstallParams(devices.Handle(), device, &params.ClassInstallHeader,
                                        sizeof params)) {
        return false;
    }
    return setupApi.callClassInstaller(DIF_PROPERTYCHANGE, devices.Handle(), device) != FALSE;
}

}  // namespace

int RestartAdapter(const char* description, HWND owner) {
    SetupApiModule setupApi;
    if (!setupApi.Loaded() || setupApi.getClassDevs == nullptr || description == nullptr) {
        return 0;
    }
    DeviceInfoList devices(
        setupApi, setupApi.getClassDevs(nullptr, nullptr, owner, DIGCF_ALLCLASSES | DIGCF_PRESENT));
    if (!devices.Valid()) {
        return 0;
    }
    SP_DEVINFO_DATA data{};
    for (DWORD index = 0; devices.Device(index, &data); ++index) {
        std::string deviceDescription;
        if (!devices.TextProperty(&data, SPDRP_DEVICEDESC, kDescriptionBytes, &deviceDescription) ||
            deviceDescription != description) {
            continue;
        }
        if (!ChangeState(setupApi, devices, &data, DICS_DISABLE)) {
            return 0;
        }
        Sleep(kDisabledMilliseconds);
        return ChangeState(setupApi, devices, &data, DICS_ENABLE) ? 1 : 0;
    }
    return 0;
}

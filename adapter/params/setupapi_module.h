// "SETUPAPI.DLL" taken at run time, as the utility does: the module is loaded for one operation
// and its functions are looked up by name. A function the module does not export stays null and
// the step that needs it fails.
#pragma once

#include <string>

#include "setupapi/setupapi.h"
#include "win32/module.h"

class SetupApiModule {
  public:
    // Loads the module; a handle below 32 counts as failure (Loaded() is false).
    SetupApiModule();
    ~SetupApiModule();
    SetupApiModule(const SetupApiModule&) = delete;
    SetupApiModule& operator=(const SetupApiModule&) = delete;

    bool Loaded() const { return module != nullptr; }

    decltype(&SetupDiGetClassDevsA) getClassDevs = nullptr;
    decltype(&SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
    decltype(&SetupDiGetDeviceRegistryPropertyA) getProperty = nullptr;
    decltype(&SetupDiSetClassInstallParamsA) setClassInstallParams = nullptr;
    decltype(&SetupDiCallClassInstaller) callClassInstaller = nullptr;
    decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList = nullptr;

  private:
    HMODULE module = nullptr;
};

// A device information set, destroyed when it goes out of scope.
class DeviceInfoList {
  public:
    DeviceInfoList(const SetupApiModule& setupApi, HDEVINFO set) : setupApi(setupApi), set(set) {}
    ~DeviceInfoList();
    DeviceInfoList(const DeviceInfoList&) = delete;
    DeviceInfoList& operator=(const DeviceInfoList&) = delete;

    bool Valid() const { return set != INVALID_HANDLE_VALUE && set != nullptr; }
    HDEVINFO Handle() const { return set; }
    // Member `index`; false after the last one (or when the function is missing).
    bool Device(DWORD index, SP_DEVINFO_DATA* data) const;
    // A text property read into at most `capacity` bytes; false when it cannot be read.
    bool TextProperty(SP_DEVINFO_DATA* data, DWORD property, DWORD capacity,
                      std::string* text) const;

  private:
    const SetupApiModule& setupApi;
    HDEVINFO set;
};

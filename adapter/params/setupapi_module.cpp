/*
 * Fills a table of function pointers from the setup library and wraps the device set those
 * functions work on. DeviceInfoList holds only a reference to its SetupApiModule, so the module
 * must be declared first and outlive the list, whose destructor calls through a pointer that
 * FreeLibrary may invalidate. Callers step Device from index 0 until it returns false and hand the
 * filled record to TextProperty.
 */
#include "setupapi_module.h"

#include <vector>

namespace {

template <class Function>
void Take(HMODULE module, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(GetProcAddress(module, name));
}

}  // namespace

SetupApiModule::SetupApiModule() {
    HMODULE loaded = LoadLibraryA("SETUPAPI.DLL");
    // Returning here leaves module null, so Loaded() is false and the destructor frees nothing.
    if (reinterpret_cast<ULONG_PTR>(loaded) < 32) {
        return;
    }
    module = loaded;
    Take(module, "SetupDiGetClassDevsA", &getClassDevs);
    Take(module, "SetupDiEnumDeviceInfo", &enumDeviceInfo);
    Take(module, "SetupDiGetDeviceRegistryPropertyA", &getProperty);
    Take(module, "SetupDiSetClassInstallParamsA", &setClassInstallParams);
    Take(module, "SetupDiCallClassInstaller", &callClassInstaller);
    Take(module, "SetupDiDestroyDeviceInfoList", &destroyDeviceInfoList);
}

SetupApiModule::~SetupApiModule() {
    if (module != nullptr) {
        FreeLibrary(module);
    }
}

DeviceInfoList::~DeviceInfoList() {
    if (Valid() && setupApi.destroyDeviceInfoList != nullptr) {
        setupApi.destroyDeviceInfoList(set);
    }
}

bool DeviceInfoList::Device(DWORD index, SP_DEVINFO_DATA* data) const {
    if (!Valid() || setupApi.enumDeviceInfo == nullptr) {
        return false;
    }
    *data = SP_DEVINFO_DATA{};
    // SetupDiEnumDeviceInfo refuses a record without its size, so cbSize is set again after every
    // reset.
    data->cbSize = sizeof(SP_DEVINFO_DATA);
    return setupApi.enumDeviceInfo(set, index, data) != FALSE;
}

bool DeviceInfoList::TextProperty(SP_DEVINFO_DATA* data, DWORD property, DWORD capacity,
                                  std::string* text) const {
    if (setupApi.getProperty == nullptr) {
        return false;
    }
    // One byte more than offered, so a property that fills the buffer still ends in a zero.
    std::vector<char> buffer(capacity + 1, '\0');
    DWORD type = 0;
    if (!setupApi.getProperty(set, data, property, &type, reinterpret_cast<BYTE*>(buffer.data()),
                              capacity, nullptr)) {
        return false;
    }
    // Copies up to the first zero byte, so a property holding several strings yields only the
    // first.
    text->assign(buffer.data());
    return true;
}

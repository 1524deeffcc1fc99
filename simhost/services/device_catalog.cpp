// The devices of a scenario's computer. Besides the network adapters a computer has a few
// devices of other classes, so that a search over all classes has something to pass over and
// a caller that takes the first device it finds is caught.
#include <cstdio>

#include "device_manager.h"

namespace {

DeviceRecord OtherDevice(std::string_view classGuid, const char* className, const char* description,
                         const char* instance) {
    DeviceRecord device;
    device.classGuid = classGuid;
    device.className = className;
    device.description = description;
    device.manufacturer = "(Standard system devices)";
    device.driverKey = std::string(classGuid) + "\\" + instance;
    return device;
}

const char* Manufacturer(ScenarioModel model) {
    switch (model) {
        case ScenarioModel::AX10:
        case ScenarioModel::AX20:
        case ScenarioModel::B11:
            return "Halvo";
        case ScenarioModel::Foreign:
        case ScenarioModel::Ethernet:
            break;
    }
    return "Generic";
}

DeviceRecord NetworkDevice(const ScenarioAdapter& adapter) {
    DeviceRecord device;
    device.classGuid = kNetClassGuid;
    device.className = "Net";
    device.description = adapter.description;
    device.manufacturer = Manufacturer(adapter.model);
    char instance[16];
    std::snprintf(instance, sizeof instance, "\\%04u", static_cast<unsigned>(adapter.instance));
    device.driverKey = std::string(kNetClassGuid) + instance;
    device.deviceName = adapter.deviceName;
    device.wireless = adapter.model != ScenarioModel::Ethernet;
    device.present = adapter.plugged;
    return device;
}

}  // namespace

std::vector<DeviceRecord> DevicesForScenario(const Scenario& scenario) {
    std::vector<DeviceRecord> devices;
    devices.push_back(OtherDevice(kSystemClassGuid, "System", "PCI bus", "0012"));
    devices.push_back(
        OtherDevice(kDisplayClassGuid, "Display", "Standard VGA Graphics Adapter", "0000"));
    for (const ScenarioAdapter& adapter : scenario.adapters) {
        devices.push_back(NetworkDevice(adapter));
    }
    devices.push_back(OtherDevice(kDiskDriveClassGuid, "DiskDrive", "Generic Disk Drive", "0000"));
    devices.push_back(
        OtherDevice(kKeyboardClassGuid, "Keyboard", "Standard PS/2 Keyboard", "0000"));
    return devices;
}

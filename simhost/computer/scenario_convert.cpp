/*
 * Copies a scenario's adapters, networks and system versions field by field into the structures
 * the simulation is built from, and turns a network back into scenario terms. The functions keep
 * no state. Stored parameters go through StoredNumber and StoredSsid both here and when the
 * registry is read back, so a text means the same to the driver whichever way it arrives.
 */
#include "computer/scenario_convert.h"

// Each half of the packed driver version is masked to 16 bits, so an oversized number cannot spill
// into the other half: major 7 and minor 82 give 0x00070052.
AdapterConfig ToAdapterConfig(const ScenarioAdapter& adapter) {
    AdapterConfig config;
    config.model = ToAdapterModel(adapter.model);
    config.mac = adapter.mac;
    config.deviceName = adapter.deviceName;
    config.description = adapter.description;
    config.instanceNumber = adapter.instance;
    config.zone = adapter.zone;
    config.hardwareRadioSwitch = adapter.hardwareSwitch;
    // The switch position counts only on an adapter that has a switch; without one, "off" in the
    // scenario is dropped.
    config.hardwareRadioOff = adapter.hardwareSwitch && adapter.hardwareRadioOff;
    // The driver reports its version as one ULONG, major in the high word.
    config.driverVersion = ((adapter.driverMajor & 0xFFFF) << 16) | (adapter.driverMinor & 0xFFFF);
    config.driverBuild = adapter.driverBuild;
    config.pendRequests = adapter.pend;
    config.lookAheadSize = adapter.lookAhead;
    config.failOids.insert(adapter.faults.fail.begin(), adapter.faults.fail.end());
    config.garbageOids.insert(adapter.faults.garbage.begin(), adapter.faults.garbage.end());
    return config;
}

// Numbers the registry holds as REG_DWORD reach this as decimal text too, so 4-byte 6 and "6" take
// the same path.
std::optional<ULONG> StoredNumber(std::string_view text) {
    return ParseDecimalParameter(text);
}

std::vector<BYTE> StoredSsid(std::string_view text) {
    return {text.begin(), text.end()};
}

// An absent parameter stays absent, and so does a number whose text StoredNumber rejects. An SSID
// is different: once present it is kept, even when empty.
StoredParameters ToStoredParameters(const ScenarioAdapterParameters& parameters) {
    StoredParameters stored;
    if (parameters.desiredSsid) {
        stored.desiredSsid = StoredSsid(*parameters.desiredSsid);
    }
    if (parameters.channel) {
        stored.channel = StoredNumber(*parameters.channel);
    }
    if (parameters.connectionRate) {
        stored.connectionRate = StoredNumber(*parameters.connectionRate);
    }
    if (parameters.radioControl) {
        stored.radioControl = StoredNumber(*parameters.radioControl);
    }
    return stored;
}

NetworkConfig ToNetworkConfig(const ScenarioNetwork& network) {
    NetworkConfig config;
    config.ssid.assign(network.ssid.begin(), network.ssid.end());
    config.bssid = network.bssid;
    config.channelPosition = network.channel;
    config.rssiDbm = network.rssi;
    config.privacy = network.privacy;
    config.wepKey = network.wepKey;
    // Anything but Shared becomes Open, and below anything but AdHoc becomes Infrastructure.
    config.authentication = network.authentication == ScenarioAuth::Shared
                                ? NetworkAuthentication::Shared
                                : NetworkAuthentication::Open;
    config.kind = network.mode == ScenarioNetworkMode::AdHoc ? NetworkKind::AdHoc
                                                             : NetworkKind::Infrastructure;
    // The scenario's rates carry no basic-rate bit; the world marks the band's mandatory ones.
    config.rates = network.rates;
    config.beaconPeriod = network.beaconPeriod;
    config.atimWindow = network.atimWindow;
    return config;
}

ScenarioNetwork ToScenarioNetwork(const NetworkConfig& config) {
    ScenarioNetwork network;
    network.ssid.assign(config.ssid.begin(), config.ssid.end());
    network.bssid = config.bssid;
    network.channel = config.channelPosition;
    network.rssi = config.rssiDbm;
    network.privacy = config.privacy;
    network.wepKey = config.wepKey;
    network.authentication = config.authentication == NetworkAuthentication::Shared
                                 ? ScenarioAuth::Shared
                                 : ScenarioAuth::Open;
    network.mode = config.kind == NetworkKind::AdHoc ? ScenarioNetworkMode::AdHoc
                                                     : ScenarioNetworkMode::Infrastructure;
    // The bit is cleared whether or not it was set, so unmarked rates pass unchanged. The cast is
    // there because the operators widen the byte to int.
    for (BYTE rate : config.rates) {
        network.rates.push_back(static_cast<BYTE>(rate & ~BasicRateBit));
    }
    network.beaconPeriod = config.beaconPeriod;
    network.atimWindow = config.atimWindow;
    return network;
}

// The casts keep the low 8 bits, so 256 would become 0. The scenario's NDIS 5.0 refusal is not
// part of these settings; SimComputer's constructor applies it to the kernel separately.
KernelSettings ToKernelSettings(const ScenarioOs& os) {
    KernelSettings settings;
    settings.wdmMajor = static_cast<UCHAR>(os.wdmMajor);
    settings.wdmMinor = static_cast<UCHAR>(os.wdmMinor);
    return settings;
}

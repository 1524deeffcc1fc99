/*
 * Picks the SSID to steer an adapter to by scanning the scenario's networks in order.
 */
#include "preferred_network.h"

std::string ParkingSsid() {
    std::string ssid;
    // Bytes 1 to 32, so no NUL appears.
    for (int i = 1; i <= 32; ++i) {
        ssid += static_cast<char>(i);
    }
    return ssid;
}

std::string PreferredNetworkFor(const Scenario& scenario) {
    for (const ScenarioNetwork& network : scenario.networks) {
        if (!network.privacy && !network.ssid.empty() &&
            network.mode == ScenarioNetworkMode::Infrastructure) {
            return network.ssid;
        }
    }
    return ParkingSsid();
}

// The network the system's wireless services steer an adapter they manage to.
#pragma once

#include <string>

#include "scenario.h"

// With no network it knows, a wireless service parks the adapter on an SSID nobody uses, so it
// does not join whatever is in the air: 32 bytes that are not text.
std::string ParkingSsid();
// The first open infrastructure network of the scenario's air, as if the user had once joined
// it through the service; the parking SSID when there is none.
std::string PreferredNetworkFor(const Scenario& scenario);

// What each adapter model can do: bands, rates, identifier, radio switch, private OIDs.
#pragma once

#include <vector>

#include "adapters/adapter_config.h"

struct ModelTraits {
    bool wireless = true;
    bool makerPrivateOids = true;   // answers the maker's private OIDs
    bool answersIdentifier = true;  // answers the identifier OID (also the foreign adapter)
    bool fiveGigahertz = false;     // 802.11a: the 4.9 and 5 GHz positions
    bool ofdm24 = false;            // 802.11g
    ULONG rateIndexAuto = 12;       // highest rate index, meaning automatic
    BYTE radioSwitchItem = 0;       // item of the private read space holding the indicator
};

ModelTraits TraitsOf(AdapterModel model);

// The adapter identifier (0xFF110614), 0 for an adapter that has none.
ULONG AdapterIdOf(const AdapterConfig& config);

// Rate of a fixed rate index in units of 500 kbit/s; 0 for the automatic index.
BYTE RateOfIndex(const ModelTraits& traits, ULONG rateIndex);

// NDIS_802_11_NETWORK_TYPE values the model supports, in the order it lists them.
std::vector<ULONG> SupportedNetworkTypes(const ModelTraits& traits);

// The rates the model can use, in units of 500 kbit/s, for OID_802_11_SUPPORTED_RATES.
std::vector<BYTE> ModelRates(const ModelTraits& traits);

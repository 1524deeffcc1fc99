/*
 * Maps each adapter model to its capabilities, identifier and default description, and parses
 * decimal registry texts. TraitsOf comes first: the rate and network-type functions work from the
 * ModelTraits it returns and never look at the model itself. AdapterIdOf takes the whole
 * configuration instead, because a foreign adapter's identifier is set there. Nothing here keeps
 * state between calls.
 */
#include "adapters/adapter_model.h"

#include <array>
#include <cctype>

#include "kestrin_ids.h"
#include "private_oids.h"

namespace {

// Rate indexes 0 to 11 of the private rate OID, in units of 500 kbit/s.
constexpr std::array<BYTE, 12> RateByIndex = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

}  // namespace

// Each case sets only what differs from the defaults in ModelTraits, so changing a default there
// changes every model that doesn't override it.
ModelTraits TraitsOf(AdapterModel model) {
    ModelTraits traits;
    switch (model) {
        case AdapterModel::AX10:
            traits.fiveGigahertz = true;
            traits.ofdm24 = true;
            traits.radioSwitchItem = KsRadioSwitchItemAX10;
            break;
        case AdapterModel::AX20:
            traits.ofdm24 = true;
            traits.radioSwitchItem = KsRadioSwitchItemAX20;
            break;
        case AdapterModel::Kestrin11b:
            traits.rateIndexAuto = KsRateIndexAuto11b;
            break;
        case AdapterModel::ForeignWireless:
            traits.makerPrivateOids = false;
            traits.ofdm24 = true;
            break;
        case AdapterModel::WiredEthernet:
            traits.wireless = false;
            traits.makerPrivateOids = false;
            traits.answersIdentifier = false;
            break;
    }
    return traits;
}

ULONG AdapterIdOf(const AdapterConfig& config) {
    switch (config.model) {
        case AdapterModel::AX10:
            return AdapterIdAX10;
        case AdapterModel::AX20:
            return AdapterIdAX20;
        case AdapterModel::Kestrin11b:
            return AdapterId11b;
        case AdapterModel::ForeignWireless:
            return config.foreignAdapterId;
        case AdapterModel::WiredEthernet:
            return 0;
    }
    return 0;
}

BYTE RateOfIndex(const ModelTraits& traits, ULONG rateIndex) {
    // The first test turns away the automatic index and anything above it; the second keeps the
    // read inside the table whatever the traits say. With the default traits, index 4 gives 12 (6
    // Mbit/s) and index 12 gives 0.
    if (rateIndex >= traits.rateIndexAuto || rateIndex >= RateByIndex.size()) {
        return 0;
    }
    return RateByIndex[rateIndex];
}

// The order is part of the answer: a model with both bands lists 1, 3, 2.
std::vector<ULONG> SupportedNetworkTypes(const ModelTraits& traits) {
    std::vector<ULONG> types = {1};  // DS
    if (traits.ofdm24) {
        types.push_back(3);
    }
    if (traits.fiveGigahertz) {
        types.push_back(2);
    }
    return types;
}

std::vector<BYTE> ModelRates(const ModelTraits& traits) {
    if (!traits.ofdm24 && !traits.fiveGigahertz) {
        return {2, 4, 11, 22};
    }
    return {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
}

std::optional<ULONG> ParseDecimalParameter(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, blanks alone or a lone sign hold no digits and count as no value.
    if (i == text.size()) {
        return std::nullopt;
    }
    ULONG64 value = 0;
    for (; i < text.size(); ++i) {
        // The cast matters because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<ULONG64>(text[i] - '0');
        // Checking after every digit keeps the value within 32 bits before the next
        // multiplication, so the 64-bit arithmetic can't wrap, however long the text.
        if (value > 0xFFFFFFFFULL) {
            return std::nullopt;
        }
    }
    // A minus sign wraps modulo 2^32: "-1" becomes 0xFFFFFFFF.
    return negative ? static_cast<ULONG>(0 - value) : static_cast<ULONG>(value);
}

std::string DefaultDescription(AdapterModel model) {
    switch (model) {
        case AdapterModel::AX10:
            return "Halvo AX10 Wireless LAN Adapter";
        case AdapterModel::AX20:
            return "Halvo AX20 Wireless USB Adapter";
        case AdapterModel::Kestrin11b:
            return "Halvo 11b Wireless LAN Adapter";
        case AdapterModel::ForeignWireless:
            return "Generic 802.11 Wireless Adapter";
        case AdapterModel::WiredEthernet:
            return "Generic Fast Ethernet Adapter";
    }
    return "";
}

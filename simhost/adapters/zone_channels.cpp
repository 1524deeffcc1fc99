#include "adapters/zone_channels.h"

#include <initializer_list>
#include <string>

namespace {

// The channel rules we give the zones: each country follows the rules of the body whose
// regulation it took over, a few with their own exceptions. Plausible sets of the time, not a
// legal reference.
enum class Rules { Fcc, Etsi, Telec, AllBand, Israel, China };

struct CountryRules {
    ULONG zone;
    Rules rules;
};

// Zone codes of the countries that do not follow ETSI (codes are positions in the zone table).
constexpr CountryRules CountryExceptions[] = {
    {18, Rules::Fcc},     // ARGENTINA
    {26, Rules::Fcc},     // BELIZE
    {27, Rules::Fcc},     // BOLIVIA
    {28, Rules::Fcc},     // BRAZIL
    {31, Rules::Fcc},     // CANADA
    {32, Rules::Fcc},     // CHILE
    {33, Rules::China},   // CHINA
    {34, Rules::Fcc},     // COLOMBIA
    {35, Rules::Fcc},     // COSTA_RICA
    {40, Rules::Fcc},     // DOMINICAN_REPUBLIC
    {41, Rules::Fcc},     // ECUADOR
    {43, Rules::Fcc},     // EL_SALVADOR
    {50, Rules::Fcc},     // GUATEMALA
    {51, Rules::Fcc},     // HONDURAS
    {60, Rules::Israel},  // ISRAEL
    {61, Rules::Telec},   // JAPAN
    {74, Rules::Fcc},     // MEXICO
    {83, Rules::Fcc},     // PANAMA
    {84, Rules::Fcc},     // PERU
    {85, Rules::Fcc},     // PHILIPPINES
    {88, Rules::Fcc},     // PUERTO_RICO
    {102, Rules::Fcc},    // TAIWAN
    {104, Rules::Fcc},    // TRINIDAD_TOBAGO
    {110, Rules::Fcc},    // UNITED_STATES
    {111, Rules::Fcc},    // URUGUAY
    {113, Rules::Fcc},    // VENEZUELA
};

constexpr ULONG TelecZone = 1;
constexpr ULONG EtsiZone = 2;
constexpr ULONG AllBandZone = 15;
constexpr ULONG FirstCountryZone = 16;
constexpr ULONG LastCountryZone = 116;
constexpr ULONG LastZoneCode = 255;

Rules RulesOf(ULONG zone) {
    switch (zone) {
        case TelecZone:
            return Rules::Telec;
        case EtsiZone:
            return Rules::Etsi;
        case AllBandZone:
            return Rules::AllBand;
        default:
            break;
    }
    if (zone < FirstCountryZone || zone > LastCountryZone) {
        return Rules::Fcc;  // FCC itself, the reserved codes and those beyond the table
    }
    for (const CountryRules& country : CountryExceptions) {
        if (country.zone == zone) {
            return country.rules;
        }
    }
    return Rules::Etsi;
}

void Allow(ChannelAvailability& channels, const std::string& name) {
    for (size_t i = 0; i < ChannelCount; ++i) {
        if (name == ChannelTable[i].name) {
            channels[i] = 1;
        }
    }
}

void AllowRange(ChannelAvailability& channels, int first, int last, int step, const char* suffix) {
    for (int n = first; n <= last; n += step) {
        Allow(channels, std::to_string(n) + suffix);
    }
}

ChannelAvailability ZoneChannels(Rules rules) {
    ChannelAvailability channels{};
    switch (rules) {
        case Rules::Fcc:
            AllowRange(channels, 1, 11, 1, "");
            AllowRange(channels, 36, 64, 4, "@5GHz");
            AllowRange(channels, 100, 140, 4, "@5GHz");
            AllowRange(channels, 149, 165, 4, "@5GHz");
            break;
        case Rules::Etsi:
            AllowRange(channels, 1, 13, 1, "");
            AllowRange(channels, 36, 64, 4, "@5GHz");
            AllowRange(channels, 100, 140, 4, "@5GHz");
            break;
        case Rules::Telec:
            AllowRange(channels, 1, 14, 1, "");
            AllowRange(channels, 184, 196, 4, "@4.9GHz");
            AllowRange(channels, 8, 16, 4, "@5GHz");
            AllowRange(channels, 34, 46, 4, "@5GHz");
            AllowRange(channels, 36, 64, 4, "@5GHz");
            AllowRange(channels, 100, 140, 4, "@5GHz");
            break;
        case Rules::AllBand:
            channels.fill(1);
            break;
        case Rules::Israel:
            AllowRange(channels, 1, 13, 1, "");
            AllowRange(channels, 36, 64, 4, "@5GHz");
            break;
        case Rules::China:
            AllowRange(channels, 1, 13, 1, "");
            AllowRange(channels, 149, 165, 4, "@5GHz");
            break;
    }
    return channels;
}

}  // namespace

bool IsValidZone(ULONG zone) {
    return zone <= LastZoneCode;
}

ChannelAvailability AvailableChannels(ULONG zone, const ModelTraits& traits) {
    ChannelAvailability channels = ZoneChannels(RulesOf(zone));
    for (size_t i = 14; i < ChannelCount && !traits.fiveGigahertz; ++i) {
        channels[i] = 0;  // positions 15 to 56: 4.9 and 5 GHz
    }
    if (!traits.wireless) {
        channels.fill(0);
    }
    return channels;
}

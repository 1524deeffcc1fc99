// The zone names by code. The order is the table's own, not alphabetical everywhere ("GEORGIA"
// after "GREECE", "ISRAEL" after "ITALY", "MALAYSIA" after "MALTA"): codes depend on it.
#include "zone_table.h"

namespace {

using ZoneField = std::array<char, 24>;

// A name in its NUL-padded field; a name too long for the field does not compile.
template <size_t N>
consteval ZoneField Z(const char (&name)[N]) {
    static_assert(N <= 21, "at most 20 characters");
    ZoneField field{};
    for (size_t i = 0; i + 1 < N; ++i) {
        field[i] = name[i];
    }
    return field;
}

// The codes of the reserved entries and "ALLBAND", which the Config page does not offer.
constexpr BYTE kFirstReservedCode = 3;
constexpr BYTE kFirstCountryCode = 16;

}  // namespace

// Codes 0-2 the bodies, 3-14 reserved ("RESV" and the code as one lower-case hexadecimal
// digit), 15 every band, 16-116 the countries.
// Five names a row, each row led by its first code.
// clang-format off
const std::array<ZoneField, ZoneCount> ZoneTable = {{
    /*   0 */ Z("FCC"), Z("TELEC"), Z("ETSI"), Z("RESV3"), Z("RESV4"),
    /*   5 */ Z("RESV5"), Z("RESV6"), Z("RESV7"), Z("RESV8"), Z("RESV9"),
    /*  10 */ Z("RESVa"), Z("RESVb"), Z("RESVc"), Z("RESVd"), Z("RESVe"),
    /*  15 */ Z("ALLBAND"), Z("ALBANIA"), Z("ALGERIA"), Z("ARGENTINA"), Z("ARMENIA"),
    /*  20 */ Z("AUSTRALIA"), Z("AUSTRIA"), Z("AZERBAIJAN"), Z("BAHRAIN"), Z("BELARUS"),
    /*  25 */ Z("BELGIUM"), Z("BELIZE"), Z("BOLIVIA"), Z("BRAZIL"), Z("BRUNEI_DARUSSALAM"),
    /*  30 */ Z("BULGARIA"), Z("CANADA"), Z("CHILE"), Z("CHINA"), Z("COLOMBIA"),
    /*  35 */ Z("COSTA_RICA"), Z("CROATIA"), Z("CYPRUS"), Z("CZECH"), Z("DENMARK"),
    /*  40 */ Z("DOMINICAN_REPUBLIC"), Z("ECUADOR"), Z("EGYPT"), Z("EL_SALVADOR"), Z("ESTONIA"),
    /*  45 */ Z("FINLAND"), Z("FRANCE"), Z("GERMANY"), Z("GREECE"), Z("GEORGIA"),
    /*  50 */ Z("GUATEMALA"), Z("HONDURAS"), Z("HONG_KONG"), Z("HUNGARY"), Z("ICELAND"),
    /*  55 */ Z("INDIA"), Z("INDONESIA"), Z("IRAN"), Z("IRELAND"), Z("ITALY"),
    /*  60 */ Z("ISRAEL"), Z("JAPAN"), Z("JORDAN"), Z("KAZAKHSTAN"), Z("KUWAIT"),
    /*  65 */ Z("LATVIA"), Z("LEBANON"), Z("LEICHTENSTEIN"), Z("LITHUANIA"), Z("LUXEMBURG"),
    /*  70 */ Z("MACAU"), Z("MACEDONIA"), Z("MALTA"), Z("MALAYSIA"), Z("MEXICO"),
    /*  75 */ Z("MONACO"), Z("MOROCCO"), Z("NETHERLANDS"), Z("NEW_ZEALAND"), Z("NORTH_KOREA"),
    /*  80 */ Z("NORWAY"), Z("OMAN"), Z("PAKISTAN"), Z("PANAMA"), Z("PERU"),
    /*  85 */ Z("PHILIPPINES"), Z("POLAND"), Z("PORTUGAL"), Z("PUERTO_RICO"), Z("QATAR"),
    /*  90 */ Z("ROMANIA"), Z("RUSSIA"), Z("SAUDI_ARABIA"), Z("SINGAPORE"), Z("SLOVAKIA"),
    /*  95 */ Z("SLOVENIA"), Z("SOUTH_AFRICA"), Z("SOUTH_KOREA"), Z("SPAIN"), Z("SWEDEN"),
    /* 100 */ Z("SWITZERLAND"), Z("SYRIA"), Z("TAIWAN"), Z("THAILAND"), Z("TRINIDAD_TOBAGO"),
    /* 105 */ Z("TUNISIA"), Z("TURKEY"), Z("UK"), Z("UKRAINE"), Z("UNITED_ARAB_EMIRATES"),
    /* 110 */ Z("UNITED_STATES"), Z("URUGUAY"), Z("UZBEKISTAN"), Z("VENEZUELA"), Z("VIETNAM"),
    /* 115 */ Z("YEMEN"), Z("ZIMBABWE"),
}};
// clang-format on

std::string ZoneName(ULONG code) {
    if (code >= ZoneCount) {
        return "Unknown";
    }
    return ZoneTable[code].data();
}

BYTE ZoneCodeFromListPosition(size_t position) {
    // No list position (a list without a selection): the initial zone.
    if (position >= ZoneListCount) {
        return 0;
    }
    if (position < kFirstReservedCode) {
        return static_cast<BYTE>(position);
    }
    return static_cast<BYTE>(position - kFirstReservedCode + kFirstCountryCode);
}

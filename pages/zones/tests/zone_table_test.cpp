// The zone table: every name at its code, the fields as stored, and the Config page's list.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zone_table.h"

namespace {

// The country names of codes 16 to 116 in the table's order, written out once more here.
constexpr const char* kCountries =
    "ALBANIA ALGERIA ARGENTINA ARMENIA AUSTRALIA AUSTRIA AZERBAIJAN BAHRAIN BELARUS "
    "BELGIUM BELIZE BOLIVIA BRAZIL BRUNEI_DARUSSALAM BULGARIA CANADA CHILE CHINA "
    "COLOMBIA COSTA_RICA CROATIA CYPRUS CZECH DENMARK DOMINICAN_REPUBLIC ECUADOR "
    "EGYPT EL_SALVADOR ESTONIA FINLAND FRANCE GERMANY GREECE GEORGIA GUATEMALA "
    "HONDURAS HONG_KONG HUNGARY ICELAND INDIA INDONESIA IRAN IRELAND ITALY ISRAEL "
    "JAPAN JORDAN KAZAKHSTAN KUWAIT LATVIA LEBANON LEICHTENSTEIN LITHUANIA LUXEMBURG "
    "MACAU MACEDONIA MALTA MALAYSIA MEXICO MONACO MOROCCO NETHERLANDS NEW_ZEALAND "
    "NORTH_KOREA NORWAY OMAN PAKISTAN PANAMA PERU PHILIPPINES POLAND PORTUGAL "
    "PUERTO_RICO QATAR ROMANIA RUSSIA SAUDI_ARABIA SINGAPORE SLOVAKIA SLOVENIA "
    "SOUTH_AFRICA SOUTH_KOREA SPAIN SWEDEN SWITZERLAND SYRIA TAIWAN THAILAND "
    "TRINIDAD_TOBAGO TUNISIA TURKEY UK UKRAINE UNITED_ARAB_EMIRATES UNITED_STATES "
    "URUGUAY UZBEKISTAN VENEZUELA VIETNAM YEMEN ZIMBABWE ";

// Checks the zone table against a second, handwritten list of names, then checks the two lookups
// built on it. The first test walks the codes 0 to 116 and compares name, length, padding and
// uniqueness. The second tries the codes and list positions where a range starts or ends, then
// collects what the list positions return to show that the reserved codes stay out.
TEST(ZoneTable, EveryCodeHasItsNameInAFieldOfItsOwn) {
    std::vector<std::string> expected = {"FCC",   "TELEC", "ETSI",  "RESV3",  "RESV4", "RESV5",
                                         "RESV6", "RESV7", "RESV8", "RESV9",  "RESVa", "RESVb",
                                         "RESVc", "RESVd", "RESVe", "ALLBAND"};
    // Extraction splits at blanks, so the names hold underscores instead of spaces. The 16 names
    // above plus 101 countries give the 117 codes.
    std::istringstream countries(kCountries);
    for (std::string name; countries >> name;) {
        expected.push_back(name);
    }
    // A fatal check, because the loop below indexes expected by code and a shorter list would be
    // read past its end.
    ASSERT_EQ(expected.size(), ZoneCount);
    std::set<std::string> seen;
    for (size_t code = 0; code < ZoneCount; ++code) {
        EXPECT_EQ(ZoneName(static_cast<ULONG>(code)), expected[code]) << code;
        const std::string name = ZoneTable[code].data();
        EXPECT_LE(name.size(), 20u) << name;
        // The field is 24 bytes, so even the 20 characters of "UNITED_ARAB_EMIRATES" leave four
        // NULs to check.
        for (size_t i = name.size(); i < ZoneTable[code].size(); ++i) {
            EXPECT_EQ(ZoneTable[code][i], '\0') << name << " is not NUL-padded";
        }
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
}

TEST(ZoneTable, EdgesOfTheCodesAndTheListPositions) {
    struct Case {
        ULONG code;
        const char* name;
    };
    const Case names[] = {
        {0, "FCC"},
        {2, "ETSI"},
        {3, "RESV3"},
        {10, "RESVa"},
        {14, "RESVe"},
        {15, "ALLBAND"},
        {16, "ALBANIA"},
        {48, "GREECE"},
        {49, "GEORGIA"},
        {59, "ITALY"},
        {60, "ISRAEL"},
        {72, "MALTA"},
        {73, "MALAYSIA"},
        {116, "ZIMBABWE"},
        {117, "Unknown"},
        {255, "Unknown"},
        {0xFFFFFFFF, "Unknown"},
    };
    for (const Case& c : names) {
        EXPECT_EQ(ZoneName(c.code), c.name) << c.code;
    }

    struct Position {
        size_t position;
        BYTE code;
    };
    // Positions 0 to 2 are the codes themselves; from 3 on, 13 is added to skip codes 3 to 15, so
    // 103 gives 116. Position 104 is one past the end and falls back to 0.
    const Position positions[] = {
        {0, 0},
        {2, 2},
        {3, 16},
        {4, 17},
        {103, 116},
        {104, 0},
        {static_cast<size_t>(-1), 0},  // no position: the initial zone
    };
    for (const Position& p : positions) {
        EXPECT_EQ(ZoneCodeFromListPosition(p.position), p.code) << p.position;
    }
    std::set<BYTE> offered;
    for (size_t position = 0; position < ZoneListCount; ++position) {
        offered.insert(ZoneCodeFromListPosition(position));
    }
    // A set drops duplicates, so a full count means that no two positions share a code: 3 + 101 =
    // 104.
    EXPECT_EQ(offered.size(), ZoneListCount);
    for (BYTE hidden = 3; hidden <= 15; ++hidden) {
        EXPECT_EQ(offered.count(hidden), 0u) << ZoneName(hidden) << " is offered";
    }
}

}  // namespace

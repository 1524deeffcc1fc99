// Names and string data between UTF-16 and UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "registry/text.h"

namespace {

using registry::Utf8ToWide;
using registry::WideToUtf8;

TEST(RegistryText, EveryWideNameSurvivesTheTripThroughUtf8) {
    const std::u16string names[] = {
        u"Ravlan",
        u"Caf\u00e9",
        u"\U0001F4F6 signal",                        // a surrogate pair
        std::u16string(1, u'\xD800'),                // a lone high surrogate
        u"a" + std::u16string(1, u'\xDC00') + u"b",  // a lone low one inside
        std::u16string(u"a\0b", 3),                  // a NUL inside data
    };
    for (const std::u16string& name : names) {
        EXPECT_EQ(Utf8ToWide(WideToUtf8(name)), name);
    }
    EXPECT_EQ(WideToUtf8(u"Caf\u00e9"), "Caf\xc3\xa9");
}

TEST(RegistryText, BrokenUtf8BecomesReplacementCharacters) {
    const struct {
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"\xff", u"\uFFFD"},           {"a\xc3", u"a\uFFFD"},  // cut short at the end
        {"\xc3(", u"\uFFFD("},                                 // a continuation byte missing
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                         // an overlong form
        {"\xe2\x82\xac", u"\u20AC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << c.bytes;
}

}  // namespace

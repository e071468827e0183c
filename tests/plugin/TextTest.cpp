/*
 * Checks the conversions between UTF-8 and wide text in both directions, with empty and malformed
 * input.
 */
#include "util/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::string_literals;

TEST(TextConversion, EmptyInputGivesNoResult)
{
    EXPECT_EQ(widen_utf8(""), std::nullopt);
    EXPECT_EQ(narrow_utf8(L""), std::nullopt);
}

TEST(TextConversion, RoundTripsUnitForUnit)
{
    const struct
    {
        // The s suffix on the case with an embedded null keeps all three characters; a plain
        // literal would end at the null.
        std::string narrow;
        std::wstring wide;
    } cases[] = {
        {"Corbelwick.log", L"Corbelwick.log"},
        {"a\0b"s, L"a\0b"s},
        {"Jeux \xC3\x89lectroniques", L"Jeux \u00C9lectroniques"},
        {"\xE3\x83\x89\xE3\x82\xAD\xE3\x83\xA5\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88",
         L"\u30C9\u30AD\u30E5\u30E1\u30F3\u30C8"},
        {"\xF0\x9F\x9A\x80", L"\U0001F680"},
    };
    for (const auto& [narrow, wide] : cases)
    {
        EXPECT_EQ(widen_utf8(narrow), wide);
        EXPECT_EQ(narrow_utf8(wide), narrow);
    }
}

TEST(TextConversion, MalformedUtf8IsReplacedNotRejected)
{
    // The byte 0xFF never occurs in valid UTF-8.
    EXPECT_EQ(widen_utf8("a\xFF"), L"a\uFFFD");
}
} // namespace

/*
 * Pins down how REL::parse_version_text reads UTF-16 text into a four-part version, and how
 * Version::text writes one out again. The parsing cases run through one parameterised test, each
 * pairing a text with the version expected, or with nullopt where the text must be refused. Parts
 * are 16 bits wide, so the accepted cases include numbers that wrap.
 */
#include "REL/Version.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace
{
struct VersionTextCase
{
    std::u16string text;
    std::optional<REL::Version> expected;

    friend void PrintTo(const VersionTextCase& c, std::ostream* out)
    {
        *out << '"';
        // Units outside printable ASCII, such as the trailing null of one case, print as '?',
        // which keeps a failure message readable.
        for (const char16_t unit : c.text)
        {
            *out << (unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
        }
        *out << '"';
    }
};

class ParseVersionText : public testing::TestWithParam<VersionTextCase>
{
};

TEST_P(ParseVersionText, GivesTheVersionOfEachText)
{
    EXPECT_EQ(REL::parse_version_text(GetParam().text), GetParam().expected);
}

// Of a part's 32-bit value the low 16 bits are kept: 70000 - 65536 = 4464, and -1 gives 65535.
// Parts left out are 0, a fifth is ignored, and reading ends at the comma after a number.
INSTANTIATE_TEST_SUITE_P(
    ProductVersions, ParseVersionText,
    testing::Values(VersionTextCase{u"1.7.23.0", REL::Version{1, 7, 23, 0}},
                    VersionTextCase{u"1.10.32.0", REL::Version{1, 10, 32, 0}},
                    VersionTextCase{u"1.2", REL::Version{1, 2, 0, 0}},
                    VersionTextCase{u"1.2.3.4.5", REL::Version{1, 2, 3, 4}},
                    VersionTextCase{u"70000.1.0.0", REL::Version{4464, 1, 0, 0}},
                    VersionTextCase{u"-1.0.0.0", REL::Version{65535, 0, 0, 0}},
                    VersionTextCase{u"1, 7, 23, 0", REL::Version{1, 0, 0, 0}},
                    VersionTextCase{std::u16string(u"1.7.23.0\0", 9), REL::Version{1, 7, 23, 0}},
                    VersionTextCase{u" 1.+2.3beta.4", REL::Version{1, 2, 3, 4}},
                    VersionTextCase{u"1.2.", REL::Version{1, 2, 0, 0}},
                    VersionTextCase{u"2147483647.-2147483648", REL::Version{65535, 0, 0, 0}},
                    // A part without digits, or outside the 32-bit signed range, is no version.
                    VersionTextCase{u"1..2", std::nullopt}, VersionTextCase{u"beta", std::nullopt},
                    VersionTextCase{u"1.-", std::nullopt},
                    VersionTextCase{u"2147483648.0", std::nullopt},
                    VersionTextCase{u"1.-2147483649", std::nullopt}));

TEST(VersionText, JoinsTheFourPartsWithTheSeparator)
{
    EXPECT_EQ(REL::Version(1, 7, 23, 0).text("-"), "1-7-23-0");
    EXPECT_EQ(REL::Version(0, 65535, 10, 0).text("."), "0.65535.10.0");
    EXPECT_EQ(REL::Version().text(", "), "0, 0, 0, 0");
}
} // namespace

/*
 * Checks that text bound for the log cannot start a new line: CR and LF become a backslash and a
 * letter, other control bytes become \x and two hex digits, while UTF-8 and existing backslashes
 * pass unchanged.
 */
#include "util/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::string_literals;

TEST(EscapeControlCharacters, KeepsALogLineOneLine)
{
    const struct
    {
        std::string text;
        std::string logged;
    } cases[] = {
        {"fr", "fr"},
        {"Mr.", "Mr."},
        {"", ""},
        {"Herr \xC3\x84rzt \xE2\x80\x94 \\n",
         "Herr \xC3\x84rzt \xE2\x80\x94 \\n"}, // UTF-8, backslash
        {"Mr.\r\n[critical] forged", "Mr.\\r\\n[critical] forged"},
        {"\n", "\\n"},
        {"a\tb\x1b[31m", "a\\x09b\\x1b[31m"},
        {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
        {"f\0r"s, "f\\x00r"},
    };
    for (const auto& [text, logged] : cases)
    {
        EXPECT_EQ(escape_control_characters(text), logged);
    }
}
} // namespace

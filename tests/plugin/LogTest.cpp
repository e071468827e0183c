/*
 * Checks the level, source position and text that the plugin's log functions write, and the form
 * of its hexadecimal addresses. Expected line numbers are looked up in the source of the log
 * functions, so moving their statements does not break the test.
 */
#include "Main.h"

#include "CapturedLog.h"
#include "support/SourceLine.h"

#include <cstdint>
#include <string>
#include <utility>

namespace
{
TEST_F(CapturedLog, EachFunctionWritesAtItsLevelFromItsOwnStatement)
{
    const auto main = source_file(L"src/Main.cpp");
    LogInfo("kPostDataLoad", "HandleOnPostDataLoad");
    LogWarning("out of date", "GetInterfaceLanguageIndex");
    LogError("no INI setting", "GetGameINISetting");

    EXPECT_EQ(text(),
              "info|Main.cpp:" + std::to_string(source_line(main, "SPDLOG_LOGGER_INFO(")) +
                  "|[HandleOnPostDataLoad] kPostDataLoad\n" +
                  "warning|Main.cpp:" + std::to_string(source_line(main, "SPDLOG_LOGGER_WARN(")) +
                  "|[GetInterfaceLanguageIndex] out of date\n" +
                  "error|Main.cpp:" + std::to_string(source_line(main, "SPDLOG_LOGGER_ERROR(")) +
                  "|[GetGameINISetting] no INI setting\n");
}

TEST_F(CapturedLog, TagAndMessageAreWrittenAsGiven)
{
    LogInfo("message", "");
    // Braces in either argument must come out untouched, which fails if the text is used as a
    // format string.
    LogInfo("{} and {:x} stay", "{tag}");
    EXPECT_NE(text().find("|[] message\n"), std::string::npos) << text();
    EXPECT_NE(text().find("|[{tag}] {} and {:x} stay\n"), std::string::npos) << text();
}

TEST(AddressToHex, IsUpperCaseHexWithoutPrefix)
{
    // Leading zeros are dropped, so 0x0123456789ABCDEF gives fifteen digits and zero gives an
    // empty string, not "0".
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, ""},
        {0x10, "10"},
        {0x140001000, "140001000"},
        // Every digit and every letter, which must all come out upper case.
        {0x0123456789ABCDEF, "123456789ABCDEF"},
        {0xFEDCBA9876543210, "FEDCBA9876543210"},
        {~std::uint64_t{0}, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& [address, hex] : cases)
    {
        EXPECT_EQ(AddressToHex(address), hex) << std::hex << address;
    }
}
} // namespace

#include "Main.h"

#include "support/SourceLine.h"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace
{
// Captures what the default logger writes, with the level, source position and text.
class CapturedLog : public testing::Test
{
  protected:
    void SetUp() override
    {
        auto logger = std::make_shared<spdlog::logger>(
            "SFSE", std::make_shared<spdlog::sinks::ostream_sink_st>(stream_));
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%l|%s:%#|%v", spdlog::pattern_time_type::local, "\n"));
        previous_ = spdlog::default_logger();
        spdlog::set_default_logger(logger);
    }
    void TearDown() override { spdlog::set_default_logger(previous_); }

    std::string text() const { return stream_.str(); }

  private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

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
    LogInfo("{} and {:x} stay", "{tag}");
    EXPECT_NE(text().find("|[] message\n"), std::string::npos) << text();
    EXPECT_NE(text().find("|[{tag}] {} and {:x} stay\n"), std::string::npos) << text();
}

TEST(AddressToHex, IsUpperCaseHexWithoutPrefix)
{
    EXPECT_EQ(AddressToHex(0), "");
    EXPECT_EQ(AddressToHex(0xABC), "ABC");
    EXPECT_EQ(AddressToHex(0xabc), "ABC");
    EXPECT_EQ(AddressToHex(0x10), "10");
    EXPECT_EQ(AddressToHex(0x140001000), "140001000");
    EXPECT_EQ(AddressToHex(~std::uint64_t{0}), "FFFFFFFFFFFFFFFF");
}
} // namespace

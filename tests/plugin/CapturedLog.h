/*
 * Swaps spdlog's default logger for one that writes to a string stream during a test, and puts the
 * former one back afterwards. A derived fixture that overrides SetUp() must call this one, or
 * nothing is captured.
 */
#pragma once

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <string>
#include <vector>

// Captures what the default logger writes: "level|file:line|text" a line each.
class CapturedLog : public testing::Test
{
  protected:
    void SetUp() override
    {
        auto logger = std::make_shared<spdlog::logger>(
            "SFSE", std::make_shared<spdlog::sinks::ostream_sink_st>(stream_));
        // The fixed "\n" replaces spdlog's platform ending, whose "\r" on Windows would stay on
        // the lines getline() returns.
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%l|%s:%#|%v", spdlog::pattern_time_type::local, "\n"));
        previous_ = spdlog::default_logger();
        spdlog::set_default_logger(logger);
    }
    void TearDown() override { spdlog::set_default_logger(previous_); }

    std::string text() const { return stream_.str(); }

    // The captured lines as "level text", without their source positions.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);)
        {
            // Just the first two bars separate fields: "error|Main.cpp:12|a|b" becomes "error
            // a|b".
            const auto level_end = line.find('|');
            const auto position_end = line.find('|', level_end + 1);
            result.push_back(line.substr(0, level_end) + " " + line.substr(position_end + 1));
        }
        return result;
    }

    void clear() { stream_.str({}); }

  private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

#include "util/Fatal.h"

#include "support/SourceLine.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <string>

namespace
{
// Inside a death test: the default logger writes level, source position and text to stderr,
// where the test reads it.
void log_to_stderr()
{
    auto logger = spdlog::stderr_logger_st("stderr");
    logger->set_pattern("[%l] [%s:%#] <%v>");
    spdlog::set_default_logger(logger);
}

TEST(ReportAndFail, LogsTheMessageAloneWithTheCallersPositionAndExitsWithOne)
{
    const auto here = std::source_location::current();
    EXPECT_EXIT(
        {
            log_to_stderr();
            report_and_fail("first line\nsecond line", here);
        },
        testing::ExitedWithCode(1),
        "\\[critical\\] \\[FatalTest\\.cpp:" + std::to_string(here.line()) +
            "\\] <first line\nsecond line>");
}

// Outside the test macro, whose expansion would move the call's position to the macro's end.
[[noreturn]] void fail_here()
{
    log_to_stderr();
    report_and_fail("failed here");
}

TEST(ReportAndFail, TakesTheCallSiteByDefault)
{
    EXPECT_EXIT(fail_here(), testing::ExitedWithCode(1),
                "FatalTest\\.cpp:" +
                    std::to_string(source_line(source_file(L"tests/plugin/FatalTest.cpp"),
                                               "report_and_fail(\"failed here\")")) +
                    "\\] <failed here>");
}
} // namespace

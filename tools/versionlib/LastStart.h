#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// What Corbelwick's log tells of the start that wrote it, and what SFSE's log says of it.

struct last_start
{
    // The time the log's last record gives, as it writes it: 2026-12-31 15:00:00.123.
    std::string time;
    // The record that ended the run: "patching done.", a stop ending "Shutting down.", or a
    // critical one; none when the log holds none of them.
    std::optional<std::string> ending;
    // The run stopped because the game runs in English.
    bool english = false;
};

last_start read_last_start(std::string_view log);

// Every line of `log` that names `name`, whatever its case, as it is but for its line end.
std::vector<std::string> lines_naming(std::string_view log, std::string_view name);
} // namespace versionlib

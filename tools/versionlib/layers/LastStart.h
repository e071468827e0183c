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

// What a line of SFSE's log says of a plugin it names, in the shapes the script extenders of
// this family write them.
enum class sfse_line_kind
{
    loaded,              // "... loaded correctly"
    incompatible,        // "disabled, incompatible with current runtime version"
    refused_in_query,    // "reported as incompatible during query"
    refused_in_load,     // "reported as incompatible during load"
    no_version_data,     // "no version data"
    fatal_while_loading, // "disabled, fatal error occurred while loading plugin"
    cannot_load,         // "couldn't load plugin 126", "... (Error 193)": Windows refused it
    other,               // another shape, told as it stands
};

struct sfse_line
{
    sfse_line_kind kind;
    std::string line; // the whole line, but for its line end
    // The Windows error of a line that could not load the plugin, when it gives one.
    std::optional<unsigned long> error = std::nullopt;

    friend bool operator==(const sfse_line&, const sfse_line&) = default;
};

// The lines of SFSE's `log` that name a DLL called `dll` (its file name, whatever its case and
// whatever path stands before it), or a DLL whose record SFSE prints as that of `plugin`, as it
// does after the path: "(00000001 Corbelwick 01000000)", whatever the DLL's name. Each with what
// it says.
std::vector<sfse_line> sfse_lines_naming(std::string_view log, std::string_view dll,
                                         std::string_view plugin);

// Whether the line tells that SFSE did not take the plugin.
bool refuses(sfse_line_kind kind);
} // namespace versionlib

#pragma once

#include <filesystem>
#include <optional>

namespace SFSE::log
{
// Documents\My Games\Starfield\SFSE\Logs, or nothing when the Documents folder is unknown.
std::optional<std::filesystem::path> log_directory();

// Makes the "SFSE" logger on <log folder>\<plugin name>.log the default logger.
void open_plugin_log();
} // namespace SFSE::log

#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The handle of "Starfield.exe" when the plugin was loaded, null without such a module.
extern const HMODULE GameModuleHandle;

// One log line "[tag] message" at info, warning or error level through the default logger.
void LogInfo(std::string_view message, std::string_view tag);
void LogWarning(std::string_view message, std::string_view tag);
void LogError(std::string_view message, std::string_view tag);

// Upper-case hexadecimal without prefix; the empty text for 0.
std::string AddressToHex(std::uint64_t address);

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The source file as a fatal report shows it: the path in normal form with forward slashes,
// cut after its leftmost "include" or "src" directory when it has one.
std::string fatal_source_label(std::string_view file);

// "<file>(<line>): <message>", the text of the fatal message box.
std::string fatal_body(std::string_view file, std::uint32_t line, std::string_view message);

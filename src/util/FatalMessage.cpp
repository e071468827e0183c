#include "util/FatalMessage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>

std::string fatal_source_label(std::string_view file)
{
    // Windows reads both slashes as separators; spelling them all '/' gives that reading on
    // every platform. char8_t keeps the bytes UTF-8 instead of passing through a code page.
    std::u8string file8(file.begin(), file.end());
    std::replace(file8.begin(), file8.end(), u8'\\', u8'/');
    const auto normal = std::filesystem::path(file8).lexically_normal().generic_u8string();
    const std::string label(normal.begin(), normal.end());

    // What lies below the leftmost whole component named include or src.
    constexpr std::array<std::string_view, 2> source_roots{"include", "src"};
    for (std::size_t start = 0, end; (end = label.find('/', start)) != std::string::npos;
         start = end + 1)
    {
        const auto component = std::string_view(label).substr(start, end - start);
        if (std::find(source_roots.begin(), source_roots.end(), component) != source_roots.end())
        {
            return label.substr(end + 1);
        }
    }
    return label;
}

std::string fatal_body(std::string_view file, std::uint32_t line, std::string_view message)
{
    return fmt::format("{}({}): {}", fatal_source_label(file), line, message);
}

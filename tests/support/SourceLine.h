#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

// The 1-based line of the one line of `file` that holds `needle`, so that tests expect the source
// positions the code really has instead of copies of its line numbers.
inline int source_line(const std::wstring& file, std::string_view needle)
{
    std::ifstream in{std::filesystem::path(file)};
    if (!in)
    {
        throw std::runtime_error("cannot read a source file");
    }
    int found = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (line.find(needle) != std::string::npos)
        {
            if (found != 0)
            {
                throw std::runtime_error("needle found twice: " + std::string(needle));
            }
            found = number;
        }
    }
    if (found == 0)
    {
        throw std::runtime_error("needle not found: " + std::string(needle));
    }
    return found;
}

inline std::wstring source_file(std::wstring_view relative)
{
    return std::wstring(CORBELWICK_SOURCE_DIR) + L"/" + std::wstring(relative);
}

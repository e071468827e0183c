#pragma once

#include "commands/Versionlib.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// What the tests of versionlib share: files laid out by hand, and a fixture that runs the command
// line in-process, in a directory of its own.
namespace versionlib_test
{
namespace fs = std::filesystem;

// The plugins' folder as the report names it, and the game folder its examples give, as each
// system writes them.
#ifdef _WIN32
inline const std::string kPluginsShown = "Data\\SFSE\\Plugins";
inline const std::string kExampleGameFolder = "\"C:\\Games\\Starfield\"";
#else
inline const std::string kPluginsShown = "Data/SFSE/Plugins";
inline const std::string kExampleGameFolder = "~/.steam/steam/steamapps/common/Starfield";
#endif

// File contents are kept in std::string: byte strings that compare and print easily.
inline std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (const auto value : values)
    {
        out += static_cast<char>(value);
    }
    return out;
}

inline void append_u32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out += static_cast<char>(value >> (8 * i));
    }
}

struct header_fields
{
    std::uint32_t count;
    std::uint32_t pointer_size = 8;
    std::string name = "";
    std::uint32_t format = 2;
    std::array<std::uint32_t, 4> version = {1, 2, 3, 4};
};

// A file laid out by hand, so the tool is checked against the format and not against itself.
inline std::string library(const header_fields& header, const std::string& entries)
{
    std::string out;
    append_u32(out, header.format);
    for (const auto part : header.version)
    {
        append_u32(out, part);
    }
    append_u32(out, static_cast<std::uint32_t>(header.name.size()));
    out += header.name;
    append_u32(out, header.pointer_size);
    append_u32(out, header.count);
    return out + entries;
}

// (100, 0x1000), (105, 0x1008), (300000, 0x3008), (299997, 0x80): four codes, scaled and not.
inline const std::string kExampleEntries =
    bytes({0x00, 0x64, 0,    0,    0,    0,    0,    0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, //
           0x92, 0x05,                                                                   //
           0x47, 0xE0, 0x93, 0x04, 0x00, 0x00, 0x20,                                     //
           0xE3, 0x03, 0x10, 0x00});

// With no name the header is 32 bytes: the entries start at 32, 49, 51 and 58.
inline const std::string kExample = library({.count = 4}, kExampleEntries);

inline const std::string kExampleDump = "id,offset\n"
                                        "100,0x1000\n"
                                        "105,0x1008\n"
                                        "299997,0x80\n"
                                        "300000,0x3008\n";

// Paths in UTF-8, which versionlib takes and prints, to and from std::filesystem.
inline fs::path utf8_path(std::string_view text)
{
    return std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

inline std::string utf8(const fs::path& path)
{
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

inline std::string joined(const std::vector<std::string_view>& args)
{
    std::string out;
    for (const auto arg : args)
    {
        out += fmt::format(" {}", arg);
    }
    return out;
}

struct outcome
{
    int code;
    std::string out;
    std::string err;
};

// Each test works in a directory of its own, named by a random number and removed afterwards; one
// that cannot be removed fails the test.
class Versionlib : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The report laid out for a screen wide enough that no line is wrapped, whatever the
        // terminal the tests run in.
#ifdef _WIN32
        _putenv_s("COLUMNS", "10000");
#else
        setenv("COLUMNS", "10000", 1);
#endif
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               fmt::format("versionlib-test-{:08x}{:08x}", random(), random());
        ASSERT_TRUE(fs::create_directory(dir_));
    }

    void TearDown() override
    {
        leave();
        std::error_code error;
        fs::remove_all(dir_, error);
        if (error)
        {
            ADD_FAILURE() << "cannot remove the test's directory " << utf8(dir_) << ": "
                          << error.message();
        }
    }

    // Makes `folder`, this test's directory by default, the working one until the test ends,
    // for relative paths: a message cuts a path after 80 bytes, and the temporary directory's
    // length varies.
    void enter(std::string_view folder = "@")
    {
        if (previous_directory_.empty())
        {
            previous_directory_ = fs::current_path();
        }
        fs::current_path(utf8_path(at(folder)));
    }

    // Goes back to the working directory before enter(), so that this test's directory can be
    // removed: Windows removes no working directory.
    void leave()
    {
        std::error_code ignored;
        if (!previous_directory_.empty())
        {
            fs::current_path(previous_directory_, ignored);
        }
    }

    // `text` with each '@' standing for this test's directory.
    std::string at(std::string_view text) const
    {
        std::string out;
        for (const char c : text)
        {
            out += c == '@' ? utf8(dir_) + "/" : std::string(1, c);
        }
        return out;
    }

    void write(std::string_view name, const std::string& content) const
    {
        std::ofstream(utf8_path(at(name)), std::ios::binary) << content;
    }

    std::string read(std::string_view name) const
    {
        std::ifstream in(utf8_path(at(name)), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The names in `folder`, this test's directory by default.
    std::vector<std::string> listing(std::string_view folder = "@") const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(utf8_path(at(folder))))
        {
            names.push_back(utf8(item.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every file, folder and link under this test's directory, a file with its bytes; links are
    // not followed.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> found;
        for (auto entry = fs::recursive_directory_iterator(dir_);
             entry != fs::recursive_directory_iterator(); ++entry)
        {
            const auto name = utf8(entry->path().lexically_relative(dir_));
            if (entry->is_symlink())
            {
                found[name] = "link to " + utf8(fs::read_symlink(entry->path()));
            }
            else if (entry->is_regular_file())
            {
                std::ifstream in(entry->path(), std::ios::binary);
                found[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
            else
            {
                found[name] = entry->is_directory() ? "folder" : "special file";
            }
        }
        return found;
    }

    // Runs versionlib on `args`, with '@' in them standing for this test's directory. Standard
    // output goes to `output` when given, and the outcome's `out` stays empty.
    outcome run(const std::vector<std::string_view>& args, std::streambuf* output = nullptr) const
    {
        std::vector<std::string> resolved;
        for (const auto arg : args)
        {
            resolved.push_back(at(arg));
        }
        const std::vector<std::string_view> views(resolved.begin(), resolved.end());
        std::ostringstream out;
        std::ostream given(output);
        std::ostringstream err;
        const int code = versionlib::run_versionlib(views, output ? given : out, err);
        return {code, out.str(), err.str()};
    }

    fs::path dir_;
    fs::path previous_directory_;
};
} // namespace versionlib_test

/*
 * Recognises a Starfield folder, its store and its executable's layout from files and raw header
 * bytes, and builds the address library's path for a version and store. Most of it rests on file
 * tests in which an error counts as "not there". Only read_game_image works on bytes, and it
 * proves every offset before REL reads through them.
 */
#include "GameFolder.h"

#include "REL/AddressLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
bool is_file(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// Copies the bytes, as the offset need not be aligned for T. The caller must have checked that
// they lie within the span.
template <class T>
T read_at(std::span<const std::byte> bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}
} // namespace

// Compares the last path components only, folding ASCII letters and no others.
bool same_name(const fs::path& left, const fs::path& right)
{
    const auto lower = [](const fs::path& path)
    {
        auto name = path.filename().u8string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char8_t c) { return c >= 'A' && c <= 'Z' ? char8_t(c - 'A' + 'a') : c; });
        return name;
    };
    return lower(left) == lower(right);
}

store other_store(store platform)
{
    return platform == store::steam ? store::microsoft_store : store::steam;
}

std::string_view store_name(store platform)
{
    return platform == store::steam ? "Steam" : "Microsoft Store";
}

fs::path executable_in(const fs::path& folder)
{
    return folder / "Starfield.exe";
}

bool has_executable(const fs::path& folder)
{
    return is_file(executable_in(folder));
}

// Whatever lacks steam_api64.dll counts as the Microsoft Store's, an empty folder too, so ask this
// only of a game's folder.
store store_of(const fs::path& folder)
{
    return is_file(folder / "steam_api64.dll") ? store::steam : store::microsoft_store;
}

fs::path library_path(const REL::Version& version, store platform)
{
    const auto name = REL::database::file_name(version, platform == store::steam
                                                            ? REL::RuntimePlatform::Steam
                                                            : REL::RuntimePlatform::MicrosoftStore);
    return fs::path("Data") / "SFSE" / "Plugins" / name;
}

std::optional<fs::path> game_folder_of(const fs::path& file)
{
    auto folder = fs::absolute(file).parent_path();
    // Climbs from the innermost folder out: G/Data/SFSE/Plugins/x.bin gives G, if Starfield.exe is
    // there.
    for (const char* name : {"Plugins", "SFSE", "Data"})
    {
        if (!same_name(folder, name))
        {
            return std::nullopt;
        }
        folder = folder.parent_path();
    }
    if (!has_executable(folder))
    {
        return std::nullopt;
    }
    return folder;
}

std::optional<game_image> read_game_image(std::span<const std::byte> headers)
{
    // scan_sections and image_size trust the headers: here they are first checked to lie within
    // the bytes, from the DOS header's signature to the eighth section header.
    constexpr std::size_t kDosHeaderSize = 0x40;
    constexpr std::size_t kFileHeaderEnd = 24; // from the NT signature
    constexpr std::size_t kSizeOfImageEnd = 60;
    constexpr std::size_t kSectionHeaderSize = 40;
    constexpr std::size_t kSectionsExamined = 8;
    if (headers.size() < kDosHeaderSize || std::memcmp(headers.data(), "MZ", 2) != 0)
    {
        return std::nullopt;
    }
    const auto nt = read_at<std::int32_t>(headers, 0x3C);
    // The subtraction cannot wrap, since at least 0x40 bytes are known to be there.
    if (nt < 0 || static_cast<std::size_t>(nt) > headers.size() - kFileHeaderEnd ||
        std::memcmp(headers.data() + nt, "PE\0\0", 4) != 0)
    {
        return std::nullopt;
    }
    const std::size_t section_count = read_at<std::uint16_t>(headers, nt + 6);
    const std::size_t optional_size = read_at<std::uint16_t>(headers, nt + 20);
    // With nt 256, an optional header of 240 bytes and ten sections, end is 256 + 24 + 240 + 8 *
    // 40 = 840.
    const auto end = nt + kFileHeaderEnd + optional_size +
                     std::min(section_count, kSectionsExamined) * kSectionHeaderSize;
    if (optional_size < kSizeOfImageEnd || end > headers.size())
    {
        return std::nullopt;
    }
    const auto sections = REL::scan_sections(headers.data(), 0);
    return game_image{REL::image_size(headers.data()),
                      sections[static_cast<std::size_t>(REL::ModuleSection::Kind::Text)]};
}

/*
 * Checks how the product version is read out of an executable's version resource, without Windows'
 * own calls. The tests build small executables in memory, pass them to read_version_resource and
 * compare the whole result, both version and reason. The damaged cases are copies of one good
 * file, kGame, with a field overwritten or the end cut off, at places found by resources_at and
 * node_at. The last tests bound the cost: how much memory a false size may take, and how many
 * bytes are asked for through a callback.
 */
#include "REL/VersionResource.h"
#include "support/VersionResourceImage.h"

#include "HeapPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace pe_image;
using bytes = std::vector<std::byte>;
using result = REL::version_reading;

// Two reasons are told apart: no version resource could be reached, or one was reached but gave no
// ProductVersion.
const std::string kNoInformation(REL::kNoVersionInformation);
const std::string kNoValue(REL::kNoProductVersion);

result failure(std::string reason)
{
    return {std::nullopt, std::move(reason)};
}

// The reason stays empty, so a reading that gave both a version and a reason would not compare
// equal.
result success(REL::Version version)
{
    return {version, {}};
}

// Takes the file by value, so kGame itself stays intact. The type of `value` decides how many
// bytes are overwritten, which is why callers spell it out.
template <class T>
bytes with(bytes file, std::size_t at, T value)
{
    std::memcpy(&file[at], &value, sizeof value);
    return file;
}

// Where the resource section's bytes start in the file.
std::size_t resources_at(const bytes& file)
{
    std::uint32_t offset;
    std::memcpy(&offset, &file[section_header(kResourceSection) + kRawOffset], sizeof offset);
    return offset;
}

// Where the node named `key` starts: its wLength, 6 bytes before its key.
std::size_t node_at(const bytes& file, std::u16string_view key)
{
    // Keys are stored as UTF-16 with the low byte first, so the search pattern is built the same
    // way. The first match in the file is taken.
    bytes pattern;
    for (const char16_t unit : key)
    {
        pattern.push_back(static_cast<std::byte>(unit & 0xFF));
        pattern.push_back(static_cast<std::byte>(unit >> 8));
    }
    const auto found = std::search(file.begin(), file.end(), pattern.begin(), pattern.end());
    EXPECT_NE(found, file.end()) << "no node for the key";
    // The 6 bytes are three 16-bit fields: the node's length, its value's length and its type. The
    // value's length is therefore at the node's start + 2.
    return static_cast<std::size_t>(found - file.begin()) - 6;
}

const bytes kGame = executable_with_version(game_version_info(u"1.10.32.0"));

struct reader_case
{
    const char* what;
    bytes file;
    result expected;
};

std::vector<reader_case> well_formed_cases()
{
    // Wraps the given strings in a single table, by default 040904B0, the one the reader looks in.
    const auto info = [](std::vector<version_node> strings, std::u16string table = u"040904B0")
    {
        return executable_with_version(version_info(std::move(strings), std::move(table)));
    };
    const auto product = text_value(u"ProductVersion", u"1.7.23.0");
    const auto pe32 = [](bytes file)
    {
        // The same directories where PE32's optional header has them, 16 bytes earlier.
        std::uint32_t directory[2];
        // The entry is two 32-bit numbers, the section's address and its size, and both must move.
        std::memcpy(directory, &file[kResourceDirectory], sizeof directory);
        // 0x10B marks a PE32 optional header. The reader has to pick its offsets by this number,
        // since the directories moved with it.
        file = with(file, kOptionalHeader, std::uint16_t{0x10B});
        file = with(file, kDirectoryCount - 16, std::uint32_t{16});
        file = with(file, kResourceDirectory - 16, directory[0]);
        return with(file, kResourceDirectory - 16 + 4, directory[1]);
    };
    return {
        {"the game's version", kGame, success({1, 10, 32, 0})},
        {"a PE32 image", pe32(kGame), success({1, 10, 32, 0})},
        {"the names in other cases",
         info({text_value(u"PRODUCTVERSION", u"1.7.23.0")}, u"040904b0"), success({1, 7, 23, 0})},
        {"a value without its terminator", info({{u"ProductVersion", utf16(u"1.2"), true}}),
         success({1, 2, 0, 0})},
        {"the first of two ProductVersions",
         info({product, text_value(u"ProductVersion", u"2.0.0.0")}), success({1, 7, 23, 0})},
        {"ProductVersion in another table first",
         executable_with_version(
             {u"VS_VERSION_INFO",
              {},
              false,
              {block(u"StringFileInfo",
                     {block(u"040704B0", {text_value(u"ProductVersion", u"9.9.9.9")}),
                      block(u"040904B0", {product})})}}),
         success({1, 7, 23, 0})},
        {"no resource section", make_executable({}), failure(kNoInformation)},
        {"resources, but no version resource",
         make_executable(resource_section(kResourceAddress, encode(game_version_info(u"1.0")), 24)),
         failure(kNoInformation)},
        {"a version resource with another id than VS_VERSION_INFO",
         make_executable(
             resource_section(kResourceAddress, encode(game_version_info(u"1.0")), 16, 2)),
         failure(kNoInformation)},
        {"no table 040904B0", info({product}, u"040704B0"), failure(kNoValue)},
        {"no ProductVersion", info({text_value(u"FileVersion", u"1.7.23.0")}), failure(kNoValue)},
        {"an empty ProductVersion", info({block(u"ProductVersion", {})}), success({})},
        {"a ProductVersion that is no version",
         info({text_value(u"ProductVersion", u"beta \u00e9\xD800")}),
         failure("its ProductVersion \"beta \xC3\xA9\xEF\xBF\xBD\" is not a version")},
    };
}

TEST(ReadVersionResource, ReadsProductVersionAsWindowsFindsIt)
{
    for (const auto& c : well_formed_cases())
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(REL::read_version_resource(c.file), c.expected);
    }
}

// Each offset, count and length the file gives is checked against what it holds: a damaged file
// has no version, and the sanitizers see no read past a buffer.
TEST(ReadVersionResource, FindsNoVersionInADamagedFile)
{
    using namespace resource_layout;
    const auto rsrc = resources_at(kGame);
    const auto data = rsrc + kData;
    const auto strings = node_at(kGame, u"StringFileInfo");
    const auto product = node_at(kGame, u"ProductVersion");
    // Keeps the first `size` bytes, which must not be more than kGame has.
    const auto cut = [](std::size_t size)
    {
        return bytes(kGame.begin(), kGame.begin() + size);
    };
    // Damage met on the way to the version block gives kNoInformation, damage inside the block
    // kNoValue. Several cases miss by very little: 0x3F bytes stop one short of the end of the
    // field at 0x3C, and an optional header of 112 + 16 + 7 bytes ends one byte before the
    // resource directory's entry does, that being the third entry of 8 bytes. Two directories
    // leave out the same entry. A node length of 6 + 8 covers its header and just four characters
    // of its key.
    const reader_case cases[] = {
        {"the DOS header cut short", cut(0x3F), failure(kNoInformation)},
        {"no MZ", with(kGame, 0, std::uint16_t{0}), failure(kNoInformation)},
        {"the NT headers at a negative offset", with(kGame, 0x3C, std::int32_t{-8}),
         failure(kNoInformation)},
        {"the NT headers past the end", with(kGame, 0x3C, std::int32_t{0x7FFFFFF0}),
         failure(kNoInformation)},
        {"no PE signature", with(kGame, kNtHeaders, std::uint32_t{0}), failure(kNoInformation)},
        {"an optional header of no known kind", with(kGame, kOptionalHeader, std::uint16_t{0x107}),
         failure(kNoInformation)},
        {"an optional header too short for the resource directory",
         with(kGame, kNtHeaders + 20, std::uint16_t{112 + 16 + 7}), failure(kNoInformation)},
        {"an optional header past the end", with(kGame, kNtHeaders + 20, std::uint16_t{0xFFFF}),
         failure(kNoInformation)},
        {"two data directories only", with(kGame, kDirectoryCount, std::uint32_t{2}),
         failure(kNoInformation)},
        {"more section headers than held", with(kGame, kNtHeaders + 6, std::uint16_t{0xFFFF}),
         failure(kNoInformation)},
        {"the resource directory in no section",
         with(kGame, kResourceDirectory, std::uint32_t{0x9000}), failure(kNoInformation)},
        {"the section's bytes past the end of the file",
         with(kGame, section_header(kResourceSection) + kRawOffset, std::uint32_t{0x7FFF0000}),
         failure(kNoInformation)},
        {"the section cut short", cut(data + 8), failure(kNoInformation)},
        {"the section's size too small for its tree",
         with(kGame, section_header(kResourceSection) + kRawSize, std::uint32_t{kDataEntry}),
         failure(kNoInformation)},
        {"a subdirectory past the section",
         with(kGame, rsrc + kTypeEntry + 4, std::uint32_t{kSubdirectory | 0x7FFFFFF0}),
         failure(kNoInformation)},
        {"the type's entry not a subdirectory",
         with(kGame, rsrc + kTypeEntry + 4, std::uint32_t{kIdDirectory}), failure(kNoInformation)},
        {"the language's entry a subdirectory",
         with(kGame, rsrc + kLanguageEntry + 4, std::uint32_t{kSubdirectory | kIdDirectory}),
         failure(kNoInformation)},
        {"more entries counted than held", with(kGame, rsrc + 14, std::uint16_t{0xFFFF}),
         failure(kNoInformation)},
        {"no language", with(kGame, rsrc + kLanguageDirectory + 14, std::uint16_t{0}),
         failure(kNoInformation)},
        {"the data outside the section", with(kGame, rsrc + kDataEntry, std::uint32_t{0x100}),
         failure(kNoInformation)},
        {"the data smaller than its tree", with(kGame, rsrc + kDataEntry + 4, std::uint32_t{64}),
         failure(kNoValue)},
        {"VS_VERSIONINFO shorter than its header", with(kGame, data, std::uint16_t{5}),
         failure(kNoValue)},
        {"a node reaching past its parent", with(kGame, strings, std::uint16_t{0xFFF0}),
         failure(kNoValue)},
        {"a node of no length", with(kGame, strings, std::uint16_t{0}), failure(kNoValue)},
        {"a key without its terminator", with(kGame, product, std::uint16_t{6 + 8}),
         failure(kNoValue)},
        {"a value reaching past its node", with(kGame, product + 2, std::uint16_t{0x100}),
         failure(kNoValue)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(REL::read_version_resource(c.file), c.expected);
    }
}

// A data entry's size, past the section's bytes or past 0xFFFF, is no damage: the tree is read as
// far as the file holds it, as Windows reads it.
TEST(ReadVersionResource, ReadsTheTreeWhateverTheDataEntrysSize)
{
    for (const auto& c : kSizedData)
    {
        SCOPED_TRACE(c.what);
        // The expected version is the same for every size, so a false size alone must not turn
        // into a failure.
        EXPECT_EQ(REL::read_version_resource(executable_with_data_size(c.size, c.padding)),
                  success({1, 10, 32, 0}));
    }
}

// A damaged executable whose version block claims 0xFFFFFFFF bytes costs no more than the most a
// block's 16-bit length can span, zeros past the section's bytes and all.
TEST(ReadVersionResource, AVersionBlockOfFourGiBCostsTheCapAtMost)
{
    const auto file = executable_with_data_size(0xFFFFFFFF, 0);
    // Comes after the file is built, so that only the memory taken by the reading itself counts.
    heap_peak::reset();
    EXPECT_EQ(REL::read_version_resource(file), success({1, 10, 32, 0}));
    // The limit is 131,070 bytes, twice the longest block a 16-bit length can describe, where
    // trusting the claimed size would take 4 GiB.
    EXPECT_LE(heap_peak::above_reset(), 2 * 0xFFFFu);
}

// A game's executable is large: the reader asks for its headers and the pieces of the resource
// section on its way, not for the rest.
TEST(ReadVersionResource, ReadsOnlyTheHeadersAndThePiecesOnItsWay)
{
    auto resources = resource_section(kResourceAddress, encode(game_version_info(u"1.10.32.0")));
    // Adds 1 MiB of zeros to the section, so a reader that loaded the section whole would go far
    // over the limit below.
    resources.resize(resources.size() + (1 << 20));
    const auto file = make_executable(resources);
    std::size_t asked = 0;
    const auto version = REL::read_version_resource(
        [&](std::uint64_t offset, std::size_t size)
        {
            // Counts what was requested, not what was returned, so asking past the end of the file
            // is not free.
            asked += size;
            // The offset is clamped first, then the end, so a request past the file gives fewer
            // bytes or none. In a file of 1000 bytes, 40 bytes from 990 come back as 10.
            const auto start = std::min<std::uint64_t>(offset, file.size());
            const auto end = std::min<std::uint64_t>(start + size, file.size());
            return bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
        });

    EXPECT_EQ(version, success({1, 10, 32, 0}));
    // 2048 bytes must be enough for the headers and the tree together, out of a file of more than
    // 1 MiB.
    EXPECT_LT(asked, 2048u);
}
} // namespace

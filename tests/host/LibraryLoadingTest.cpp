#include "StandIn.h"

#include "REL/LibraryEncoder.h"
#include "support/GameVersion.h"
#include "support/SourceLine.h"
#include "util/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

// The address library as the plugin finds, checks, maps and reads it, run in the stand-in through
// the probe plugin, which resolves any id the way the plugin's own code does.
namespace
{
namespace fs = std::filesystem;
using REL::database::entry_t;

const std::vector<entry_t> kEntries{{100, 0x1000}, {105, 0x1008}, {299997, 0x80}, {300000, 0x3008}};

std::vector<std::byte> library(const std::vector<entry_t>& entries = kEntries,
                               REL::Version version = kGameVersion)
{
    return REL::database::encode_file(version, 8, "test", entries);
}

// Header fields of library(): format, version parts, name length, "test", pointer size, count.
constexpr std::size_t kFormatAt = 0;
constexpr std::size_t kFirstVersionPartAt = 4;
constexpr std::size_t kPointerSizeAt = 28;
constexpr std::size_t kCountAt = 32;
constexpr std::size_t kHeaderSize = 36;

std::vector<std::byte> patched(std::vector<std::byte> bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

// Where the plugin looks, relative to the working directory.
fs::path library_path(bool steam)
{
    return fs::path(L"Data\\SFSE\\Plugins") / address_library_name(steam);
}

// A game folder with the probe plugin; a Steam copy carries a module named like Steam's library.
struct ProbeGame
{
    explicit ProbeGame(bool steam = false, const std::wstring& name = L"Starfield")
        : folder(name, STANDIN_EXE, PROBE_DLL), steam(steam)
    {
        if (steam)
        {
            folder.place_file(STEAM_API_DLL, L"steam_api64.dll");
        }
    }

    void write_library(const std::vector<std::byte>& bytes) const
    {
        folder.write(library_path(steam), bytes);
    }

    std::vector<std::wstring> arguments(const std::wstring& ids) const
    {
        std::vector<std::wstring> arguments{L"--keep-address-library", L"--send", L"", L"--resolve",
                                            ids};
        if (steam)
        {
            arguments.insert(arguments.end(), {L"--load", L"steam_api64.dll"});
        }
        return arguments;
    }

    GameFolder::Run resolve(const std::wstring& ids) const { return folder.run(arguments(ids)); }

    GameFolder folder;
    bool steam;
};

// The message box text of a fatal report raised by the statement of `file` holding `needle`:
// the file below its top folder (src or include), the line and the message.
std::string fatal_text(std::wstring_view file, std::string_view needle, std::string_view message)
{
    const auto below_top = fs::path(file.substr(file.find(L'/') + 1)).string();
    return below_top + "(" + std::to_string(source_line(source_file(file), needle)) +
           "): " + std::string(message);
}

std::string id_fatal_text(std::string_view needle, std::string_view message)
{
    return fatal_text(L"src/REL/ID.cpp", needle, message);
}

std::string unsupported_format_message(std::uint32_t format)
{
    return "Unsupported address library format: " + std::to_string(format) +
           "\nCompiled IDDatabase version: 2\nThis means this script extender plugin is "
           "incompatible with the address library available for this version of the game, and "
           "thus does not support it.";
}

std::string missing_id_message(std::uint64_t id)
{
    return "Failed to find the id within the address library: " + std::to_string(id) +
           "\nCompiled IDDatabase version: 2\nThis means this script extender plugin is "
           "incompatible with the address library for this version of the game, and thus does not "
           "support it.";
}

// The run ended through the fatal path with this message box text.
void expect_fatal(const GameFolder::Run& run, const std::string& text)
{
    EXPECT_EQ(run.exit_code, 1u) << run.output;
    const auto box = message_box(run.output);
    ASSERT_TRUE(box) << run.output;
    EXPECT_EQ(box->text, text);
}

class Platforms : public testing::TestWithParam<bool>
{
};

TEST_P(Platforms, TheSmallestAndLargestIdsResolveToTheirOffsets)
{
    const ProbeGame game(GetParam());
    game.write_library(library());
    const auto run = game.resolve(L"100,300000,105,299997");
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    for (const auto* line : {"id 100 is at offset 0x1000", "id 300000 is at offset 0x3008",
                             "id 105 is at offset 0x1008", "id 299997 is at offset 0x80"})
    {
        EXPECT_TRUE(reported(run.output, line)) << line << "\n" << run.output;
    }
}

TEST_P(Platforms, AMissingFileIsNamedUnderTheWorkingDirectory)
{
    const ProbeGame game(GetParam());
    const auto run = game.resolve(L"100");
    expect_fatal(run, id_fatal_text("report_and_fail(fmt::format(kMissingFile",
                                    "Failed to find address library file: \n" +
                                        utf8(game.folder.path() / library_path(GetParam()))));
}

TEST_P(Platforms, AFileCutShortEndsWithThePathVersionAndPlatform)
{
    const ProbeGame game(GetParam());
    const auto whole = library();
    for (const std::size_t cut : {std::size_t{10}, whole.size() - 1})
    {
        game.write_library({whole.begin(), whole.begin() + cut});
        expect_fatal(
            game.resolve(L"100"),
            id_fatal_text("report_and_fail(fmt::format(kCannotLoad",
                          cannot_load_message(game.folder.path() / library_path(GetParam()),
                                              GetParam() ? "Steam" : "Microsoft Store")));
    }
}

// Each platform has a mapping of its own, named after it: one too small for the table is found
// and cannot be used.
TEST_P(Platforms, AnExistingMappingTooSmallForTheTableCannotBeUsed)
{
    // Mappings grow to whole pages: the table needs pages more than the mapping has.
    std::vector<entry_t> entries;
    for (std::uint64_t id = 1; id <= 2048; ++id)
    {
        entries.push_back({id, id * 8});
    }
    unique_handle small(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                           mapping_name(GetParam()).c_str()));
    ASSERT_TRUE(small);
    const ProbeGame game(GetParam());
    game.write_library(library(entries));
    const auto run = game.resolve(L"100");
    small.reset();
    expect_fatal(run, id_fatal_text("report_and_fail(\"failed to create shared mapping\")",
                                    "failed to create shared mapping"));
}
INSTANTIATE_TEST_SUITE_P(SteamAndMicrosoftStore, Platforms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Steam" : "MicrosoftStore"; });

class AddressLibrary : public testing::Test
{
};

TEST_F(AddressLibrary, IsLookedForUnderTheWorkingDirectoryWhereverThatIs)
{
    const ProbeGame game;
    const GameFolder elsewhere(L"Jeux \u00C9lectroniques");
    const auto plugin = game.folder.path() / L"Data/SFSE/Plugins/CorbelwickProbe.dll";
    // A working directory without Data\SFSE\Plugins reads like a missing file.
    fs::remove_all(elsewhere.path() / L"Data");
    const auto run = game.folder.run(
        {L"--keep-address-library", L"--plugin", plugin.wstring(), L"--resolve", L"100"},
        elsewhere.path());
    expect_fatal(run, id_fatal_text("report_and_fail(fmt::format(kMissingFile",
                                    "Failed to find address library file: \n" +
                                        utf8(elsewhere.path() / library_path(false))));
}

TEST_F(AddressLibrary, ADirectoryWithTheFilesNameCannotBeOpened)
{
    const ProbeGame game;
    fs::create_directories(game.folder.path() / library_path(false));
    expect_fatal(game.resolve(L"100"),
                 fatal_text(L"include/REL/ID.h",
                            "report_and_fail(\"failed to open address library file\")",
                            "failed to open address library file"));
}

TEST_F(AddressLibrary, TheHeaderMustHaveFormat2AndTheGamesVersion)
{
    const REL::Version later{kGameVersion[0], kGameVersion[1], kGameVersion[2],
                             static_cast<std::uint16_t>(kGameVersion[3] + 1)};
    const REL::Version earlier{kGameVersion[0], kGameVersion[1],
                               static_cast<std::uint16_t>(kGameVersion[2] - 1), kGameVersion[3]};
    const struct
    {
        std::vector<std::byte> file;
        std::string message;
        std::string_view needle;
    } cases[] = {
        {patched(library(), kFormatAt, 1), unsupported_format_message(1), "kUnsupportedFormat"},
        {patched(library(), kFormatAt, 3), unsupported_format_message(3), "kUnsupportedFormat"},
        {library(kEntries, later), "Address library version mismatch.\nRead-in: " + later.text("."),
         "kVersionMismatch"},
        {library(kEntries, earlier),
         "Address library version mismatch.\nRead-in: " + earlier.text("."), "kVersionMismatch"},
        // Another version that also counts no entries: the version is the first problem.
        {library({}, later), "Address library version mismatch.\nRead-in: " + later.text("."),
         "kVersionMismatch"},
    };
    for (const auto& example : cases)
    {
        const ProbeGame game;
        game.write_library(example.file);
        expect_fatal(game.resolve(L"100"),
                     id_fatal_text("report_and_fail(fmt::format(" + std::string(example.needle),
                                   example.message));
    }
}

TEST_F(AddressLibrary, VersionPartsKeepTheirLow16Bits)
{
    const ProbeGame game;
    // The first part plus 65536, which is the game's in its low 16 bits.
    game.write_library(patched(library(), kFirstVersionPartAt, 0x10000u + kGameVersion[0]));
    const auto run = game.resolve(L"105");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_TRUE(reported(run.output, "id 105 is at offset 0x1008")) << run.output;
}

// Only scaled offsets depend on the pointer size: a file whose entries do not scale loads
// whatever its header says.
TEST_F(AddressLibrary, APointerSizeOtherThan8ServesEntriesThatDoNotScale)
{
    const ProbeGame game;
    game.write_library(REL::database::encode_file(
        kGameVersion, 4, "test", std::vector<entry_t>{{100, 0x1001}, {105, 0x1003}}));
    const auto run = game.resolve(L"100,105");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_TRUE(reported(run.output, "id 105 is at offset 0x1003")) << run.output;
}

TEST_F(AddressLibrary, AnIdNotInTheTableEndsTheProcessNamingIt)
{
    const ProbeGame game;
    game.write_library(library());
    for (const std::uint64_t id : {101ull, 300001ull, 0ull})
    {
        expect_fatal(
            game.resolve(std::to_wstring(id)),
            id_fatal_text("report_and_fail(fmt::format(kMissingId", missing_id_message(id)));
    }
}

TEST_F(AddressLibrary, BadEntriesEndTheLoad)
{
    const ProbeGame game;
    auto bytes = library({{100, 0x1000}, {101, 0x1008}});
    bytes.back() = std::byte{0x08}; // the second entry's type byte: identifier code 8
    game.write_library(bytes);
    expect_fatal(game.resolve(L"100"),
                 id_fatal_text("report_and_fail(\"unhandled type\")", "unhandled type"));

    // The second entry is 0x91, a scaled offset: with a pointer size of 0 it cannot be read.
    game.write_library(patched(library({{100, 0x1000}, {101, 0x1008}}), kPointerSizeAt, 0));
    expect_fatal(game.resolve(L"100"),
                 id_fatal_text("fmt::format(kPointerSize",
                               "The address library file " +
                                   utf8(game.folder.path() / library_path(false)) +
                                   " scales its offsets by a pointer size of 0."));
}

// A table published by one process serves another, which reads the header of its own file but no
// entries: a file that holds nothing past its header loads there.
TEST_F(AddressLibrary, ASecondProcessUsesThePublishedTable)
{
    const auto whole = library();
    const auto header_only = std::vector<std::byte>(whole.begin(), whole.begin() + kHeaderSize);

    const ProbeGame alone;
    alone.write_library(header_only);
    expect_fatal(alone.resolve(L"100"),
                 id_fatal_text("report_and_fail(fmt::format(kCannotLoad",
                               cannot_load_message(alone.folder.path() / library_path(false),
                                                   "Microsoft Store")));

    const auto event_name = L"corbelwick-hold-" + std::to_wstring(GetCurrentProcessId());
    const unique_handle release(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
    const ProbeGame publisher;
    publisher.write_library(whole);
    auto arguments = publisher.arguments(L"100");
    arguments.insert(arguments.end(), {L"--hold", event_name});
    auto held = publisher.folder.start(arguments);
    ASSERT_TRUE(held.wait_for_line("host: holding"));

    const auto run = alone.resolve(L"100,300000");
    SetEvent(release.get());
    EXPECT_EQ(held.finish().exit_code, 0u);

    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_TRUE(reported(run.output, "id 100 is at offset 0x1000")) << run.output;
    EXPECT_TRUE(reported(run.output, "id 300000 is at offset 0x3008")) << run.output;
}

// A header that counts 2^28 entries in a file of half a million: the new mapping holds no more
// entries than the file's bytes could, and the load ends as for a file cut short.
TEST_F(AddressLibrary, TheNewMappingFollowsTheBytesTheFileHolds)
{
    const GameFolder folder;
    const auto run =
        folder.run({L"--language", L"fr", L"--library-count", L"268435456", L"--report-views"});
    EXPECT_EQ(run.exit_code, 1u) << run.output;
    const auto file_size = fs::file_size(folder.path() / library_path(false));
    constexpr std::string_view kView = "host: a plugin maps a view of ";
    int views = 0;
    for (std::size_t at = run.output.find(kView); at != std::string::npos;
         at = run.output.find(kView, at + 1))
    {
        ++views;
        const auto bytes = std::stoull(run.output.substr(at + kView.size()));
        EXPECT_LE(bytes, file_size * 16) << run.output;
    }
    EXPECT_EQ(views, 1) << run.output;
    const auto box = message_box(run.output);
    ASSERT_TRUE(box) << run.output;
    EXPECT_EQ(box->text, id_fatal_text("report_and_fail(fmt::format(kCannotLoad",
                                       cannot_load_message(folder.path() / library_path(false),
                                                           "Microsoft Store")));
}

// Games of one version and store share one table. Started together, however their loads
// interleave, each sees the table only complete: both are patched, and a broken file in one game's
// folder never ends the other. (The broken one ends, unless it finds the other's table published
// and, reading only its own header, uses that.)
TEST_F(AddressLibrary, GamesStartedTogetherEachSeeTheWholeTable)
{
    const GameFolder first;
    const GameFolder second;
    const std::vector<std::wstring> good{L"--language", L"fr"};
    const std::vector<std::wstring> cut_short{L"--language", L"fr", L"--library-count", L"500004"};
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round)
    {
        const bool second_broken = round % 2 == 1;
        auto one = first.start(good);
        auto other = second.start(second_broken ? cut_short : good);
        const auto run = one.finish();
        const auto other_run = other.finish();
        EXPECT_EQ(run.exit_code, 0u) << "round " << round << "\n" << run.output;
        EXPECT_TRUE(reported(run.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2"))
            << "round " << round << "\n"
            << run.output;
        const bool other_patched =
            reported(other_run.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2");
        EXPECT_TRUE(other_patched || (second_broken && other_run.exit_code == 1u))
            << "round " << round << "\n"
            << other_run.output;
    }
}
} // namespace

namespace
{
// A table that another module published for this game version and store, and this file's header
// counting one entry more: the mapping's last page reads as zero entries past the published ones,
// and the plugin must not look ids up among them.
TEST_F(AddressLibrary, APublishedTableSmallerThanTheCountCannotBeLoaded)
{
    const std::vector<entry_t> published(kEntries.begin(), kEntries.end() - 1);
    const auto name =
        L"CommonLibSF-Offsets-v2-" + fs::path(kGameVersion.text("-")).wstring() + L"-1";
    const auto size = published.size() * sizeof(entry_t);
    unique_handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             static_cast<DWORD>(size), name.c_str()));
    ASSERT_TRUE(mapping);
    unique_view view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size));
    ASSERT_TRUE(view);
    std::memcpy(view.get(), published.data(), size);

    const ProbeGame game;
    const auto whole = library();
    game.write_library({whole.begin(), whole.begin() + kHeaderSize}); // counts four
    const auto run = game.resolve(L"100");
    view.reset();
    mapping.reset();
    expect_fatal(run, id_fatal_text("report_and_fail(fmt::format(kCannotLoad",
                                    cannot_load_message(game.folder.path() / library_path(false),
                                                        "Microsoft Store")));
}

// A header that counts more entries than memory can be had for, in a file that holds that many
// bytes (sparse): the table is allocated before anything is read, and cannot be.
TEST_F(AddressLibrary, ACountBeyondMemoryEndsBeforeTheFileIsRead)
{
    const ProbeGame game;
    game.write_library(patched(library(), kCountAt, 0xFFFF'FFFFu));
    fs::resize_file(game.folder.path() / library_path(false), kHeaderSize + 0x1'0000'0000ull);
    expect_fatal(game.resolve(L"100"),
                 id_fatal_text("report_and_fail(fmt::format(kCannotLoad",
                               cannot_load_message(game.folder.path() / library_path(false),
                                                   "Microsoft Store")));
}
} // namespace

namespace
{
// Ids out of order take the other road to the mapping: decoded into private memory, sorted, then
// copied; ids in order are decoded straight into it.
TEST_F(AddressLibrary, IdsOutOfOrderAreSortedBeforeTheyResolve)
{
    const ProbeGame game;
    game.write_library(library({{300000, 0x3008}, {100, 0x1000}, {299997, 0x80}, {105, 0x1008}}));
    const auto run = game.resolve(L"100,105,299997,300000");
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    for (const auto* line : {"id 100 is at offset 0x1000", "id 105 is at offset 0x1008",
                             "id 299997 is at offset 0x80", "id 300000 is at offset 0x3008"})
    {
        EXPECT_TRUE(reported(run.output, line)) << line << "\n" << run.output;
    }
}
} // namespace

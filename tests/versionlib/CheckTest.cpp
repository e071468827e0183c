/*
 * Builds address library files, executables and whole game folders on disk, runs versionlib on
 * them and compares exit status, output and errors with what is expected. Tables of id and offset
 * entries are encoded into library bytes; for a game folder the offsets come from the executable's
 * own sections, so they can sit exactly on an edge. Case tables hold the setup and the expected
 * text, and a loop over each table writes, runs and compares. The cases share the fixture's
 * directory and working directory, so a loop that enters a folder leaves it before the next case
 * removes it.
 */
#include "VersionlibFixture.h"

#include "layers/GameLayers.h"
#include "search/GameFolder.h"

#include "PluginImage.h"
#include "REL/ImageLayout.h"
#include "REL/LibraryEncoder.h"
#include "REL/Placement.h"
#include "game/IDs.h"
#include "support/GameVersion.h"
#include "support/PeImage.h"
#include "support/VersionResourceImage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{
using namespace versionlib_test;
namespace fs = std::filesystem;
namespace db = REL::database;
using table = std::vector<db::entry_t>;

// The version with dots, as reports and --game-version write it. Argument lists hold it as a
// string_view, so it has to outlive each run, which a constant at namespace scope does.
const std::string kGame = kGameVersion.text(".");
// One higher than the game's version in the third part and equal in the others, so a check that
// compared only the first two would miss the difference. The sum is an int and is cast back,
// because braces refuse a narrowing conversion.
const REL::Version kOtherGame{kGameVersion[0], kGameVersion[1],
                              static_cast<std::uint16_t>(kGameVersion[2] + 1), kGameVersion[3]};

// Widens the four parts to 32 bits each, the form in which header_fields holds a version when a
// test builds the header by hand instead of through the encoder.
std::array<std::uint32_t, 4> parts(const REL::Version& version)
{
    return {version[0], version[1], version[2], version[3]};
}

// Encodes a complete file with a pointer size of 8 and the name "test". Those 4 bytes of name
// matter to whoever changes a byte in place: they push the entry count to byte 32 and the first
// entry to byte 36, against 32 for a header without a name.
std::string library_file(const table& entries, const REL::Version& version = kGameVersion)
{
    // The entries go to the encoder as they stand, with duplicates and gaps, since several cases
    // need a file that is well formed in its bytes and wrong in its contents.
    const auto file = db::encode_file(version, 8, "test", entries);
    // Pointer and length together build the string, because the bytes contain zeros at which a
    // plain C string would end.
    return {reinterpret_cast<const char*>(file.data()), file.size()};
}

// Each entry in its longest form, a whole id and a whole offset, none scaled.
std::string unscaled_entries(const table& entries)
{
    std::string out;
    for (const auto& entry : entries)
    {
        // The type byte. With it an entry takes 1 + 8 + 8 = 17 bytes, and since no entry is scaled
        // by the pointer size, a file made of these can name a wrong pointer size and still be
        // read.
        out += '\0';
        for (const auto value : {entry.id, entry.offset})
        {
            // Little-endian, lowest byte first: an offset of 0x1010 is written as 10 10 and six
            // zero bytes. The cast keeps the low 8 bits of the shifted value.
            for (int i = 0; i < 8; ++i)
            {
                out += static_cast<char>(value >> (8 * i));
            }
        }
    }
    return out;
}

// Works on its own copy, so one base table can serve many cases. An id the table lacks changes
// nothing and raises no complaint, so a mistyped id would show up only as a failed expectation.
table without(table entries, std::uint64_t id)
{
    std::erase_if(entries, [id](const db::entry_t& entry) { return entry.id == id; });
    return entries;
}

// Gives the id another offset in a copy of the table and keeps the order of the entries. Calls can
// be nested or chained to misplace several ids at once.
table moved(table entries, std::uint64_t id, std::uint64_t offset)
{
    for (auto& entry : entries)
    {
        if (entry.id == id)
        {
            entry.offset = offset;
        }
    }
    return entries;
}

// Appends without looking for an id that is there already. The cases with two entries for one id
// depend on that, as do those that add ids the plugin does not use.
table plus(table entries, std::initializer_list<db::entry_t> more)
{
    entries.insert(entries.end(), more);
    return entries;
}

// The plugin's six ids at offsets 0x10 apart, where no game is compared.
table plugin_ids()
{
    table entries;
    for (const auto& used : game::kUsedIds)
    {
        // The size before the insertion spaces the offsets: the first id gets 0x1000, the second
        // 0x1010, the sixth 0x1050. The values are distinct, and no case that uses this table
        // compares them with a game's sections.
        entries.push_back({used.id, 0x1000 + 0x10 * entries.size()});
    }
    return entries;
}

// One run of check on a library file that lies in no game folder: the bytes to write, the options
// to add, and the exact exit status and output to expect.
struct file_case
{
    std::string what;
    std::string file;
    // Views, not strings, so what they point to must live as long as the case; the cases use
    // string literals.
    std::vector<std::string_view> options;
    int code;
    std::string out; // '@' for this test's directory
    // Puts the options between "check" and the file name instead of after it. With --id, which
    // takes several numbers in a row, this shows that the list of numbers ends where the file name
    // begins.
    bool options_first = false;
};

// Builds the expected reports from a few shared pieces, so that a change of wording in the checker
// is followed in one place. The pieces keep their line ends and indentation, because the output is
// compared whole.
std::vector<file_case> file_cases()
{
    using namespace game::id;
    const auto ids = plugin_ids();
    const auto game = "Starfield " + kGame;
    // The count of 6 is written out here and in the folder tests, so an id added to the plugin's
    // list needs both this text and fitting_ids changed.
    const auto fits = "OK: @lib.bin fits " + game + "; all 6 ids that Corbelwick uses are present";
    // Ends in a newline. The case with additional ids cuts that last character off, goes on with
    // its own half sentence and adds the newline again.
    const std::string unchecked = " (where they point is unchecked: the file is not in the " +
                                  kPluginsShown + " folder of a game)\n";
    const auto fail = "FAIL: @lib.bin does not fit " + game + "\n";
    const std::string install_again = "  fix: install the address library again\n";
    // Says "your store" without naming one, since a file on its own does not tell which store the
    // game is from; the folder cases expect the store in brackets.
    const auto install = "  fix: install the address library for " + kGame + " and your store\n";
    // Expected where a file ends too early, a sign of a broken download. Contents that contradict
    // themselves get install_again instead.
    const auto download = "  fix: download and install the address library again\n";
    // A header for four entries, matching the number in kExampleEntries, and for the right game
    // version, so that the fault a case adds is the one that is reported.
    const header_fields header{.count = 4, .version = parts(kGameVersion)};
    // Returns a changed copy of that header. A count that differs from the entries that follow
    // makes the file end too early, and a pointer size other than 8 makes the first scaled offset
    // unreadable for the plugin.
    auto count = [header](std::uint32_t count, std::uint32_t pointer_size = 8)
    {
        auto changed = header;
        changed.count = count;
        changed.pointer_size = pointer_size;
        return changed;
    };

    // The byte numbers follow from a 32-byte header without a name. Cut after 25 bytes of entries,
    // the file ends at 32 + 25 = 57; the whole example has 30 bytes, so a fifth entry would start
    // at 62; the first entry takes 17 bytes, so the second starts at 49. Missing ids given with
    // --id are reported in the order given, 4096 before 7, and an id that belongs to the plugin is
    // reported once, under its name.
    return {
        {"the plugin's ids", library_file(ids), {}, 0, fits + unchecked},
        {"more ids in each form --id takes, one of them the plugin's",
         library_file(plus(ids, {{100, 0x10}, {105, 0x18}})),
         {"--id", "100", "--id=105", "--id", "88638", "100"},
         0,
         "OK: @lib.bin fits " + game + "; all 6 ids that Corbelwick uses are present" +
             unchecked.substr(0, unchecked.size() - 1) +
             "; the 2 more ids given with --id are present too\n",
         true},
        // 4096 is an offset in the file, not an id.
        {"ids given with --id that the file lacks",
         library_file(plus(ids, {{105, 0x1000}, {4097, 0x1000}})),
         {"--id", "4096", "105", "7"},
         1,
         fail +
             "  problem: the address library lacks id 4096, given with --id: it is for another "
             "game version or incomplete\n"
             "  problem: the address library lacks id 7, given with --id: it is for another game "
             "version or incomplete\n" +
             install},
        {"an id of the plugin's given with --id, which the file lacks: told once",
         library_file(without(ids, LookupGameSetting)),
         {"--id", "88638"},
         1,
         fail +
             "  problem: the address library lacks LookupGameSetting (id 88638), an entry "
             "Corbelwick needs: it is for another game version or incomplete\n" +
             install},
        {"another game version",
         library_file(ids, kOtherGame),
         {},
         1,
         fail + "  problem: the address library is for another game version: " +
             kOtherGame.text(".") + "\n  fix: install the one for " + kGame + " and your store\n"},
        {"another game version, and an id missing",
         library_file(without(ids, LanguageCodeToIndex), kOtherGame),
         {},
         1,
         fail + "  problem: the address library is for another game version: " +
             kOtherGame.text(".") + "\n  fix: install the one for " + kGame +
             " and your store\n"
             "  problem: the address library lacks LanguageCodeToIndex (id 211747), an entry "
             "Corbelwick needs: it is for another game version or incomplete\n" +
             install},
        {"ids missing",
         library_file(without(without(ids, INISettingCollection), PlayerNameAndAddressGetter)),
         {},
         1,
         fail +
             "  problem: the address library lacks INISettingCollection (id 885862), an entry "
             "Corbelwick needs: it is for another game version or incomplete\n"
             "  problem: the address library lacks PlayerNameAndAddressGetter (id 113039), an "
             "entry Corbelwick needs: it is for another game version or incomplete\n" +
             install},
        {"no entries",
         library_file({}),
         {},
         1,
         fail +
             "  problem: the address library file is damaged: its header says it has no "
             "entries\n" +
             install_again},
        {"two entries for one id",
         library_file(plus(ids, {{INIPrefSettingCollection, 0x2000}})),
         {},
         1,
         fail +
             "  problem: the address library file is damaged: it has more than one entry for "
             "id 885866\n" +
             install_again},
        // The plugin stops at the id twice: it never looks the others up.
        {"two entries for one id, and an id missing",
         library_file(
             plus(without(ids, PlayerNameAndAddressGetter), {{INIPrefSettingCollection, 0x2000}})),
         {},
         1,
         fail +
             "  problem: the address library file is damaged: it has more than one entry for "
             "id 885866\n" +
             install_again},
        {"another format",
         library({.count = 0, .format = 3}, ""),
         {},
         1,
         fail + "  problem: the file is not an address library of the format Corbelwick reads: "
                "its format is 3, Corbelwick reads 2\n"
                "  fix: replace it with the current Address Library for SFSE plugins\n"},
        {"a header cut short",
         library_file(ids).substr(0, 22),
         {},
         1,
         fail +
             "  problem: the file ends early (byte 22: file ends inside the header (name "
             "length)): a broken download\n" +
             download},
        {"an entry cut short",
         library(header, kExampleEntries.substr(0, 25)),
         {},
         1,
         fail +
             "  problem: the file ends early (byte 57: file ends inside entry 3 of 4): a "
             "broken download\n" +
             download},
        {"more entries counted than held",
         library(count(5), kExampleEntries),
         {},
         1,
         fail +
             "  problem: the file ends early (byte 62: file ends before entry 5 of 5): a "
             "broken download\n" +
             download},
        {"an entry of an unhandled type",
         library(count(2), kExampleEntries.substr(0, 17) + bytes({0x0A, 1})),
         {},
         1,
         fail +
             "  problem: the address library file is damaged (byte 49: entry 2 of 2 has "
             "unhandled type 0x0a (identifier code 10))\n" +
             install_again},
        // The plugin reads offsets scaled by 8, a pointer of the game's, and by no other size;
        // the worked example's second entry is the first that scales.
        {"offsets scaled by a pointer size of 4",
         library(count(4, 4), kExampleEntries),
         {},
         1,
         fail +
             "  problem: the address library file is damaged: it scales its offsets by a "
             "pointer size of 4 (byte 49: entry 2 of 4)\n" +
             install_again},
        {"offsets scaled by a pointer size of 0",
         library(count(4, 0), kExampleEntries),
         {},
         1,
         fail +
             "  problem: the address library file is damaged: it scales its offsets by a "
             "pointer size of 0 (byte 49: entry 2 of 4)\n" +
             install_again},
        {"a pointer size of 4 by which no offset is scaled",
         library(count(6, 4), unscaled_entries(ids)),
         {},
         0,
         fits + unchecked},
        // SFSE does not load a plugin built for another game version.
        {"a file that fits a game version Corbelwick is not built for",
         library_file(ids, REL::Version(1, 2, 3, 4)),
         {"--game-version", "1.2.3.4"},
         1,
         "FAIL: @lib.bin fits Starfield 1.2.3.4, but Corbelwick does not run on that version\n"
         "  problem: Corbelwick 1.0.0 is made for Starfield " +
             kGame +
             " and names only that version to SFSE; this game is Starfield 1.2.3.4\n"
             "  fix: use a Corbelwick release made for Starfield 1.2.3.4\n"},
        {"a file that does not fit a game version Corbelwick is not built for",
         library_file(without(ids, LookupGameSetting), REL::Version(1, 2, 3, 4)),
         {"--game-version", "1.2.3.4"},
         1,
         "FAIL: @lib.bin does not fit Starfield 1.2.3.4\n"
         "  problem: Corbelwick 1.0.0 is made for Starfield " +
             kGame +
             " and names only that version to SFSE; this game is Starfield 1.2.3.4\n"
             "  fix: use a Corbelwick release made for Starfield 1.2.3.4\n"
             "  problem: the address library lacks LookupGameSetting (id 88638), an entry "
             "Corbelwick needs: it is for another game version or incomplete\n"
             "  fix: install the address library for 1.2.3.4 and your store\n"},
    };
}

// Writes each case's file under the same name, over the one before, and compares the whole output,
// so an additional line fails a case as surely as a missing one.
TEST_F(Versionlib, CheckGivesAFileOutsideAGameItsVerdict)
{
    for (const auto& c : file_cases())
    {
        SCOPED_TRACE(c.what);
        write("@lib.bin", c.file);
        std::vector<std::string_view> args{"check", "@lib.bin"};
        // begin() + 1 is the place right after "check". Both branches name a position in the same
        // vector, and the options are copied in as views.
        args.insert(c.options_first ? args.begin() + 1 : args.end(), c.options.begin(),
                    c.options.end());
        // Outside a game folder there is no executable to take the version from, so the option
        // supplies it. A case that brings its own --game-version must not get a second one.
        if (std::find(c.options.begin(), c.options.end(), "--game-version") == c.options.end())
        {
            args.insert(args.end(), {"--game-version", kGame});
        }

        const auto result = run(args);

        EXPECT_EQ(result.code, c.code);
        // at() puts the test's directory in place of '@' in the expected text, just as run does
        // for the arguments, so the report has to name the file by its full path.
        EXPECT_EQ(result.out, at(c.out));
        EXPECT_EQ(result.err, "");
    }
}
// Where the game's code, its writable data and its image lie, read from its executable's headers
// as the checker reads them: offsets from the image base.
struct layout
{
    // Starts belong to their range and ends do not: the last byte of code is code_end - 1, and the
    // last 8-byte variable that fits in the writable data begins at data_end - 8.
    std::uint64_t code_start;
    std::uint64_t code_end;
    std::uint64_t data_start;
    std::uint64_t data_end;
    // The start alone is enough here, since the one case that uses it moves a variable to the
    // first byte of the read-only data.
    std::uint64_t read_only_start;
    // The size of the loaded image, which as an offset from its base is the first byte outside it.
    std::uint64_t image_end;
};

// The plugin's ids where they fit, at the edges: variables at the writable data's first and last
// 8 bytes, functions at the code's first and last byte, and the patched function's 100 bytes at
// the code's end.
table fitting_ids(const layout& game)
{
    using namespace game::id;
    // The failing cases move one of these by a few bytes over the edge: data_end - 4 where 8 bytes
    // are needed, code_end - 99 where 100 are needed, and code_start - 1 or code_end for a
    // function. Because this table sits exactly on the edges and must pass, a bound that is off by
    // one in either direction is noticed.
    return {
        {GameSettingCollection, game.data_start},
        {INISettingCollection, game.data_end - 8},
        {INIPrefSettingCollection, game.data_start + 8},
        {LookupGameSetting, game.code_start},
        {LanguageCodeToIndex, game.code_end - 1},
        {PlayerNameAndAddressGetter, game.code_end - 100},
    };
}

// How a case runs the check: in the game's folder with no arguments, given the game's folder,
// or given the file.
enum class given
{
    // The test enters the game's folder first, so the report shows the folder by its full path and
    // not as typed.
    nothing,
    // The folder is given relative to the test's directory and comes back in the report as it was
    // given.
    folder,
    // Yields the verdict on the file alone. The layers around it are not reported, so the test
    // passes no --documents and expects the text without the layered frame.
    file,
};

// The game's Starfield.exe with the game's version resource: the stand-in game's under Wine, a
// real program; natively, one laid out by hand. Or one without a version resource, one without
// headers, or none.
enum class game_executable
{
    game,
    without_version,
    without_headers,
    none,
};

#ifdef _WIN32
// Binary mode, so that Windows neither changes line ends nor stops at an end-of-file character
// inside the program. A file that cannot be opened gives an empty string.
std::string read_whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

#endif

// Gives the bytes for Starfield.exe, and for sfse_loader.exe too, which has to be a program that
// can be started. For none the result is not used: the folder test skips the write.
std::string executable_file(game_executable executable)
{
#ifdef _WIN32
    // These two are compiled programs read from disk. The other kinds fall through to the text at
    // the end.
    if (executable == game_executable::without_version)
    {
        return read_whole(utf8_path(STANDIN_NOVERSION_EXE));
    }
    if (executable == game_executable::game)
    {
        return read_whole(utf8_path(STANDIN_EXE));
    }
#else
    if (executable != game_executable::without_headers)
    {
        using namespace pe_image;
        // The version's characters are widened one by one to UTF-16, which works because they are
        // digits and dots. Both kinds pass through as_amd64_program, so the version resource is
        // what tells them apart.
        const auto file = as_amd64_program(executable == game_executable::game
                                               ? executable_with_version(game_version_info(
                                                     std::u16string(kGame.begin(), kGame.end())))
                                               : make_executable({}),
                                           false);
        return {reinterpret_cast<const char*>(file.data()), file.size()};
    }
#endif
    // Begins with the two letters of a DOS header and then ends, so it fails at its headers before
    // a version could be looked for.
    return "MZ, and no more";
}

// The game's names as they are written on disk: as the game names them, or in another case.
enum class letter_case
{
    as_named,
    lower,
    upper,
};

// Changes ASCII letters and leaves the rest, such as digits, dots and the bytes of UTF-8
// characters. "Data" becomes "DATA" or "data"; as_named returns the name unchanged, since neither
// branch applies to it.
std::string in_case(std::string_view name, letter_case spelling)
{
    std::string out(name);
    for (auto& c : out)
    {
        // Plain ranges instead of tolower and toupper, whose answer depends on the locale and
        // whose argument must not be a negative char.
        if (spelling == letter_case::lower && c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        else if (spelling == letter_case::upper && c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// One game folder and the verdict expected on it. The fields have defaults and the cases use
// designated initialisers, so a case states what differs from a sound Steam copy, and has to name
// its fields in the order declared here.
struct game_case
{
    std::string what;
    std::string folder = "Starfield"; // in this test's directory
    // Decides three things together: whether steam_api64.dll is written, which store's library
    // name is used, and which store the report must show.
    bool steam = true;
    // The file where the plugin looks for it, or none.
    std::function<std::optional<std::string>(const layout&)> library;
    // The file is named as the other store's, and the address library of the other store lies
    // beside it.
    bool named_for_other_store = false;
    // Separate from the library field, so that a folder can lack the file for its own store while
    // holding the other's. With both, the checker can say which file it found instead.
    bool other_store_file = false;
    // Also decides whether the expected text is wrapped in the lines of the other layers.
    given how = given::folder;
    // Options given to check.
    std::vector<std::string_view> options = {};
    // 0 when the library fits, 1 when a problem is found, 2 when nothing could be checked, in
    // which case the text goes to the error output.
    int code = 0;
    // {lib} is the file as the verdict names it, {game} the game as it does.
    std::string out = "";
    // Compared whole as well. In the cases here a run has either a report or an error, not both.
    std::string err = "";
    // What lies at Starfield.exe. Kinds other than game have no layout to place ids in, so they
    // belong in cases that end before the library is judged.
    game_executable executable = game_executable::game;
    // How the game's names are written in its folder.
    letter_case spelling = letter_case::as_named;
};

// Joins with the system's own separator, a backslash on Windows and a slash elsewhere, because the
// report names files that way. The parts "Data" and "SFSE" give Data\\SFSE on the one and
// Data/SFSE on the other.
std::string path_string(std::initializer_list<std::string_view> parts)
{
    fs::path path;
    for (const auto part : parts)
    {
        path /= utf8_path(part);
    }
    return utf8(path);
}

// Takes the name from the shared function, so the tests follow the same naming rule as the code
// they check; going through a path turns it into UTF-8. Callers cut off the last four characters
// as ".bin".
std::string library_name(bool steam)
{
    const auto name = address_library_name(steam);
    return utf8(fs::path(name));
}

// Uses the first three parts of the version, joined by underscores. Two game versions that differ
// only in the fourth part therefore share one runtime name.
std::string runtime_name()
{
    return fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0], kGameVersion[1], kGameVersion[2]);
}

// Packs the four parts into the single number in which a plugin's identity record lists the
// versions it supports.
std::uint32_t packed(const REL::Version& version)
{
    return SFSE::PackVersion(version[0], version[1], version[2], version[3]);
}

// The plugin as it is built, naming the game version twice as the host expects.
std::string corbelwick_dll()
{
    return pe_image::plugin_dll({.game_versions = {packed(kGameVersion), packed(kGameVersion)}});
}

// SFSE's runtime as the loader sees it: a 64-bit DLL.
std::string runtime_dll()
{
    // The export's name is what tells it from a plugin: it offers StartSFSE and not the version
    // record. A case below puts this DLL among the plugins for that reason.
    return pe_image::plugin_dll({.name = "", .export_name = "StartSFSE"});
}

// `dll` with the little-endian `value` written at `at`: a field of its headers changed.
template <class T>
std::string with_field(std::string dll, std::size_t at, T value)
{
    // Writes as many bytes as T has, so callers spell the type, as in std::uint16_t{0x14C} for a
    // 2-byte field. The copy goes byte by byte because a header field may lie at an odd address in
    // the string. The field must lie wholly inside the DLL, which is not checked here.
    std::memcpy(dll.data() + at, &value, sizeof value);
    return dll;
}

// Where plugin_dll's file header and optional header keep the fields the loader checks.
constexpr std::size_t kMachine = pe_image::kNtHeaders + pe_image::kMachineAt;
// The flags of the file header, where a program says whether it is a DLL. A case overwrites them
// to make a valid program that is none.
constexpr std::size_t kFileCharacteristics =
    pe_image::kNtHeaders + pe_image::kFileCharacteristicsAt;
// SizeOfImage lies 56 bytes into the optional header. It is a 4-byte field, so its new value has
// to be passed as a std::uint32_t.
constexpr std::size_t kSizeOfImage = pe_image::kOptionalHeader + 56;

// The lines of the layers around the address library's in a game folder where SFSE and the
// plugin are in place and the Documents folder `documents` holds nothing of the game's yet; the
// address library's verdict `library`, as check gives it for the file alone, becomes its layer's
// line, and the last line the verdict on the whole.
std::string layered(const std::string& library, const std::string& folder, bool steam,
                    const fs::path& documents)
{
    // The last three layers look under this folder. The tests that use this text create an empty
    // Documents folder, so the lines built from it say that nothing is there yet.
    const auto my_games = documents / "My Games" / "Starfield";
    std::string line = library.substr(0, library.find('\n'));
    const bool ok = line.starts_with("OK: ");
    // Cuts off the verdict word, 4 characters for "OK: " and 6 for "FAIL: ". The layer's line puts
    // "FAIL: " back in its own place and leaves a good result without a prefix.
    line = line.substr(ok ? 4 : 6);
    // The layers come in the order in which the checker reports them. Names such as {lib} inside
    // the verdict stay untouched here, because the caller passes the whole text through fmt
    // afterwards; text added here must hold no braces of its own.
    std::string out = fmt::format("  game: Starfield {} ({}) in {}\n", kGame,
                                  steam ? "Steam" : "Microsoft Store", folder) +
                      "  SFSE: sfse_loader.exe and " + runtime_name() + " beside Starfield.exe\n" +
                      "  plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                      ": Corbelwick 1.0.0 for Starfield " + kGame + "\n" +
                      "  address library: " + (ok ? "" : "FAIL: ") + line + "\n";
    // Its problems and fixes, one level further in.
    for (auto at = library.find('\n'); at + 1 < library.size();)
    {
        // `at` is the newline that ended the line before. The piece from at + 1 with length end -
        // at includes its own newline, so each line moves in by two spaces and keeps its end; the
        // loop stops when the last newline is reached.
        const auto end = library.find('\n', at + 1);
        out += "  " + library.substr(at + 1, end - at);
        at = end;
    }
    // From here on the layers come after the address library, and they are reported even when the
    // library failed: a failure does not cut the report short.
    out += "  Documents Data folder: nothing of Corbelwick's in " +
           utf8(my_games / "Data" / "SFSE" / "Plugins") + "\n";
    out += "  log folder: " + utf8(my_games / "SFSE" / "Logs") +
           " is not there yet; SFSE makes it at the game's next start\n";
    out += "  last start: there is no " + utf8(my_games / "SFSE" / "Logs" / "Corbelwick.log") +
           ": Corbelwick has not run here yet\n";
    if (ok)
    {
        // The good verdict has no fix line under it, so it ends the report.
        return out + "OK: everything Corbelwick needs is in place; at the next start SFSE loads "
                     "it, and it changes the game unless the game runs in English\n";
    }
    // The verdict, and under it the fix of its first problem.
    const auto fix = library.find("\n  fix: ");
    // `fix` is the newline before the first fix line. Starting one further on and taking the
    // length up to and including the next newline copies that line with its two spaces, one level
    // less than in the layer above. A failing verdict must therefore hold at least one fix line.
    return out + "FAIL: address library: " + line + "\n" +
           library.substr(fix + 1, library.find('\n', fix + 1) - fix);
}

// The first section of code, and the first of writable data.
layout layout_of(const std::string& executable)
{
    // The result is used without a test, so the executable must have readable headers and at least
    // one section of each kind looked for. The callers pass the game's executable, not one of the
    // broken ones.
    const auto image = REL::read_image_layout(
        {reinterpret_cast<const std::byte*>(executable.data()), executable.size()});
    // Finds the first section that has all of `flags` and none of `without`, and returns where it
    // begins and where it ends.
    const auto first = [&](std::uint32_t flags, std::uint32_t without)
    {
        const auto found = std::find_if(image->sections.begin(), image->sections.end(),
                                        [&](const REL::image_section& section) {
                                            // The first comparison asks for the full set, not for
                                            // one flag of it: a section that is code but not
                                            // executable does not pass as code.
                                            return (section.characteristics & flags) == flags &&
                                                   (section.characteristics & without) == 0;
                                        });
        // The end comes from the size in memory and not from the size in the file, since the
        // library's offsets are places in the loaded image.
        return std::pair<std::uint64_t, std::uint64_t>{
            found->virtual_address, found->virtual_address + found->virtual_size};
    };
    const auto code = first(pe_image::kCode | pe_image::kExecute, 0);
    // Writable data must not be executable, and read-only data must be neither writable nor
    // executable. Without the excluded flags the search for read-only data could stop at the
    // writable section, which holds initialised data too.
    const auto data = first(pe_image::kInitializedData | pe_image::kWrite, pe_image::kExecute);
    const auto read_only = first(pe_image::kInitializedData, pe_image::kWrite | pe_image::kExecute);
    // In the order of the struct's fields, which plain braces depend on.
    return {code.first, code.second, data.first, data.second, read_only.first, image->size};
}

// The expected texts here are those for the library file alone; for a run on the folder, layered()
// adds the lines around them. The offsets appear as named fields, because they are known only once
// the executable has been laid out.
std::vector<game_case> game_cases()
{
    using namespace game::id;
    // A function and not a table: the ids can be placed only after the test has the executable of
    // the case and has read its layout.
    const auto fitting = [](const layout& game)
    {
        return library_file(fitting_ids(game));
    };
    // Compared with the verdict for a file outside a game, it adds that the ids point into the
    // game, since here there is an executable to compare them with.
    const std::string fits =
        "OK: {lib} fits {game}; all 6 ids that Corbelwick uses are present and point into the "
        "game\n";
    const std::string fail = "FAIL: {lib} does not fit {game}\n";
    // Names Steam, so cases for the Microsoft Store's copy write out their own text.
    const auto install =
        "  fix: install the address library for " + kGame + " and your store (Steam)\n";
    const std::string install_again = "  fix: install the address library again\n";

    // The cases go from layouts that fit, over wrong entries and missing files, to executables
    // that cannot be read. Those last ones expect exit status 2 and a line on the error output,
    // because without a version there is nothing to judge the library by.
    return {
        {.what = "Steam, run in the game's folder",
         .library = fitting,
         .how = given::nothing,
         .out = fits},
        {.what = "the Microsoft Store", .steam = false, .library = fitting, .out = fits},
        {.what = "a game folder in Cyrillic",
         .folder = "Игры/Starfield",
         .library = fitting,
         .out = fits},
        {.what = "the file given, in the game's folder",
         .library = fitting,
         .how = given::file,
         .out = fits},
        {.what = "another game version",
         .library = [](const layout& game) { return library_file(fitting_ids(game), kOtherGame); },
         .code = 1,
         .out = fail + "  problem: the address library is for another game version: " +
                kOtherGame.text(".") + "\n  fix: install the one for " + kGame +
                " and your store (Steam)\n"},
        {.what = "an id missing",
         .library = [](const layout& game)
         { return library_file(without(fitting_ids(game), LookupGameSetting)); },
         .code = 1,
         .out = fail +
                "  problem: the address library lacks LookupGameSetting (id 88638), an entry "
                "Corbelwick needs: it is for another game version or incomplete\n" +
                install},
        {.what = "variables in the headers, in code and in read-only data",
         .library =
             [](const layout& game)
         {
             // The header, code and read-only data are three places inside the image that are
             // wrong for a variable, and each has its own wording. The report follows the
             // checker's order, INISettingCollection first, not the order in which the ids are
             // moved here.
             auto ids = moved(fitting_ids(game), GameSettingCollection, 0x40);
             ids = moved(ids, INISettingCollection, game.code_start);
             return library_file(moved(ids, INIPrefSettingCollection, game.read_only_start));
         },
         .code = 1,
         .out = fail +
                "  problem: INISettingCollection (id 885862) at offset {code_start:#x} is in the "
                "game's code, not in its writable data: the address library does not fit this "
                "game, or it is damaged\n"
                "  problem: INIPrefSettingCollection (id 885866) at offset {read_only_start:#x} "
                "is in the game's read-only data, not in its writable data: the address library "
                "does not fit this game, or it is damaged\n"
                "  problem: GameSettingCollection (id 879099) at offset 0x40 is in the game's "
                "headers, not in its writable data: the address library does not fit this game, "
                "or it is damaged\n" +
                install},
        {.what = "a variable running past the end of the writable data",
         .library =
             [](const layout& game) {
                 // The variable begins inside the writable data, but of its 8 bytes the last 4 lie
                 // behind the end. A check of the starting offset alone would accept it.
                 return library_file(
                     moved(fitting_ids(game), INIPrefSettingCollection, game.data_end - 4));
             },
         .code = 1,
         .out = fail +
                "  problem: INIPrefSettingCollection (id 885866) at offset {data_end_less_4:#x} "
                "runs past the end of the game's writable data: the address library does not fit "
                "this game, or it is damaged\n" +
                install},
        {.what = "a variable reaching past the image",
         .library =
             [](const layout& game) {
                 // The start is still inside the image: with 8 bytes from image_end - 7, the last
                 // one lies at image_end, the first place outside. The verdict is then about the
                 // image and not about a section.
                 return library_file(
                     moved(fitting_ids(game), INISettingCollection, game.image_end - 7));
             },
         .code = 1,
         .out = fail +
                "  problem: INISettingCollection (id 885862) at offset {image_end_less_7:#x} is "
                "outside the game image: the address library does not fit this game\n" +
                install},
        {.what = "functions before, after and reaching past the code",
         .library =
             [](const layout& game)
         {
             // The first byte after the code, the last byte before it, and a start that leaves 99
             // of the 100 bytes the patched function needs. Each is one byte beyond the position
             // that fitting_ids uses or that would still be valid.
             auto ids = moved(fitting_ids(game), LookupGameSetting, game.code_end);
             ids = moved(ids, LanguageCodeToIndex, game.code_start - 1);
             return library_file(moved(ids, PlayerNameAndAddressGetter, game.code_end - 99));
         },
         .code = 1,
         .out = fail +
                "  problem: LookupGameSetting (id 88638) at offset {code_end:#x} is outside the "
                "game's code: the address library does not fit this game, or it is damaged\n"
                "  problem: LanguageCodeToIndex (id 211747) at offset {code_start_less_1:#x} is "
                "outside the game's code: the address library does not fit this game, or it is "
                "damaged\n"
                "  problem: PlayerNameAndAddressGetter (id 113039) at offset "
                "{code_end_less_99:#x} is outside the game's code: the address library does not "
                "fit this game, or it is damaged\n" +
                install},
        {.what = "two entries for one id",
         .library =
             [](const layout& game)
         {
             // The second entry equals the first in its offset too. Having the id twice is the
             // damage, whether or not the two entries agree.
             return library_file(plus(fitting_ids(game), {{LookupGameSetting, game.code_start}}));
         },
         .code = 1,
         .out = fail +
                "  problem: the address library file is damaged: it has more than one entry for "
                "id 88638\n" +
                install_again},
        // Nor does it use any object once it has met the id twice.
        {.what = "two entries for one id, and an object misplaced",
         .library =
             [](const layout& game)
         {
             // The offset at code_end - 99 would be a problem on its own, as in the case above.
             // The expected text leaves it out, which shows that the duplicate ends the search for
             // further problems.
             return library_file(
                 plus(moved(fitting_ids(game), PlayerNameAndAddressGetter, game.code_end - 99),
                      {{LookupGameSetting, game.code_start}}));
         },
         .code = 1,
         .out = fail +
                "  problem: the address library file is damaged: it has more than one entry for "
                "id 88638\n" +
                install_again},
        {.what = "an empty table",
         .library = [](const layout&) { return library_file({}); },
         .code = 1,
         .out = fail +
                "  problem: the address library file is damaged: its header says it has no "
                "entries\n" +
                install_again},
        {.what = "no file, and the other store's beside it",
         .library = [](const layout&) { return std::nullopt; },
         .other_store_file = true,
         .code = 1,
         .out =
             "FAIL: {lib} is missing\n"
             "  problem: there is no address library for this game version and store in " +
             kPluginsShown + "; there is " + library_name(false) +
             ", the file for the Microsoft Store\n" +
             "  fix: install the Address Library for SFSE plugins for " + kGame +
             " and your store (Steam); with Mod Organizer 2, run versionlib from MO2 (add it as an "
             "executable), where it sees the mods' files\n"},
        {.what = "no file",
         .steam = false,
         .library = [](const layout&) { return std::nullopt; },
         .how = given::nothing,
         .code = 1,
         .out = "FAIL: {lib} is missing\n"
                "  problem: there is no address library for this game version and store in " +
                kPluginsShown +
                "\n"
                "  fix: install the Address Library for SFSE plugins for " +
                kGame +
                " and your store (Microsoft Store); with Mod Organizer 2, run versionlib from MO2 "
                "(add it as an executable), where it sees the mods' files\n"},
        {.what = "a file the plugin does not read, given",
         .steam = false,
         .library = fitting,
         .named_for_other_store = true,
         .how = given::file,
         .code = 1,
         .out = fail + "  problem: Corbelwick does not read this file: in {game} it reads " +
                path_string({"Data", "SFSE", "Plugins", library_name(false)}) + "\n" +
                "  fix: install the Address Library for SFSE plugins for " + kGame +
                " and your store (Microsoft Store)\n"},
        {.what = "no executable",
         .library = fitting,
         .code = 2,
         .err = "versionlib: check: no Starfield.exe in Starfield: run versionlib check in the "
                "game's folder, or give that folder, as in versionlib check " +
                kExampleGameFolder + "\n",
         .executable = game_executable::none},
        {.what = "an executable without headers",
         .library = fitting,
         .options = {"--game-version", kGame},
         .code = 2,
         .err = "versionlib: check: " + path_string({"Starfield", "Starfield.exe"}) +
                ": its headers are not those of a Windows program (a modified or damaged "
                "executable); verify the game's files in Steam or the Xbox app\n",
         .executable = game_executable::without_headers},
        {.what = "an executable without a version resource",
         .library = fitting,
         .code = 2,
         .err = "versionlib: check: failed to read the version of " +
                path_string({"Starfield", "Starfield.exe"}) +
                ": it has no version information (a modified or damaged executable); verify "
                "the game's files in Steam or the Xbox app\n",
         .executable = game_executable::without_version},
    };
}

// Every case with the game's names as the game names them, then in lower and in upper case,
// which the game finds all the same, on Windows and under Wine alike: to the same verdict.
std::vector<game_case> game_cases_in_each_case()
{
    // Multiplies the list by three spellings. The expected texts stay the same, so the reports
    // must show the names as the game writes them and not as they are found on disk.
    std::vector<game_case> cases;
    for (const auto spelling : {letter_case::as_named, letter_case::lower, letter_case::upper})
    {
        // Taken by value, since the description and the spelling are changed before the case is
        // moved into the list.
        for (auto c : game_cases())
        {
            // The spelling goes into the description, because SCOPED_TRACE prints that and it
            // would otherwise be the same for three cases.
            c.what += spelling == letter_case::as_named ? ""
                      : spelling == letter_case::lower  ? ", the game's names in lower case"
                                                        : ", the game's names in upper case";
            c.spelling = spelling;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// Builds each folder from nothing, so no file of an earlier case can decide a later one. The order
// is fixed: write everything, enter the folder, take the snapshot, run, compare.
TEST_F(Versionlib, CheckGivesAGameFolderItsVerdict)
{
    for (const auto& c : game_cases_in_each_case())
    {
        SCOPED_TRACE(c.what);
        // Applied to the names of the game, SFSE and the plugin. The outer folder and the
        // Documents folder keep their spelling, as they are given on the command line.
        const auto spelt = [&c](std::string_view name)
        {
            return in_case(name, c.spelling);
        };
        // The case before may have entered its game folder, and Windows does not remove a folder
        // that is a process's working directory.
        leave();
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const auto game_folder = "@" + c.folder;
        // Goes through utf8_path, because one case has a folder in Cyrillic and a narrow string
        // would be read in the local code page on Windows. That folder is also two levels deep,
        // hence create_directories.
        fs::create_directories(utf8_path(at(game_folder)));
        // Made for each kind, also where nothing is written, because the layout below is read from
        // these bytes and not from the disk.
        const auto executable = executable_file(c.executable);
        if (c.executable != game_executable::none)
        {
            write(game_folder + "/" + spelt("Starfield.exe"), executable);
        }
        if (c.steam)
        {
            // The presence of this file is how the copy is known as Steam's; a copy without it is
            // expected to be reported as the Microsoft Store's.
            write(game_folder + "/" + spelt("steam_api64.dll"), "");
        }
        // An executable of another kind may have no headers to read, so it gets a layout of zeros.
        // The offsets computed from that mean nothing, and need not: those cases end before the
        // library is judged.
        const auto game = c.executable == game_executable::game ? layout_of(executable) : layout{};
        const auto plugins =
            game_folder + "/" + spelt("Data") + "/" + spelt("SFSE") + "/" + spelt("Plugins") + "/";
        fs::create_directories(utf8_path(at(plugins)));
        // The two flags differ when exactly one is set. A Store copy (false) with a file named for
        // the other store (true) gives true, Steam's name.
        const auto file = library_name(c.steam != c.named_for_other_store);
        // An empty result writes nothing, which is how the cases without a library are made.
        if (const auto library = c.library(game))
        {
            write(plugins + spelt(file), *library);
        }
        if (c.other_store_file)
        {
            // A table without entries is enough, since the report is expected to mention the file
            // by name and store and not to judge what is in it.
            write(plugins + spelt(library_name(!c.steam)), library_file({}));
        }
        // Uses the game's good executable even where Starfield.exe is a broken one, so that the
        // loader is not a second fault in such a case.
        write(game_folder + "/" + spelt("sfse_loader.exe"), executable_file(game_executable::game));
        write(game_folder + "/" + spelt(runtime_name()), runtime_dll());
        write(plugins + spelt("Corbelwick.dll"), corbelwick_dll());
        fs::create_directory(utf8_path(at("@Documents")));

        std::vector<std::string_view> args;
        // The views in args point into this string, so it is a local that lives until the run is
        // over. It holds the names in the spelling on disk, because it is typed as a path.
        const auto relative_file =
            path_string({c.folder, spelt("Data"), spelt("SFSE"), spelt("Plugins"), spelt(file)});
        // A file that was given is shown as it was given. A file that the checker looked up itself
        // is shown relative to the game's folder and in the game's own spelling, whatever the
        // spelling on disk.
        const auto shown_file =
            c.how == given::file ? relative_file : path_string({"Data", "SFSE", "Plugins", file});
        switch (c.how)
        {
        case given::nothing:
            // Here the working directory is the one thing that says which game is meant, as when a
            // player starts the tool in the game's folder.
            enter(game_folder);
            args = {"check"};
            break;
        case given::folder:
            enter();
            args = {"check", c.folder};
            break;
        case given::file:
            // The path is relative, so the test's directory has to be the working directory before
            // the run.
            enter();
            args = {"check", relative_file};
            break;
        }
        // Without the option the check would look for the Documents of whoever runs the tests, and
        // the last layers would differ from machine to machine. A file checked alone reports no
        // such layers.
        if (c.how != given::file)
        {
            args.insert(args.end(), {"--documents", "@Documents"});
        }
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Asked only after enter(), because with no argument the report shows the working
        // directory itself.
        const auto shown_folder = c.how == given::nothing ? utf8(fs::current_path()) : c.folder;
        // Taken after the last write and before the run, so that what differs afterwards was done
        // by the check.
        const auto before = snapshot();

        const auto result = run(args);

        EXPECT_EQ(snapshot(), before) << "the check changed what it checked";
        EXPECT_EQ(result.code, c.code);
        // An empty expectation belongs to the runs that end in an error and print no report;
        // wrapping it would demand the lines of layers that were not looked at.
        const auto expected =
            c.how == given::file || c.out.empty()
                ? c.out
                : layered(c.out, shown_folder, c.steam, utf8_path(at("@Documents")));
        // The format string is put together while the test runs, hence fmt::runtime. A case uses
        // the fields it needs and fmt ignores the other arguments, so they can be passed to each
        // case alike; fields such as {code_end:#x} choose the hexadecimal form themselves.
        EXPECT_EQ(result.out,
                  fmt::format(fmt::runtime(expected), fmt::arg("lib", shown_file),
                              fmt::arg("game", fmt::format("Starfield {} ({})", kGame,
                                                           c.steam ? "Steam" : "Microsoft Store")),
                              fmt::arg("code_start", game.code_start),
                              fmt::arg("data_end_less_4", game.data_end - 4),
                              fmt::arg("read_only_start", game.read_only_start),
                              fmt::arg("code_start_less_1", game.code_start - 1),
                              fmt::arg("code_end", game.code_end),
                              fmt::arg("code_end_less_99", game.code_end - 99),
                              fmt::arg("image_end_less_7", game.image_end - 7)));
        EXPECT_EQ(result.err, c.err);
    }
}

#ifndef _WIN32
// A Linux folder can hold two names that differ in case alone, which Windows cannot. The game
// takes the one written as it names it when that is there, otherwise the first of them that the
// folder lists, as Wine does; the verdict is on the file it takes. Each case holds a fitting
// library under or at `fitting` and an empty one under or at `other`.
TEST_F(Versionlib, CheckReadsTheOneOfTwoNamesInOtherCasesThatTheGameReads)
{
    const auto file = library_name(true);
    const auto upper_file = in_case(file, letter_case::upper);
    auto capital_file = file;
    // A third spelling, "Versionlib...", which is neither the game's own nor the one in capitals,
    // for the cases in which no name matches exactly.
    capital_file[0] = 'V';
    // Two entries of one folder whose names differ in case alone. One leads to a library that fits
    // and the other to an empty one, so the verdict tells which of them was read.
    struct twin_case
    {
        const char* what;
        bool folders; // the two are Data folders, or else library files
        std::string fitting;
        std::string other;
    };
    // Covers both rules: with an exact name present it must win, whether it holds the good file or
    // the bad one; with none present the folder's own order decides, and swapping the good file
    // makes sure that neither verdict comes by chance.
    const twin_case cases[] = {
        {"Data and data, the fitting file in Data", true, "Data", "data"},
        {"Data and data, the fitting file in data", true, "data", "Data"},
        {"data and DATA, the fitting file in data", true, "data", "DATA"},
        {"data and DATA, the fitting file in DATA", true, "DATA", "data"},
        {"the file as named and in upper case, the fitting one in upper case", false, upper_file,
         file},
        {"the file in two other cases, the fitting one in upper case", false, upper_file,
         capital_file},
        {"the file in two other cases, the fitting one capitalised", false, capital_file,
         upper_file},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        leave();
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const auto executable = executable_file(game_executable::game);
        write("@Starfield.exe", executable);
        write("@steam_api64.dll", "");
        const auto fitting = library_file(fitting_ids(layout_of(executable)));
        // The folder that holds the two names, which is also the one whose listing is asked below:
        // the game's folder for twin Data folders, the plugins folder for twin files.
        const auto parent = c.folders ? std::string("@") : std::string("@Data/SFSE/Plugins/");
        for (const auto& name : {c.fitting, c.other})
        {
            const auto plugins = c.folders ? parent + name + "/SFSE/Plugins/" : parent;
            fs::create_directories(utf8_path(at(plugins)));
            // With twin folders the file has its exact name in both; with twin files the folder is
            // the same and the names differ. The library for `other` has no entries, so reading it
            // gives a failure.
            write(c.folders ? plugins + file : plugins + name,
                  name == c.fitting ? fitting : library_file({}));
            // Written into both Data folders, so that the plugin's layer holds whichever is taken
            // and the exit status depends on the library alone. With twin files it is the same
            // file written twice.
            write(plugins + "Corbelwick.dll", corbelwick_dll());
        }
        write("@sfse_loader.exe", executable);
        write("@" + runtime_name(), runtime_dll());
        fs::create_directory(utf8_path(at("@Documents")));
        const auto exact = c.folders ? std::string("Data") : file;
        // Starts as the exact name if one of the two has it. Otherwise it stays empty, and the
        // loop below fills it.
        auto taken = c.fitting == exact || c.other == exact ? exact : std::string{};
        // The order in which a folder lists its names depends on the file system, so the
        // expectation is read from the very folder under test instead of being written down.
        for (const auto& entry : fs::directory_iterator(utf8_path(at(parent))))
        {
            const auto name = utf8(entry.path().filename());
            // Once a name is set it stays, which keeps both the exact name and the first one
            // listed.
            if (taken.empty() && (name == c.fitting || name == c.other))
            {
                taken = name;
            }
        }
        enter();

        // No folder is given, so the check has to find the names from the working directory.
        const auto result = run({"check", "--documents", "@Documents"});

        // The report is expected to name the file as the game does, even when the one that was
        // read is spelt otherwise. Only the verdict gives away which it was.
        const auto shown = path_string({"Data", "SFSE", "Plugins", file});
        const auto line = result.out.find("  address library: ");
        // Stops here if the line is missing, since the position is used for arithmetic next.
        ASSERT_NE(line, std::string::npos) << result.out;
        // 19 is the length of "  address library: ". From there to the end of the line is the
        // layer's own text; the rest of the report is not compared here.
        EXPECT_EQ(result.out.substr(line + 19, result.out.find('\n', line) - line - 19),
                  taken == c.fitting
                      ? shown + " fits Starfield " + kGame +
                            " (Steam); all 6 ids that Corbelwick uses are present and point into "
                            "the game"
                      : "FAIL: " + shown + " does not fit Starfield " + kGame + " (Steam)");
        EXPECT_EQ(result.code, taken == c.fitting ? 0 : 1);
    }
}
#endif
} // namespace

namespace
{
#ifdef _WIN32
// A header that counts more entries than memory can be had for, in a sparse file that holds that
// many bytes: the file is not read in full, and the verdict says why it cannot be loaded. (Under
// the native build's sanitizers an allocation that size ends the process instead of failing.)
TEST_F(Versionlib, CheckRefusesACountBeyondMemoryWithoutReadingTheFile)
{
    // Starts from a file that is sound, so that the count is its one fault.
    auto file = library_file(plugin_ids());
    // The largest number the 4-byte count can hold, 4294967295, which the message must repeat.
    const std::uint32_t huge = 0xFFFF'FFFF;
    file.replace(32, 4, reinterpret_cast<const char*>(&huge), 4); // the count, after "test"
    write("@lib.bin", file);
    // 36 bytes of header, including the name, and 2^32 bytes for entries. An entry takes at least
    // one byte, so the file is long enough for the count and cannot be refused as cut short; what
    // remains is the memory.
    fs::resize_file(utf8_path(at("@lib.bin")), 36 + 0x1'0000'0000ull);

    const auto result = run({"check", "@lib.bin", "--game-version", kGame});

    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, at("FAIL: @lib.bin does not fit Starfield " + kGame +
                             "\n  problem: the file counts 4294967295 entries, more than this "
                             "computer can hold in memory: a broken download\n"
                             "  fix: download and install the address library again\n"));
}
#endif
} // namespace

namespace
{
// A problem past the first MiB, where the reader is in its second chunk, is told at its byte.
TEST_F(Versionlib, APositionPastTheFirstMiBIsExact)
{
    // With entries of one byte each the file is 32 + 2,000,000 bytes long, nearly two MiB, and the
    // position of an entry follows from its number.
    const std::uint32_t count = 2'000'000;
    auto entries = std::string(count, '\x91'); // the next id, one pointer on
    // Counting from 1, entry 1,500,000 has index 1,499,999. After the 32 bytes of header that is
    // byte 1,500,031, well past the first MiB at 1,048,576, so a position counted from the start
    // of a chunk would be wrong.
    entries[1'499'999] = '\x08';               // entry 1,500,000: identifier code 8
    write("@lib.bin", library({.count = count, .version = parts(kGameVersion)}, entries));
    // The header without a name takes 32 bytes.
    const std::string where =
        "byte 1500031: entry 1500000 of 2000000 has unhandled type 0x08 (identifier code 8)";

    // Both commands must give the same position. They differ in how they end: dump cannot go on
    // and puts the message on the error output with status 2, while check makes it part of its
    // verdict, with status 1.
    const auto dumped = run({"dump", "@lib.bin"});
    const auto checked = run({"check", "@lib.bin", "--game-version", kGame});

    EXPECT_EQ(dumped.code, 2);
    EXPECT_EQ(dumped.err, at("versionlib: @lib.bin: " + where + "\n"));
    EXPECT_EQ(checked.code, 1);
    EXPECT_NE(checked.out.find(where), std::string::npos) << checked.out;
}

// What is not a regular file is refused in one line before anything is read: a device, on Linux
// one that never ends, and a pipe that no one writes to, which a plain open would wait on for ever.
TEST_F(Versionlib, CheckAndDumpReadNothingButARegularFile)
{
    // The names below are relative, for the file system calls of the test as well as for the
    // command.
    enter();
#ifdef _WIN32
    const std::vector<std::pair<std::string, std::string>> cases = {{"NUL", "device"}};
#else
    // A link to the device, so the name looks like an ordinary file in the folder. What counts is
    // the target, and reading that would not come to an end.
    fs::create_symlink("/dev/zero", "zero.bin");
    // Fatal if the pipe cannot be made, because the cases below would then test a name that does
    // not exist.
    ASSERT_EQ(mkfifo("fifo.bin", 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {{"zero.bin", "device"},
                                                                    {"fifo.bin", "pipe"}};
#endif
    for (const auto& [name, kind] : cases)
    {
        for (const auto& args :
             {std::vector<std::string_view>{"check", name, "--game-version", kGame},
              std::vector<std::string_view>{"dump", name}})
        {
            SCOPED_TRACE(joined(args));
            // Runs on another thread, so that a command that hangs is noticed instead of hanging
            // the test. The lambda refers to `args`, which is valid because the result is fetched
            // before the loop moves on.
            auto running = std::async(std::launch::async, [&] { return run(args); });
            if (running.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
            {
                // Not fatal on purpose: the test has to go on to release the waiting thread, since
                // the future's destructor would wait for it.
                ADD_FAILURE() << "still waiting after 10 seconds";
                // A writer lets an open that waits go on, so that the test can end.
                std::ofstream("fifo.bin") << "";
            }
            const auto result = running.get();
            // Status 2 for check too: something that is not a regular file is no library with a
            // fault, it could not be checked at all.
            EXPECT_EQ(result.code, 2);
            EXPECT_EQ(result.err, "versionlib: " + name + ": cannot read: it is a " + kind +
                                      ", not a regular file\n");
            EXPECT_EQ(result.out, "");
        }
    }
}
} // namespace

// The layers the game meets before and after the address library, each broken alone: its line
// says what is wrong, the verdict names the first layer at fault, and --json says the same with
// the exit status and the stable codes.
class VersionlibLayers : public versionlib_test::Versionlib
{
  public:
    using Versionlib::at;
    using Versionlib::enter;
    using Versionlib::write;

    // Every layer in place in `folder`, with an empty Documents folder beside it.
    void good_game(bool steam, const std::string& folder = "@Starfield")
    {
        // Creates the folders from the top, so callers may name a game folder several levels deep,
        // as the test with a Steam library does. The checks on top of this rely on each layer
        // being sound here, as each case then breaks one.
        fs::create_directories(utf8_path(at(folder + "/Data/SFSE/Plugins")));
        fs::create_directories(utf8_path(at("@Documents")));
        // One executable serves for the game, for the loader and for the layout from which the
        // library's offsets are taken. They have to agree, or the address library's layer would
        // fail in a setup meant to be good.
        const auto executable = executable_file(game_executable::game);
        write(folder + "/Starfield.exe", executable);
        if (steam)
        {
            write(folder + "/steam_api64.dll", "");
        }
        // The loader must be a program that can be started, which a copy of the game's executable
        // is.
        write(folder + "/sfse_loader.exe", executable);
        write(folder + "/" + runtime_name(), runtime_dll());
        write(folder + "/Data/SFSE/Plugins/Corbelwick.dll", corbelwick_dll());
        write(folder + "/Data/SFSE/Plugins/" + library_name(steam),
              library_file(fitting_ids(layout_of(executable))));
    }

    // A check, which must leave the game's folder and the Documents folder as it found them.
    outcome check(bool json)
    {
        // Names the Documents folder explicitly, so the result does not depend on the logs of
        // whoever runs the tests.
        std::vector<std::string_view> args{"check", "@Starfield", "--documents", "@Documents"};
        if (json)
        {
            args.push_back("--json");
        }
        // The probe for a writable log folder creates a file and removes it again; comparing
        // before and after catches one that was left behind.
        const auto before = snapshot();
        auto result = run(args);
        EXPECT_EQ(snapshot(), before) << "the check changed what it checked";
        return result;
    }
};

namespace
{
// A game folder where every layer holds, which each case then breaks in one way.
struct layer_case
{
    std::string what;
    // Changes the good setup: a path under this test's directory ('@'), written or removed.
    std::function<void(VersionlibLayers&)> change;
    // The exit status, expected from the plain report and from the JSON alike. Warnings leave it
    // at 0.
    int code;
    // The lines that must be in the report, '@' for this test's directory.
    std::vector<std::string> lines;
    // The verdict, the report's last line.
    std::string verdict;
    // The stable code of the verdict in the JSON, and of a finding that must be there.
    std::string verdict_code;
    // Looked for among the findings of all layers, in addition to the verdict's code. Left empty
    // it is not looked for, which suits cases in which the verdict says enough.
    std::string finding_code = "";
    // Passed to good_game, so a case can start from the Microsoft Store's copy, where missing SFSE
    // files count differently.
    bool steam = true;
    // The log folder's own code in the JSON.
    std::string log_folder_code = "log_folder_not_yet";
    // Lines that must not be in the report.
    std::vector<std::string> absent = {};
};
} // namespace

namespace
{
const std::string kOk = "OK: everything Corbelwick needs is in place; at the next start SFSE "
                        "loads it, and it changes the game unless the game runs in English";

// The verdict when the last log shows a run in English. It has a code of its own,
// ok_runs_in_english, and still exits with 0.
const std::string kOkInEnglish =
    "OK: everything Corbelwick needs is in place; at the next start SFSE loads it, and it "
    "changes the game unless the game runs in English, as it did at the last start: then "
    "Corbelwick changes nothing";

// A plugin's log of a start that patched, and SFSE's line of a start where Windows refused it.
const std::string kPatched =
    "[2026-12-30 20:00:00.001] [SFSE] [info] [Main.cpp:54] [Load] loaded\r\n"
    "[2026-12-30 20:00:09.250] [SFSE] [info] [PatchSequence.cpp:141] [HandleOnPostDataLoad] "
    "patching done.\r\n";
// Without a line end, because the report quotes the line as it is; the cases add one when they
// write it to sfse.txt.
const std::string kRefused193 = "plugin Data\\SFSE\\Plugins\\Corbelwick.dll (00000001 "
                                "Corbelwick 01000000) couldn't load plugin 193 (handle 0)";

// Declared ahead of its definition, since the lambdas in the cases below call it.
void remove_at(VersionlibLayers&, const std::string&);

// Each case names the lines it is about and not the whole report, so wording elsewhere can change
// without touching it. The verdict and its code are compared in full.
std::vector<layer_case> layer_cases()
{
    // A plain literal, so a case wraps it in std::string before it can be joined to another
    // literal; `logs` is a string already and needs no such step.
    const auto plugins = "@Starfield/Data/SFSE/Plugins/";
    const auto logs = std::string("@Documents/My Games/Starfield/SFSE/Logs/");
    const auto runtime = runtime_name();
    const auto lib = library_name(true);
    // The library's name without its last four characters, ".bin", to build the names a browser
    // gives to a second download.
    const auto stem = lib.substr(0, lib.size() - 4);
    const auto shown_lib = path_string({"Data", "SFSE", "Plugins", lib});
    // The lambdas are stored in the returned vector and run after this function has ended. That is
    // why they capture with [=]: a reference to `lib`, `logs` or `plugins` would be dangling by
    // then.
    return {
        {.what = "every layer in place",
         .change = [](auto&) {},
         .code = 0,
         .lines = {"  SFSE: sfse_loader.exe and " + runtime + " beside Starfield.exe"},
         .verdict = kOk,
         .verdict_code = "ok"},
        {.what = "no runtime for this game version, another one beside the game",
         .change =
             [=](auto& t)
         {
             // With the runtime for this version gone, the one for another version must not pass
             // for it. The report is expected to name it, as it explains why plugins stopped
             // loading after a game update.
             remove_at(t, "@Starfield/" + runtime);
             t.write("@Starfield/sfse_1_9_51.dll", "");
         },
         .code = 1,
         .lines = {"  SFSE: FAIL: " + runtime + " is missing beside Starfield.exe",
                   "    problem: there is no " + runtime +
                       " beside Starfield.exe: SFSE is not installed for Starfield " + kGame +
                       ", or not yet made for it, and then no plugin loads; there is "
                       "sfse_1_9_51.dll, SFSE's runtime for another game version"},
         .verdict = "FAIL: SFSE: " + runtime + " is missing beside Starfield.exe",
         .verdict_code = "sfse_runtime_missing"},
        {.what = "no loader",
         .change = [](auto& t) { remove_at(t, "@Starfield/sfse_loader.exe"); },
         .code = 1,
         .lines = {"  SFSE: FAIL: sfse_loader.exe is missing beside Starfield.exe"},
         .verdict = "FAIL: SFSE: sfse_loader.exe is missing beside Starfield.exe",
         .verdict_code = "sfse_loader_missing"},
        // Files the loader would refuse: empty ones, a 32-bit DLL, a DLL as the loader.
        {.what = "an empty sfse_loader.exe",
         .change = [](auto& t) { t.write("@Starfield/sfse_loader.exe", ""); },
         .code = 1,
         .lines = {"    problem: Windows refuses to start sfse_loader.exe: it is empty (0 bytes)"},
         .verdict = "FAIL: SFSE: sfse_loader.exe beside Starfield.exe cannot be started",
         .verdict_code = "sfse_loader_not_loadable"},
        {.what = "a DLL as sfse_loader.exe",
         .change = [](auto& t) { t.write("@Starfield/sfse_loader.exe", runtime_dll()); },
         .code = 1,
         .lines = {"    problem: Windows refuses to start sfse_loader.exe: it is a Windows "
                   "program, but not one that can be started"},
         .verdict = "FAIL: SFSE: sfse_loader.exe beside Starfield.exe cannot be started",
         .verdict_code = "sfse_loader_not_loadable"},
        {.what = "an empty runtime",
         .change = [=](auto& t) { t.write("@Starfield/" + runtime, ""); },
         .code = 1,
         .lines = {"    problem: Windows refuses to load " + runtime +
                   " (error 193), and then no plugin loads: it is empty (0 bytes)"},
         .verdict = "FAIL: SFSE: " + runtime + " beside Starfield.exe cannot be loaded",
         .verdict_code = "sfse_runtime_not_loadable"},
        {.what = "a 32-bit runtime",
         .change =
             [=](auto& t) {
                 // The header's machine field alone is changed. The file stays whole and is still
                 // a DLL, so the reason given must be the machine and not damage.
                 t.write("@Starfield/" + runtime,
                         with_field(runtime_dll(), kMachine, std::uint16_t{0x14C}));
             },
         .code = 1,
         .lines = {"    problem: Windows refuses to load " + runtime +
                   " (error 193), and then no plugin loads: it is not a 64-bit Windows program "
                   "(AMD64)"},
         .verdict = "FAIL: SFSE: " + runtime + " beside Starfield.exe cannot be loaded",
         .verdict_code = "sfse_runtime_not_loadable"},
        {.what = "the Microsoft Store's copy without SFSE beside it: a warning",
         .change =
             [=](auto& t)
         {
             // Both files are gone. For the Store's copy that gives a warning and status 0, while
             // a Steam copy that lacks one of them fails.
             remove_at(t, "@Starfield/sfse_loader.exe");
             remove_at(t, "@Starfield/" + runtime);
         },
         .code = 0,
         .lines = {"  SFSE: warning: not installed beside Starfield.exe"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "sfse_not_installed",
         .steam = false},
        {.what = "no plugin",
         .change = [=](auto& t) { remove_at(t, std::string(plugins) + "Corbelwick.dll"); },
         .code = 1,
         .lines = {"  plugin: FAIL: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                   " is missing"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " is missing",
         .verdict_code = "plugin_missing"},
        {.what = "a plugin for another game version",
         .change =
             [=](auto& t)
         {
             // Lists one version, and the wrong one. The file is Corbelwick and can be loaded, so
             // the verdict is about the version it names and not about its identity.
             t.write(std::string(plugins) + "Corbelwick.dll",
                     pe_image::plugin_dll({.game_versions = {packed(kOtherGame)}}));
         },
         .code = 1,
         .lines = {"    problem: it names only Starfield " + kOtherGame.text(".") +
                   " to SFSE, which does not load it in this game, Starfield " + kGame},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    ": Corbelwick 1.0.0 for Starfield " + kOtherGame.text("."),
         .verdict_code = "plugin_other_game_version"},
        {.what = "a DLL without the record",
         .change =
             [=](auto& t)
         {
             // The record is looked up by the name of its export. Under another name SFSE would
             // not find it, and so the file is not taken for Corbelwick although it is a valid
             // DLL.
             t.write(std::string(plugins) + "Corbelwick.dll",
                     pe_image::plugin_dll({.export_name = "SomethingElse"}));
         },
         .code = 1,
         .lines = {"    problem: it has no identity record that SFSE reads (SFSEPlugin_Version): "
                   "it is damaged, or another file"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " is not Corbelwick",
         .verdict_code = "plugin_no_record"},
        {.what = "a second copy under another name: a warning",
         .change = [=](auto& t)
         { t.write(std::string(plugins) + "Corbelwick (1).dll", corbelwick_dll()); },
         .code = 0,
         .lines = {"    warning: " +
                       path_string({"Data", "SFSE", "Plugins", "Corbelwick (1).dll"}) +
                       " is Corbelwick too: SFSE may load both, and both would write one log "
                       "file",
                   "    fix: remove Corbelwick (1).dll from Data\\SFSE\\Plugins and keep "
                   "Corbelwick.dll"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "plugin_second_copy"},
        // The loader maps every section's bytes: a file cut inside them is refused, one cut
        // only after them (where a signature may lie) is taken.
        {.what = "the plugin cut inside its last section",
         .change =
             [=](auto& t)
         {
             // The DLL is 2048 bytes long and its last section reaches the end, so taking off a
             // single byte, down to the 2047 in the message, already cuts into it.
             const auto dll = corbelwick_dll();
             t.write(std::string(plugins) + "Corbelwick.dll", dll.substr(0, dll.size() - 1));
         },
         .code = 1,
         .lines = {"    problem: Windows refuses to load it (error 193): it is cut short: a part "
                   "of it lies past its end (2047 bytes), as after a broken download or copy"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " cannot be loaded",
         .verdict_code = "plugin_not_loadable"},
        {.what = "the plugin cut only after its sections",
         .change =
             [=](auto& t)
         {
             // Adds 0x200 bytes behind the last section and then cuts half of them off again. The
             // sections are complete, so the file must pass although it is shorter than it was.
             const auto dll = corbelwick_dll() + std::string(0x200, '\x5A');
             t.write(std::string(plugins) + "Corbelwick.dll", dll.substr(0, dll.size() - 0x100));
         },
         .code = 0,
         .lines = {"  plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                   ": Corbelwick 1.0.0 for Starfield " + kGame},
         .verdict = kOk,
         .verdict_code = "ok"},
        {.what = "a 32-bit plugin",
         .change =
             [=](auto& t)
         {
             // The same change as for the runtime above, now at the plugin, where it has to show
             // up in the plugin's layer under that layer's own code.
             t.write(std::string(plugins) + "Corbelwick.dll",
                     with_field(corbelwick_dll(), kMachine, std::uint16_t{0x14C}));
         },
         .code = 1,
         .lines = {"    problem: Windows refuses to load it (error 193): it is not a 64-bit "
                   "Windows program (AMD64)"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " cannot be loaded",
         .verdict_code = "plugin_not_loadable"},
        {.what = "a plugin that is no DLL",
         .change =
             [=](auto& t)
         {
             // Replaces the whole set of flags with the one that marks a program. The flag for a
             // DLL is thereby gone while the rest of the file is as before.
             t.write(std::string(plugins) + "Corbelwick.dll",
                     with_field(corbelwick_dll(), kFileCharacteristics,
                                std::uint16_t{pe_image::kExecutableImage}));
         },
         .code = 1,
         .lines = {"    problem: Windows refuses to load it (error 193): it is a Windows program, "
                   "but not a DLL"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " cannot be loaded",
         .verdict_code = "plugin_not_loadable"},
        {.what = "a plugin whose size of image leaves out a section",
         .change =
             [=](auto& t)
         {
             // The stated size ends before the last section does. The bytes in the file are
             // complete, so what is wrong is the room in memory and the message must not speak of
             // a short file.
             t.write(std::string(plugins) + "Corbelwick.dll",
                     with_field(corbelwick_dll(), kSizeOfImage, std::uint32_t{0x2200}));
         },
         .code = 1,
         .lines = {"    problem: Windows refuses to load it (error 193): it is damaged: its "
                   "headers give it less room in memory than its parts take"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " cannot be loaded",
         .verdict_code = "plugin_not_loadable"},
        // SFSE loads every DLL of the folder, whatever its name.
        {.what = "the plugin under a browser's copy name alone: a warning, no rename",
         .change =
             [=](auto& t)
         {
             // The plugin's proper name is now unused. As SFSE goes by the folder and not by the
             // name, this is no failure, and the advice is expected not to ask for a rename.
             fs::rename(utf8_path(t.at(std::string(plugins) + "Corbelwick.dll")),
                        utf8_path(t.at(std::string(plugins) + "Corbelwick (1).dll")));
         },
         .code = 0,
         .lines = {"  plugin: warning: " +
                       path_string({"Data", "SFSE", "Plugins", "Corbelwick (1).dll"}) +
                       ": Corbelwick 1.0.0 for Starfield " + kGame,
                   "    warning: Corbelwick is " +
                       path_string({"Data", "SFSE", "Plugins", "Corbelwick (1).dll"}) +
                       ", under another name than Corbelwick.dll: SFSE loads every DLL in "
                       "Data\\SFSE\\Plugins, whatever its name",
                   "    fix: none needed; before you install Corbelwick anew, remove Corbelwick "
                   "(1).dll, or SFSE loads both"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "plugin_other_name"},
        {.what = "the plugin under two other names: one renamed, the other removed",
         .change =
             [=](auto& t)
         {
             // Now two copies, neither under the proper name. One has to become Corbelwick.dll and
             // the other has to go, so the report must give two fixes that fit together.
             fs::rename(utf8_path(t.at(std::string(plugins) + "Corbelwick.dll")),
                        utf8_path(t.at(std::string(plugins) + "Corbelwick (1).dll")));
             t.write(std::string(plugins) + "Corbelwick (2).dll", corbelwick_dll());
         },
         .code = 0,
         .lines = {"    fix: rename Corbelwick (1).dll to Corbelwick.dll",
                   "    fix: remove Corbelwick (2).dll from Data\\SFSE\\Plugins and keep "
                   "Corbelwick (1).dll"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "plugin_second_copy"},
        {.what = "another plugin as Corbelwick.dll, Corbelwick under another name",
         .change =
             [=](auto& t)
         {
             // Moves Corbelwick aside before another plugin takes its name. In the other order the
             // rename would replace the new file or fail, depending on the system.
             fs::rename(utf8_path(t.at(std::string(plugins) + "Corbelwick.dll")),
                        utf8_path(t.at(std::string(plugins) + "Corbelwick (1).dll")));
             t.write(std::string(plugins) + "Corbelwick.dll",
                     pe_image::plugin_dll({.name = "OtherMod"}));
         },
         .code = 0,
         .lines = {"    warning: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                       ": its identity record names OtherMod, not Corbelwick",
                   "    fix: remove Corbelwick.dll, then rename Corbelwick (1).dll to "
                   "Corbelwick.dll"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "plugin_other_name"},
        // Other SFSE plugins beside it are neither copies nor Corbelwick under another name.
        {.what = "other plugins beside Corbelwick",
         .change =
             [=](auto& t)
         {
             // Two neighbours of different kinds: a plugin whose record names another mod, and a
             // DLL that has no plugin record at all. Neither may be counted as a second copy.
             t.write(std::string(plugins) + "OtherMod.dll",
                     pe_image::plugin_dll({.name = "OtherMod"}));
             t.write(std::string(plugins) + "Helper.dll", runtime_dll());
         },
         .code = 0,
         .lines = {"  plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                   ": Corbelwick 1.0.0 for Starfield " + kGame},
         .verdict = kOk,
         .verdict_code = "ok",
         .absent = {"    warning: " + path_string({"Data", "SFSE", "Plugins", "OtherMod.dll"}) +
                    " is Corbelwick too: SFSE may load both, and both would write one log file"}},
        {.what = "other plugins and no Corbelwick",
         .change =
             [=](auto& t)
         {
             // With Corbelwick gone, a different plugin in the folder must not be offered for
             // renaming, which the list of absent lines checks.
             remove_at(t, std::string(plugins) + "Corbelwick.dll");
             t.write(std::string(plugins) + "OtherMod.dll",
                     pe_image::plugin_dll({.name = "OtherMod"}));
         },
         .code = 1,
         .lines = {"    fix: install Corbelwick: put Corbelwick.dll in Data\\SFSE\\Plugins in "
                   "the game's folder (with a mod manager, deploy it there)"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " is missing",
         .verdict_code = "plugin_missing",
         .absent = {"    fix: rename OtherMod.dll to Corbelwick.dll"}},
        {.what = "the library under a browser's copy name",
         .change =
             [=](auto& t)
         {
             // The browser's name for a second download. The file is the right one, so the advice
             // is a rename and not another download.
             fs::rename(utf8_path(t.at(std::string(plugins) + lib)),
                        utf8_path(t.at(std::string(plugins) + stem + " (1).bin")));
         },
         .code = 1,
         .lines = {"    problem: " + path_string({"Data", "SFSE", "Plugins", stem + " (1).bin"}) +
                       " is the address library for this game under another name",
                   "    fix: rename " + stem + " (1).bin to " + lib},
         .verdict = "FAIL: address library: " + shown_lib + " is missing",
         .verdict_code = "address_library_near_name"},
        {.what = "the library with a doubled .bin",
         .change =
             [=](auto& t)
         {
             // A name that ends in .bin.bin, which looks right where file extensions are hidden.
             fs::rename(utf8_path(t.at(std::string(plugins) + lib)),
                        utf8_path(t.at(std::string(plugins) + lib + ".bin")));
         },
         .code = 1,
         .lines = {"    fix: rename " + lib + ".bin to " + lib},
         .verdict = "FAIL: address library: " + shown_lib + " is missing",
         .verdict_code = "address_library_near_name"},
        {.what = "the library in the folder an unpacked archive left",
         .change =
             [=](auto& t)
         {
             // The file keeps its exact name and lies one folder too deep, where the plugin does
             // not look. The advice names the folder to take it from.
             fs::create_directory(utf8_path(t.at(std::string(plugins) + "versionlib-archive")));
             fs::rename(utf8_path(t.at(std::string(plugins) + lib)),
                        utf8_path(t.at(std::string(plugins) + "versionlib-archive/" + lib)));
         },
         .code = 1,
         .lines = {"    fix: move " + lib + " out of versionlib-archive into Data\\SFSE\\Plugins"},
         .verdict = "FAIL: address library: " + shown_lib + " is missing",
         .verdict_code = "address_library_near_name"},
        {.what = "another game version's library only",
         .change =
             [=](auto& t)
         {
             // Removes the right library and leaves one for another version, with entries that
             // would fit. The name and the version in its header are what tell that it is of no
             // use here.
             remove_at(t, std::string(plugins) + lib);
             t.write(std::string(plugins) + "versionlib-1-9-51-0.bin",
                     library_file(fitting_ids(layout_of(executable_file(game_executable::game))),
                                  REL::Version(1, 9, 51, 0)));
         },
         .code = 1,
         .lines = {"    problem: " +
                   path_string({"Data", "SFSE", "Plugins", "versionlib-1-9-51-0.bin"}) +
                   " is the address library for Starfield 1.9.51.0, another game version"},
         .verdict = "FAIL: address library: " + shown_lib + " is missing",
         .verdict_code = "address_library_near_name"},
        {.what = "the plugin in the Documents Data folder only",
         .change =
             [=](auto& t)
         {
             // The plugin is taken out of the game's folder and put into the one under Documents,
             // so two layers have something to say: the verdict is that it is missing, and the
             // later layer tells where it went.
             remove_at(t, std::string(plugins) + "Corbelwick.dll");
             fs::create_directories(
                 utf8_path(t.at("@Documents/My Games/Starfield/Data/SFSE/Plugins")));
             t.write("@Documents/My Games/Starfield/Data/SFSE/Plugins/Corbelwick.dll",
                     corbelwick_dll());
         },
         .code = 1,
         .lines = {"    fix: move Corbelwick.dll into Data\\SFSE\\Plugins in the game's folder, "
                   "the one with Starfield.exe"},
         .verdict = "FAIL: plugin: " + path_string({"Data", "SFSE", "Plugins", "Corbelwick.dll"}) +
                    " is missing",
         .verdict_code = "plugin_missing",
         .finding_code = "documents_data_misplaced"},
        {.what = "a copy of the library in the Documents Data folder: a warning",
         .change =
             [=](auto& t)
         {
             // In contrast to the case before, the game's folder keeps its own copy. The one under
             // Documents is then superfluous and gets a warning, not a failure.
             fs::create_directories(
                 utf8_path(t.at("@Documents/My Games/Starfield/Data/SFSE/Plugins")));
             t.write("@Documents/My Games/Starfield/Data/SFSE/Plugins/" + lib, "");
         },
         .code = 0,
         .lines = {"    fix: remove " + lib +
                   " from there: the game folder's copy is the one that counts"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "documents_data_copy"},
        {.what = "an old log that ended the run, and SFSE's lines naming the plugin",
         .change =
             [=](auto& t)
         {
             // The log folder exists now, so its own code changes to log_folder_writable, as in
             // each case below that creates it.
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "Corbelwick.log",
                     "[2026-12-30 20:00:00.001] [SFSE] [info] [Main.cpp:54] [Load] loaded\r\n"
                     "[2026-12-30 20:00:09.250] [SFSE] [info] [PatchSequence.cpp:141] "
                     "[HandleOnPostDataLoad] patching done.\r\n");
             // Four lines, of which two name the plugin's file, one of them in other letter case.
             // Both must be quoted, so the comparison must not depend on case.
             t.write(logs + "sfse.txt", "plugin directory = x\r\nchecking plugin "
                                        "Data\\SFSE\\Plugins\\Corbelwick.dll\r\nother line\r\n"
                                        "plugin Data\\SFSE\\Plugins\\corbelwick.DLL loaded\r\n");
         },
         .code = 0,
         .lines = {"  last start: " + logs +
                       "Corbelwick.log, 2026-12-30 20:00:09.250: [2026-12-30 20:00:09.250] "
                       "[SFSE] [info] [PatchSequence.cpp:141] [HandleOnPostDataLoad] patching "
                       "done.",
                   "    sfse.txt: \"checking plugin Data\\SFSE\\Plugins\\Corbelwick.dll\"",
                   "    sfse.txt: \"plugin Data\\SFSE\\Plugins\\corbelwick.DLL loaded\""},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "sfse_log_line",
         .log_folder_code = "log_folder_writable"},
        {.what = "no Corbelwick.log, and SFSE's log of the last start: it could not load the "
                 "plugin",
         .change =
             [=](auto& t)
         {
             // SFSE's log without one from Corbelwick: the plugin was not started, so the refusal
             // in sfse.txt is the latest news and fails the check.
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "sfse.txt", "SFSE runtime: initialize\r\n" + kRefused193 + "\r\n");
         },
         .code = 1,
         .lines = {"  last start: FAIL: " + logs +
                       "sfse.txt: SFSE did not load Corbelwick at the last start",
                   "    problem: sfse.txt: \"" + kRefused193 +
                       "\": Windows could not load it, error 193: it is not a valid 64-bit DLL "
                       "(damaged, cut short, or another file)",
                   "    fix: install Corbelwick.dll again from its archive"},
         .verdict = "FAIL: last start: " + logs +
                    "sfse.txt: SFSE did not load Corbelwick at the last start",
         .verdict_code = "sfse_not_64_bit_dll",
         .log_folder_code = "log_folder_writable"},
        {.what = "an old Corbelwick.log that patched, and a newer sfse.txt that disabled the "
                 "plugin",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "Corbelwick.log", kPatched);
             // Puts the plugin's own log a day before SFSE's. The age of the two files decides
             // which one tells of the last start, so the success in the old log must not outweigh
             // the refusal in the new one.
             fs::last_write_time(utf8_path(t.at(logs + "Corbelwick.log")),
                                 fs::file_time_type::clock::now() - std::chrono::hours(24));
             t.write(logs + "sfse.txt",
                     "plugin Corbelwick.dll (00000001 Corbelwick 01000000) disabled, "
                     "incompatible with current runtime version\r\n");
         },
         .code = 1,
         .lines = {"    problem: sfse.txt: \"plugin Corbelwick.dll (00000001 Corbelwick "
                   "01000000) disabled, incompatible with current runtime version\": SFSE "
                   "disabled Corbelwick as incompatible with the game version it runs in",
                   "    from an earlier start: " + logs +
                       "Corbelwick.log, 2026-12-30 20:00:09.250: [2026-12-30 20:00:09.250] "
                       "[SFSE] [info] [PatchSequence.cpp:141] [HandleOnPostDataLoad] patching "
                       "done."},
         .verdict = "FAIL: last start: " + logs +
                    "sfse.txt: SFSE did not load Corbelwick at the last start",
         .verdict_code = "sfse_incompatible",
         .finding_code = "last_start_earlier_log",
         .log_folder_code = "log_folder_writable"},
        {.what = "an old refusal in sfse.txt, and a newer Corbelwick.log that patched",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "sfse.txt", kRefused193 + "\r\n");
             // The reverse of the case before: the refusal is the older one. It is still reported
             // with its code, but the newer log that patched decides and the verdict is good.
             fs::last_write_time(utf8_path(t.at(logs + "sfse.txt")),
                                 fs::file_time_type::clock::now() - std::chrono::hours(24));
             t.write(logs + "Corbelwick.log", kPatched);
         },
         .code = 0,
         .lines = {"  last start: " + logs +
                       "Corbelwick.log, 2026-12-30 20:00:09.250: [2026-12-30 20:00:09.250] "
                       "[SFSE] [info] [PatchSequence.cpp:141] [HandleOnPostDataLoad] patching "
                       "done.",
                   "    sfse.txt: \"" + kRefused193 +
                       "\": Windows could not load it, error 193: it is not a valid 64-bit DLL "
                       "(damaged, cut short, or another file)"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "sfse_not_64_bit_dll",
         .log_folder_code = "log_folder_writable"},
        {.what = "a refusal from before the game changed decides nothing",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "sfse.txt", kRefused193 + "\r\n");
             // The log is a day old while Starfield.exe was written a moment ago by good_game.
             // What was refused before the game changed says nothing of the game as it is now, so
             // the failure is shown and not counted.
             fs::last_write_time(utf8_path(t.at(logs + "sfse.txt")),
                                 fs::file_time_type::clock::now() - std::chrono::hours(24));
         },
         .code = 0,
         .lines = {"  last start: " + logs +
                       "sfse.txt: SFSE's log is the last start's; Corbelwick wrote none at that "
                       "start",
                   "    the last start is from before Starfield.exe changed (a game update "
                   "since): its logs tell nothing of the next start",
                   "    sfse.txt: \"" + kRefused193 +
                       "\": Windows could not load it, error 193: it is not a valid 64-bit DLL "
                       "(damaged, cut short, or another file)"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "last_start_from_before",
         .log_folder_code = "log_folder_writable"},
#ifndef _WIN32
        // An archive's files keep their old modification time when unpacked: the plugin put in
        // after the refusal counts from when it arrived, its status change time here. On Windows
        // that is its creation time, which Wine gives as the modification time: Wine cannot show
        // it.
        {.what = "a refusal from before a plugin unpacked since decides nothing",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             t.write(logs + "sfse.txt", kRefused193 + "\r\n");
             // Leaves a gap between the log's time and that of the new plugin, so that their order
             // does not hang on how finely the file system keeps time.
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             remove_at(t, std::string(plugins) + "Corbelwick.dll");
             t.write(std::string(plugins) + "Corbelwick.dll", corbelwick_dll());
             // Sets the modification time back a year, as unpacking does. Judged by that time the
             // plugin would look older than the refusal, which would then wrongly fail the check;
             // the status change time cannot be set back this way.
             fs::last_write_time(utf8_path(t.at(std::string(plugins) + "Corbelwick.dll")),
                                 fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
         },
         .code = 0,
         .lines = {"    the last start is from before Corbelwick.dll changed (a new Corbelwick "
                   "since): its logs tell nothing of the next start"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "sfse_not_64_bit_dll",
         .log_folder_code = "log_folder_writable"},
#endif
        // The first record and the last run of a log longer than what is read of it.
        {.what = "a log of more than 16 MiB",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             std::string log = "[2026-12-30 19:00:00.001] [SFSE] [info] [Logger.cpp:84] "
                               "Corbelwick 1.0.0\r\n";
             const std::string filler = "[2026-12-30 19:00:00.002] [SFSE] [info] "
                                        "[Main.cpp:54] [HandleOnPostDataLoad] patching done.\r\n";
             // 17u << 20 is 17 MiB, one more than the 16 MiB in the case's name. The lines that
             // fill it report a successful run, so a reader that stopped in the middle would give
             // the wrong result.
             while (log.size() < (17u << 20))
             {
                 log += filler;
             }
             // The last line contradicts the filler: this run ended in English. Expecting that
             // verdict shows that the end of the long log was read.
             t.write(logs + "Corbelwick.log",
                     log + "[2026-12-30 20:00:00.001] [SFSE] [error] [PatchSequence.cpp:42] "
                           "[HandleOnPostDataLoad] LanguageIndex [1] is English. Shutting "
                           "down.\r\n");
         },
         .code = 0,
         .lines = {"  last start: " + logs +
                   "Corbelwick.log, 2026-12-30 20:00:00.001: [2026-12-30 20:00:00.001] [SFSE] "
                   "[error] [PatchSequence.cpp:42] [HandleOnPostDataLoad] LanguageIndex [1] is "
                   "English. Shutting down."},
         .verdict = kOkInEnglish,
         .verdict_code = "ok_runs_in_english",
         .log_folder_code = "log_folder_writable"},
        {.what = "a last start in English",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             // One line that ends the run in English. The exit status stays 0, since nothing is
             // missing, and the verdict adds what happened at the last start.
             t.write(logs + "Corbelwick.log",
                     "[2026-12-30 20:00:09.250] [SFSE] [error] [PatchSequence.cpp:42] "
                     "[HandleOnPostDataLoad] LanguageIndex [1] is English. Shutting down.\r\n");
         },
         .code = 0,
         .lines = {},
         .verdict = "OK: everything Corbelwick needs is in place; at the next start SFSE loads "
                    "it, and it changes the game unless the game runs in English, as it did at "
                    "the last start: then Corbelwick changes nothing",
         .verdict_code = "ok_runs_in_english",
         .log_folder_code = "log_folder_writable"},
        {.what = "a log that ends before the run did",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at(logs)));
             // The plugin was loaded, but no line tells how its run ended. The game may still be
             // running, so this is reported and not held against it.
             t.write(logs + "Corbelwick.log",
                     "[2026-12-30 20:00:00.001] [SFSE] [info] [Main.cpp:54] [Load] loaded\r\n");
         },
         .code = 0,
         .lines = {"  last start: " + logs +
                   "Corbelwick.log, 2026-12-30 20:00:00.001: it ends before Corbelwick's run "
                   "ended (the game closed before its data loaded, or it is still running)"},
         .verdict = kOk,
         .verdict_code = "ok",
         .log_folder_code = "log_folder_writable"},
        // SFSE makes its Logs folder at the next start: the probe is made in the nearest folder
        // there, under My Games\\Starfield, and removed.
        {.what = "no log folder yet, SFSE's folder there",
         .change = [=](auto& t)
         { fs::create_directories(utf8_path(t.at("@Documents/My Games/Starfield/SFSE"))); },
         .code = 0,
         .lines = {"  log folder: " + logs.substr(0, logs.size() - 1) +
                       " is not there yet; SFSE makes it at the game's next start",
                   "    a file can be made in @Documents/My Games/Starfield/SFSE, where SFSE "
                   "makes it"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "log_folder_parent_writable"},
#ifndef _WIN32
        // The folder on a file system where nothing can be made, whoever runs the test: the
        // plugin goes on without its log, so it is no fault.
        {.what = "a log folder that cannot be written: a warning",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at("@Documents/My Games/Starfield/SFSE")));
             // Makes Logs itself the link; its parent is an ordinary folder. The name without its
             // closing slash is used because a link cannot be created under a name that ends in
             // one.
             fs::create_directory_symlink("/sys", utf8_path(t.at(logs.substr(0, logs.size() - 1))));
         },
         .code = 0,
         .lines = {"  log folder: warning: " + logs.substr(0, logs.size() - 1) +
                   " cannot be written"},
         .verdict = kOk,
         .verdict_code = "ok",
         .finding_code = "log_folder_not_writable",
         .log_folder_code = "log_folder_not_writable"},
        // Vortex may make the Documents Data folder a junction to the game's Data; a symbolic
        // link stands for it here. The game's own files seen through it are no copies to remove.
        {.what = "the Documents Data folder a link to the game's Data",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at("@Documents/My Games/Starfield")));
             // The link stands where the Data folder under Documents belongs, so each file of the
             // game can be reached by a second path. Comparing paths as text would take them for
             // copies and advise removing the only ones.
             fs::create_directory_symlink(utf8_path(t.at("@Starfield/Data")),
                                          utf8_path(t.at("@Documents/My Games/Starfield/Data")));
         },
         .code = 0,
         .lines = {"  Documents Data folder: @Documents/My Games/Starfield/Data is the game's own "
                   "Data, reached through a link (a junction): SFSE loads from there as from the "
                   "game's folder"},
         .verdict = kOk,
         .verdict_code = "ok",
         .absent = {"    fix: remove Corbelwick.dll from there: the game folder's copy is the one "
                    "that counts"}},
        {.what = "the Documents plugins folder a link to the game's",
         .change =
             [=](auto& t)
         {
             fs::create_directories(utf8_path(t.at("@Documents/My Games/Starfield/Data/SFSE")));
             // The same one level further down: Data and SFSE are real folders and only Plugins is
             // the link, so testing the Data folder alone would not be enough.
             fs::create_directory_symlink(
                 utf8_path(t.at("@Starfield/Data/SFSE/Plugins")),
                 utf8_path(t.at("@Documents/My Games/Starfield/Data/SFSE/Plugins")));
         },
         .code = 0,
         .lines = {"  Documents Data folder: @Documents/My Games/Starfield/Data/SFSE/Plugins is "
                   "the game's own Data/SFSE/Plugins, reached through a link (a junction): SFSE "
                   "loads from there as from the game's folder"},
         .verdict = kOk,
         .verdict_code = "ok"},
        // A pipe where the address library belongs is never read, and fails on both systems
        // alike (the Windows build's verdict is compared in the folder tests).
        {.what = "a pipe as the address library",
         .change =
             [=](auto& t)
         {
             // The file has to go before the pipe can take its name, as mkfifo does not replace
             // what is there. A plain open for reading would wait for a writer here, so the kind
             // of file has to be asked first.
             remove_at(t, std::string(plugins) + lib);
             ASSERT_EQ(mkfifo(t.at(std::string(plugins) + lib).c_str(), 0600), 0);
         },
         .code = 1,
         .lines = {"    problem: something of that name exists but cannot be read: it is a pipe, "
                   "not a regular file"},
         .verdict = "FAIL: address library: " + shown_lib + " does not fit Starfield " + kGame +
                    " (Steam)",
         .verdict_code = "address_library_not_a_file"},
#endif
    };
}

void remove_at(VersionlibLayers& test, const std::string& path)
{
    // Removing a file that is not there returns false and fails the test, which catches a case
    // that names the wrong path and would otherwise check an unchanged folder. The assertion
    // leaves this function only, not the test that called it.
    ASSERT_TRUE(fs::remove(utf8_path(test.at(path))));
}

std::string slashed(std::string text)
{
    // Expected and actual text both go through this, so one spelling serves on Windows and Linux.
    // The price is that a wrong kind of slash in a report goes unnoticed in these tests.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // Splits at newlines and drops them, so a report that ends in one has no empty line after it
    // and back() is its last real line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(slashed(line));
    }
    return lines;
}
} // namespace

// Sets up a sound game, lets the case break it, and runs the check twice: once as text, where
// single lines are looked up, and once as JSON, where the codes are. Both must agree on status and
// verdict.
TEST_F(VersionlibLayers, EachLayerSaysWhatIsWrongAndTheVerdictNamesTheFirst)
{
    for (const auto& c : layer_cases())
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        good_game(c.steam);
        // Comes after good_game, because the changes remove or replace files that have to be
        // there.
        c.change(*this);

        const auto result = check(false);

        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.err, "");
        const auto lines = lines_of(result.out);
        for (const auto& line : c.lines)
        {
            // Compares whole lines, including their indentation, which tells a layer's line from a
            // problem under it. Where in the report the line stands is not checked here.
            EXPECT_NE(std::find(lines.begin(), lines.end(), slashed(at(line))), lines.end())
                << "no line " << at(line) << " in\n"
                << result.out;
        }
        for (const auto& line : c.absent)
        {
            EXPECT_EQ(std::find(lines.begin(), lines.end(), slashed(at(line))), lines.end())
                << "a line " << at(line) << " in\n"
                << result.out;
        }
        // The verdict comes last; when it fails, the fix of the first problem of its layer under
        // it, the one that layer's lines give first.
        ASSERT_GE(lines.size(), 2u);
        const bool fails = c.code != 0;
        // In a failing report the fix follows the verdict, so the verdict is the last line but
        // one; in a good one it is the last.
        EXPECT_EQ(lines[lines.size() - (fails ? 2 : 1)], slashed(at(c.verdict)));
        if (fails)
        {
            const auto& fix = lines.back();
            EXPECT_TRUE(fix.starts_with("  fix: ")) << fix;
            // The first fix line of the whole report. A failing case must therefore not cause a
            // warning with a fix in an earlier layer, or this would find that one.
            const auto first_fix =
                std::find_if(lines.begin(), lines.end(),
                             [](const auto& line) { return line.starts_with("    fix: "); });
            ASSERT_NE(first_fix, lines.end());
            // The line in the layer has four spaces and the one under the verdict two; with those
            // two added they must be identical.
            EXPECT_EQ("  " + fix, *first_fix);
        }

        // Runs the check anew on the unchanged folder. Nothing of the first run may be left over
        // to influence it, which the snapshot inside check() confirms.
        const auto json = check(true);
        EXPECT_EQ(json.code, c.code);
        const auto parsed = nlohmann::json::parse(json.out);
        EXPECT_EQ(parsed["exit"], c.code);
        // Fatal, since the next line takes the first element.
        ASSERT_EQ(parsed["games"].size(), 1u);
        const auto& game = parsed["games"][0];
        EXPECT_EQ(game["verdict"]["code"], c.verdict_code);
        EXPECT_EQ(slashed(game["verdict"]["text"]), slashed(at(c.verdict)));
        std::vector<std::string> keys, codes;
        for (const auto& layer : game["layers"])
        {
            keys.push_back(layer["layer"]);
            for (const auto& found : layer["findings"])
            {
                codes.push_back(found["code"]);
            }
        }
        // Every layer of the list outside Mod Organizer 2's view, in its order, whatever was found.
        std::vector<std::string> listed;
        // The expected list comes from the program's own table, so a new layer joins it by itself.
        // Layers that appear only in some views, such as Mod Organizer 2's, are left out.
        for (const auto& entry : versionlib::kLayers)
        {
            if (entry.when == versionlib::layer_when::always)
            {
                listed.push_back(entry.key);
            }
        }
        // Compares content and order, so a failed layer must not keep later ones from being
        // listed.
        EXPECT_EQ(keys, listed);
        // Counting from 0: game, SFSE, plugin, address library, Documents Data folder, log folder,
        // last start. A layer added before the log folder would move this index.
        EXPECT_EQ(game["layers"][5]["code"], c.log_folder_code);
        if (!c.finding_code.empty())
        {
            EXPECT_NE(std::find(codes.begin(), codes.end(), c.finding_code), codes.end())
                << json.out;
        }
    }
}

// A library saved under a near name: its rename is the likelier cure, so it comes before the
// install in its layer, in the JSON too, and stands under the verdict; with another version's
// file beside it, both near names come before the missing file.
TEST_F(VersionlibLayers, ANearNamesFixComesBeforeTheInstallAndUnderTheVerdict)
{
    const auto lib = library_name(true);
    const auto stem = lib.substr(0, lib.size() - 4);
    const auto plugins = std::string("@Starfield/Data/SFSE/Plugins/");
    // With the four spaces of a line inside a layer. The same text without the first two is
    // expected under the verdict.
    const auto rename = "    fix: rename " + stem + " (1).bin to " + lib;
    const auto install = "    fix: install the Address Library for SFSE plugins for " + kGame;
    for (const bool other_version : {false, true})
    {
        SCOPED_TRACE(other_version ? "and another version's file" : "alone");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        good_game(true);
        // The file is renamed, not copied, so the proper name is missing and the near one is the
        // only candidate for this game version.
        fs::rename(utf8_path(at(plugins + lib)), utf8_path(at(plugins + stem + " (1).bin")));
        if (other_version)
        {
            write(plugins + "versionlib-1-9-51-0.bin",
                  library_file(fitting_ids(layout_of(executable_file(game_executable::game))),
                               REL::Version(1, 9, 51, 0)));
        }

        const auto lines = lines_of(check(false).out);
        const auto first = [&](std::string_view start)
        {
            // The number of the first line that begins so, or the number of lines if there is
            // none.
            return std::find_if(lines.begin(), lines.end(),
                                [&](const auto& line) { return line.starts_with(start); }) -
                   lines.begin();
        };
        const auto renamed = first(rename);
        const auto installed = first(install);
        // Makes sure that the install line exists. Then renamed < installed also proves that the
        // rename line does, since a missing one would give the largest number.
        ASSERT_LT(installed, static_cast<std::ptrdiff_t>(lines.size()));
        EXPECT_LT(renamed, installed);
        // substr(2) takes off two of the four spaces, the indentation of a fix under the verdict.
        EXPECT_EQ(lines.back(), rename.substr(2));

        const auto parsed = nlohmann::json::parse(check(true).out);
        // Index 3 is the address library's layer in a view without Mod Organizer 2.
        const auto& findings = parsed["games"][0]["layers"][3]["findings"];
        std::vector<std::string> codes;
        for (const auto& found : findings)
        {
            codes.push_back(found["code"]);
        }
        // One finding, or two with the other version's file, and then the missing file. The list
        // is compared whole, so a finding too many would fail as well.
        std::vector<std::string> near_first(other_version ? 2 : 1, "address_library_near_name");
        near_first.push_back("address_library_missing");
        EXPECT_EQ(codes, near_first);
    }
}

// Paths as players type them: one that is not there is named so; cmd's trailing quote after a
// folder's last backslash is dropped; "." and ".." are the folders they name.
TEST_F(VersionlibLayers, TakesPathsAsPlayersTypeThem)
{
    good_game(true);
    // Good as the game is, it is not the one named. The message has to speak of the path typed and
    // not fall back to another folder.
    EXPECT_EQ(run({"check", "@nowhere"}).err,
              "versionlib: check: " + at("@nowhere") +
                  " does not exist: give the game's folder, or an address library file\n");

    // What arrives when someone types "Starfield\\" in quotes in cmd: the backslash escapes the
    // closing quote, which then becomes part of the argument.
    const auto quoted = run({"check", "@Starfield\"", "--documents", "@Documents"});
    EXPECT_EQ(quoted.code, 0) << quoted.err;
    EXPECT_EQ(lines_of(quoted.out).back(), kOk);

    fs::create_directories(utf8_path(at("@Starfield/Data/SFSE/Plugins")));
    // From inside Data, ".." is the game's folder. The name itself tells nothing, so it has to be
    // resolved before the folder is looked at.
    enter("@Starfield/Data");
    const auto up = run({"check", "..", "--documents", "@Documents"});
    EXPECT_EQ(up.code, 0) << up.err;
    EXPECT_EQ(lines_of(up.out).back(), kOk);
    // A relative path to the library, with a detour through "..". No --game-version is given, so
    // the game has to be found from where the file lies.
    const auto file = run({"check", "SFSE/Plugins/../Plugins/" + library_name(true)});
    EXPECT_EQ(file.code, 0) << file.err;
    enter("@Starfield");
    const auto here = run({"check", ".", "--documents", "@Documents"});
    EXPECT_EQ(here.code, 0) << here.err;
    EXPECT_EQ(lines_of(here.out).back(), kOk);
}

#ifndef _WIN32
// On Linux the Documents are the Proton prefix's of the Steam library the game is in; the last
// start's log is the newest of that library's prefixes', as SFSE started from a shortcut of its
// own runs in another one. Before the game's first start there is no prefix to check.
TEST_F(VersionlibLayers, FindsTheGamesProtonPrefixAndTheNewestLogOfItsLibrary)
{
    // The layout of a Steam library: the game under steamapps/common and the prefixes under
    // steamapps/compatdata, one folder for each app id. The path from one to the other is what the
    // check must follow.
    const std::string game = "@lib/steamapps/common/Starfield";
    const auto documents = [](const std::string& app)
    {
        return "@lib/steamapps/compatdata/" + app + "/pfx/drive_c/users/steamuser/Documents";
    };
    // Writes a log into the prefix of the given app and sets its age, so that which log is the
    // newest does not depend on the order of the calls.
    const auto log =
        [&](const std::string& app, const std::string& line, fs::file_time_type::duration age)
    {
        const auto logs = documents(app) + "/My Games/Starfield/SFSE/Logs";
        fs::create_directories(utf8_path(at(logs)));
        write(logs + "/Corbelwick.log", "[2026-12-30 20:00:09.250] [SFSE] [info] " + line + "\n");
        fs::last_write_time(utf8_path(at(logs + "/Corbelwick.log")),
                            fs::file_time_type::clock::now() - age);
    };
    good_game(true, game);

    // Run before a prefix exists and without --documents. A missing prefix is normal before the
    // first start, so it is mentioned and the status stays 0.
    const auto before = run({"check", game});
    EXPECT_EQ(before.code, 0) << before.err;
    EXPECT_NE(before.out.find("  log folder: not checked: the game's Proton prefix, " +
                              at(documents("1716740")) +
                              ", is not there yet: start the game once from Steam\n"),
              std::string::npos)
        << before.out;

    // The game's own prefix gets the older log, two hours against one, and a different outcome.
    // The verdict therefore shows which of them was used.
    log("1716740", "[HandleOnPostDataLoad] patching done.", std::chrono::hours(2));
    log("3141592", "[HandleOnPostDataLoad] LanguageIndex [1] is English. Shutting down.",
        std::chrono::hours(1));
    const auto result = run({"check", game, "--json"});

    EXPECT_EQ(result.code, 0) << result.err;
    const auto parsed = nlohmann::json::parse(result.out);
    const auto& layers = parsed["games"][0]["layers"];
    // The Documents Data folder is still the one in the game's own prefix, although the newest log
    // is in another. The two questions are answered separately.
    EXPECT_EQ(layers[4]["path"],
              at(documents("1716740") + "/My Games/Starfield/Data/SFSE/Plugins"));
    EXPECT_EQ(layers[6]["path"],
              at(documents("3141592") + "/My Games/Starfield/SFSE/Logs/Corbelwick.log"));
    // Follows from the log in the other prefix, the one that ends in English; the older log would
    // have given "ok".
    EXPECT_EQ(parsed["games"][0]["verdict"]["code"], "ok_runs_in_english");
}
#endif

#ifndef _WIN32
// A Linux folder's name may hold bytes that are no UTF-8: --json stays JSON all the same, those
// bytes replaced.
TEST_F(VersionlibLayers, JsonIsValidForAFolderNameThatIsNotUtf8)
{
    // The literal is split because a hexadecimal escape has no fixed length: the "f" of "field"
    // would be read as a further digit of \\xfe.
    const std::string folder = "@Star\xff\xfe"
                               "field";
    good_game(true, folder);
    const auto result = run({"check", folder, "--documents", "@Documents", "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    nlohmann::json parsed;
    // Parsing throws on invalid UTF-8, so this is the actual test; the checks after it need the
    // parsed value, hence ASSERT.
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(result.out)) << result.out;
    EXPECT_EQ(parsed["exit"], 0);
    // Two bytes that are no UTF-8 become two replacement characters, one for each, and the letters
    // around them are kept.
    EXPECT_NE(std::string(parsed["games"][0]["folder"]).find("Star\uFFFD\uFFFDfield"),
              std::string::npos)
        << parsed["games"][0]["folder"];
}
#endif

// A Documents folder that is not there is said so, and a file checked alone is the verdict's
// subject in JSON too.
TEST_F(VersionlibLayers, NamesAMissingDocumentsFolderAndJudgesAFileAlone)
{
    good_game(true);
    // A folder that was named explicitly has to exist. Going on with another one would report on
    // logs that the user did not mean.
    EXPECT_EQ(run({"check", "@Starfield", "--documents", "@none"}).err,
              "versionlib: check: --documents " + at("@none") + ": there is no such folder\n");

    enter();
    // Relative to the test's directory, which was entered just before. The verdict has to begin
    // with this very path, as it was typed.
    const auto file = "Starfield/Data/SFSE/Plugins/" + library_name(true);
    const auto result = run({"check", file, "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    // A copy of that part, not a reference, because the parsed document is a temporary that ends
    // with this statement.
    const auto verdict = nlohmann::json::parse(result.out)["games"][0]["verdict"];
    EXPECT_EQ(verdict["code"], "ok");
    EXPECT_TRUE(std::string(verdict["text"]).starts_with("OK: " + file + " fits Starfield "))
        << verdict;
}

// With --json even a check that could check nothing answers in JSON, with exit status 2.
TEST_F(VersionlibLayers, JsonCarriesTheExitStatusOfACheckThatCheckedNothing)
{
    const auto result = run({"check", "@nowhere", "--json"});
    EXPECT_EQ(result.code, 2);
    const auto parsed = nlohmann::json::parse(result.out);
    EXPECT_EQ(parsed["exit"], 2);
    EXPECT_EQ(parsed["error"]["code"], "not_checked");
    // The error output has the same text as the JSON, after the program's name, so a person and a
    // script are told the same.
    EXPECT_EQ(result.err, "versionlib: " + std::string(parsed["error"]["text"]) + "\n");
}

// Mod Organizer 2's view: the game checked as an instance of MO2 starts it, its files from the
// mods ticked in the instance's profile, with a game folder that holds neither the plugin nor the
// address library of its own.
class VersionlibMo2 : public VersionlibLayers
{
  public:
    // The game in @Игра with nothing of Corbelwick's in its Data; the instance @MO2 with the
    // plugin and the library in two ticked mods.
    void managed_game()
    {
        // Starts from a sound game and takes out the two files that the mods will supply. The
        // order below matters: instance() sets the folder that mod() and list() write into.
        good_game(true, "@Игра");
        remove_at(*this, "@Игра/Data/SFSE/Plugins/Corbelwick.dll");
        remove_at(*this, "@Игра/Data/SFSE/Plugins/" + library_name(true));
        instance("@MO2", ini("@Игра", "Default"));
        mod("Corbelwick", "SFSE/Plugins/Corbelwick.dll", corbelwick_dll());
        const auto executable = executable_file(game_executable::game);
        mod("Address Library", "SFSE/Plugins/" + library_name(true),
            library_file(fitting_ids(layout_of(executable))));
        // A plus sign ticks a mod and a minus sign unticks it; the comment line and the one with
        // an asterisk stand for entries that name no mod to search. The two mods hold different
        // files, so their order does not matter yet.
        list("Default", "# This file was automatically generated by Mod Organizer.\n"
                        "+Address Library\n+Corbelwick\n*DLC: Shattered Space\n");
    }

    void instance(const std::string& folder, const std::string& text)
    {
        // Remembered for the helpers below, which write into the instance made last. The test of
        // global instances moves an instance away and then makes others, so it must create the
        // mods first.
        instance_ = folder;
        fs::create_directories(utf8_path(at(folder + "/mods")));
        fs::create_directories(utf8_path(at(folder + "/overwrite")));
        write(folder + "/ModOrganizer.ini", text);
    }

    // A ModOrganizer.ini as MO2 writes it, for the game in `game` and the profile `profile`:
    // paths in @ByteArray with their backslashes doubled.
    std::string ini(const std::string& game, const std::string& profile,
                    const std::string& name = "Starfield") const
    {
        // The profile's name is put in as UTF-8 without change, which the case with a Cyrillic
        // profile relies on. The folder need not exist, so an instance can also point to another
        // copy of the game.
        return "[General]\ngameName=" + name + "\ngamePath=@ByteArray(" + doubled(windows(game)) +
               ")\nselected_profile=@ByteArray(" + profile + ")\n\n[Settings]\nstyle=vs15.qss\n";
    }

    // `folder` as MO2 writes it: a Windows path; on Linux through Wine's Z:, the root.
    std::string windows(const std::string& folder) const
    {
        auto text = at(folder);
#ifndef _WIN32
        // Wine shows the root of the Linux file system as drive Z:, so /tmp/x is written as
        // Z:\\tmp\\x. The checker has to turn that back into a path it can open.
        text = "Z:" + text;
#endif
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }

    static std::string doubled(const std::string& text)
    {
        std::string out;
        for (const char c : text)
        {
            // Both branches have to be of one type, hence the string of length one. Doubled, C:\\x
            // has two characters where one backslash was.
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        return out;
    }

    void mod(const std::string& name, const std::string& file, const std::string& content)
    {
        // `file` is relative to the mod's folder, which stands for the game's Data folder:
        // SFSE/Plugins/x.dll in a mod is seen by the game as Data/SFSE/Plugins/x.dll.
        const auto path = instance_ + "/mods/" + name + "/" + file;
        fs::create_directories(utf8_path(at(path)).parent_path());
        write(path, content);
    }

    void list(const std::string& profile, const std::string& text)
    {
        // Creates the profile's folder if needed and replaces an earlier list, so a case can
        // change the ticks that managed_game set.
        fs::create_directories(utf8_path(at(instance_ + "/profiles/" + profile)));
        write(instance_ + "/profiles/" + profile + "/modlist.txt", text);
    }

    std::string instance_ = "@MO2";
};

namespace
{
// One variation of the managed game. Unlike the layer cases it can change the arguments, since
// some faults lie in which instance or game folder is given.
struct mo2_case
{
    std::string what;
    std::function<void(VersionlibMo2&)> change = [](auto&) {
    };
    // The command's arguments after "check"; '@' for the test's directory.
    std::vector<std::string> args = {"@Игра", "--documents", "@Documents", "--mo2", "@MO2"};
    int code = 0;
    std::vector<std::string> lines = {};
    // Searched for in the raw output as pieces of text, so they need no indentation but must not
    // contain a path whose slashes differ between systems.
    std::vector<std::string> absent = {}; // parts of lines that must not be there
    std::string err = "";
};

// Names the mod the file comes from, which is how a case sees that the plugin was found through
// the instance and not in the game's folder.
const std::string kMo2Plugin = "  plugin: Data/SFSE/Plugins/Corbelwick.dll from the mod "
                               "\"Corbelwick\": Corbelwick 1.0.0 for Starfield " +
                               kGame;

std::vector<mo2_case> mo2_cases()
{
    const auto lib = "Data/SFSE/Plugins/" + library_name(true);
    // Expected as a warning and not as a failure: through the instance the game is complete, and
    // this line tells what starting it from its own folder would lack.
    const auto plain_lacks = "    warning: started from its own folder, not from Mod Organizer 2, "
                             "the game would lack this: plugin: Data/SFSE/Plugins/Corbelwick.dll "
                             "is missing";
    const auto fix_start = "    fix: start the game with SFSE's loader (sfse_loader.exe) from Mod "
                           "Organizer 2's list of programs";
    // As the game's folder holds neither file, a case passes only if the instance was read; where
    // the instance is not used, the expected verdict is a missing plugin.
    return {
        {.what = "the plugin and the library in two ticked mods",
         .lines = {"  Mod Organizer 2: warning: the game as Mod Organizer 2 starts it: the "
                   "instance @MO2, "
                   "the profile \"Default\"",
                   plain_lacks, fix_start, kMo2Plugin,
                   "  address library: " + lib +
                       " from the mod \"Address Library\" fits "
                       "Starfield " +
                       kGame +
                       " (Steam); all 6 ids that Corbelwick uses are "
                       "present and point into the game",
                   kOk}},
        {.what = "the library's mod unticked",
         .change = [](auto& t) { t.list("Default", "+Corbelwick\n-Address Library\n"); },
         .code = 1,
         .lines = {"    problem: the mod \"Address Library\" holds " + lib +
                       ", but it is not ticked in Mod Organizer 2's list",
                   "    fix: tick the mod \"Address Library\" in Mod Organizer 2's list of mods",
                   "    fix: install the Address Library for SFSE plugins for " + kGame +
                       " and your store (Steam) as a mod of Mod Organizer 2, and tick it",
                   "FAIL: address library: " + lib + " is missing"}},
        {.what = "a higher mod's old plugin for another game version",
         .change =
             [](auto& t)
         {
             // The same path in two ticked mods. In modlist.txt the line further up wins, so Old
             // Corbelwick hides the right file; the advice says the reverse because Mod Organizer
             // 2 shows its list the other way round.
             t.mod("Old Corbelwick", "SFSE/Plugins/Corbelwick.dll",
                   pe_image::plugin_dll({.game_versions = {packed(kOtherGame)}}));
             t.list("Default", "+Old Corbelwick\n+Address Library\n+Corbelwick\n");
         },
         .code = 1,
         .lines = {"    warning: Data/SFSE/Plugins/Corbelwick.dll from the mod \"Corbelwick\" is "
                   "not seen: Data/SFSE/Plugins/Corbelwick.dll from the mod \"Old Corbelwick\" "
                   "takes its place, higher in Mod Organizer 2's priority",
                   "    fix: untick the mod \"Old Corbelwick\", or drag the mod with the right "
                   "file below it in Mod Organizer 2's list (the lower mod wins)",
                   "FAIL: plugin: Data/SFSE/Plugins/Corbelwick.dll from the mod \"Old "
                   "Corbelwick\": Corbelwick 1.0.0 for Starfield " +
                       kOtherGame.text(".")}},
        {.what = "the plugin in overwrite alone",
         .change =
             [](auto& t)
         {
             // Removes the file from its mod, which stays ticked, and puts it into overwrite. That
             // folder is in no list, so it has to be searched without a tick.
             remove_at(t, "@MO2/mods/Corbelwick/SFSE/Plugins/Corbelwick.dll");
             fs::create_directories(utf8_path(t.at("@MO2/overwrite/SFSE/Plugins")));
             t.write("@MO2/overwrite/SFSE/Plugins/Corbelwick.dll", corbelwick_dll());
         },
         .lines = {"  plugin: Data/SFSE/Plugins/Corbelwick.dll from overwrite: Corbelwick 1.0.0 "
                   "for Starfield " +
                       kGame,
                   kOk}},
        {.what = "a selected profile other than Default, named in Cyrillic",
         .change =
             [](auto& t)
         {
             // The default profile has both mods unticked, so reading it in place of the selected
             // one would end in a failure.
             t.write("@MO2/ModOrganizer.ini", t.ini("@Игра", "Другой"));
             t.list("Default", "-Corbelwick\n-Address Library\n");
             t.list("Другой", "+Corbelwick\n+Address Library\n");
         },
         .lines = {"  Mod Organizer 2: warning: the game as Mod Organizer 2 starts it: the "
                   "instance @MO2, "
                   "the profile \"Другой\"",
                   kMo2Plugin, kOk}},
        {.what = "a separator of MO2's list, never a mod to tick",
         .change =
             [&](auto& t)
         {
             // A separator is a folder among the mods with a special ending and serves only to
             // divide the list. Even with a matching file inside it, the advice must not be to
             // tick it.
             t.mod("Address Library_separator", "SFSE/Plugins/" + library_name(true), "");
             t.list("Default", "-Address Library_separator\n+Corbelwick\n");
         },
         .code = 1,
         .lines = {"FAIL: address library: " + lib + " is missing"},
         .absent = {"tick the mod"}},
        {.what = "SFSE in a mod's Root folder",
         .change =
             [](auto& t)
         {
             // SFSE belongs beside the game's executable, outside Data, where ordinary mods do not
             // reach. Files under a mod's Root folder are expected to count as lying there.
             remove_at(t, "@Игра/sfse_loader.exe");
             remove_at(t, "@Игра/" + runtime_name());
             t.mod("SFSE", "Root/sfse_loader.exe", executable_file(game_executable::game));
             t.mod("SFSE", "Root/" + runtime_name(), runtime_dll());
             t.list("Default", "+SFSE\n+Address Library\n+Corbelwick\n");
         },
         .lines = {"  SFSE: sfse_loader.exe and " + runtime_name() + " beside Starfield.exe",
                   "    sfse_loader.exe from the mod \"SFSE\"", kOk}},
        {.what = "the plugin reached both ways, as from inside MO2: one file, not a second copy",
         .change =
             [](auto& t)
         {
             // A hard link makes one file visible under both paths, as when the tool itself runs
             // inside Mod Organizer 2. Both names lead to the same file, so there is nothing to
             // remove and no place taken.
             fs::create_hard_link(utf8_path(t.at("@MO2/mods/Corbelwick/SFSE/Plugins/"
                                                 "Corbelwick.dll")),
                                  utf8_path(t.at("@Игра/Data/SFSE/Plugins/Corbelwick.dll")));
         },
         .lines = {kMo2Plugin, kOk},
         .absent = {"is not seen", "is Corbelwick too"}},
        {.what = "a damaged modlist.txt: named, and the view without the profile's mods",
         .change = [](auto& t) { t.list("Default", "+Corbelwick\n?Address Library\n"); },
         .code = 1,
         .lines = {"    warning: @MO2/profiles/Default/modlist.txt could not be read (line 2: a "
                   "line that starts with none of + - * #): the view holds none of the "
                   "profile's mods",
                   "FAIL: plugin: Data/SFSE/Plugins/Corbelwick.dll is missing"}},
        {.what = "a damaged ModOrganizer.ini given",
         .change = [](auto& t)
         { t.write("@MO2/ModOrganizer.ini", "[General]\ngameName=Starfield\ngamePath=\"C:\\\n"); },
         .args = {"@Игра", "--mo2", "MO2"},
         .code = 2,
         .err = "versionlib: check: --mo2 MO2: MO2/ModOrganizer.ini could not be read (line 3: "
                "the text ends inside quotes)\n"},
        {.what = "an instance for another game given",
         .change = [](auto& t)
         { t.write("@MO2/ModOrganizer.ini", t.ini("@Игра", "Default", "Fallout 4")); },
         .code = 2,
         .err = "versionlib: check: --mo2 @MO2: its instance is for Fallout 4, not Starfield\n"},
        {.what = "an instance of another copy of the game, given alone: that copy checked",
         .change =
             [](auto& t)
         {
             // A second, complete game without its plugin, to which the instance now points. As no
             // folder is given on the command line, the game must be taken from the instance.
             t.good_game(true, "@Копия");
             remove_at(t, "@Копия/Data/SFSE/Plugins/Corbelwick.dll");
             t.write("@MO2/ModOrganizer.ini", t.ini("@Копия", "Default"));
         },
         .args = {"--documents", "@Documents", "--mo2", "@MO2"},
         .lines = {"  game: Starfield " + kGame + " (Steam) in @Копия", kMo2Plugin, kOk}},
        {.what = "an instance of another copy of the game: this one checked as it is",
         .change = [](auto& t) { t.write("@MO2/ModOrganizer.ini", t.ini("@Копия", "Default")); },
         .code = 1,
         .lines = {"FAIL: plugin: Data/SFSE/Plugins/Corbelwick.dll is missing"},
         .absent = {"the instance"}},
    };
}

std::string trimmed_slash(std::string text)
{
    // "@" stands for the directory with a slash after it; a folder named alone has none.
    std::string out;
    // Runs of slashes shrink to one, so "dir//MO2" and "dir/MO2" compare equal. The first slash of
    // a text is kept, since an absolute path on Linux begins with it.
    for (const char c : slashed(text))
    {
        if (c != '/' || out.empty() || out.back() != '/')
        {
            out += c;
        }
    }
    return out;
}
} // namespace

// Each case starts from the same managed game and is then changed. The arguments are part of the
// case, so the loop adds nothing but the command's name.
TEST_F(VersionlibMo2, ChecksTheGameAsTheInstanceStartsIt)
{
    for (const auto& c : mo2_cases())
    {
        SCOPED_TRACE(c.what);
        leave(); // Windows removes no working directory
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        managed_game();
        c.change(*this);
        enter();

        std::vector<std::string_view> args{"check"};
        // The strings belong to the case and outlive the run, so views of them are enough.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run(args);

        EXPECT_EQ(result.code, c.code) << result.out << result.err;
        EXPECT_EQ(trimmed_slash(result.err), trimmed_slash(at(c.err)));
        const auto lines = lines_of(result.out);
        for (const auto& line : c.lines)
        {
            const auto wanted = trimmed_slash(at(line));
            // Both sides are normalised in the comparison, because the report may have a path with
            // a doubled slash where the expectation has a single one.
            EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                   [&](const auto& each) { return trimmed_slash(each) == wanted; }),
                      lines.end())
                << "no line " << wanted << " in\n"
                << result.out;
        }
        for (const auto& part : c.absent)
        {
            // Looks for the piece anywhere in the report, not just at the start of a line.
            EXPECT_EQ(result.out.find(part), std::string::npos) << result.out;
        }
    }
}

// The JSON names the instance and its profile, and each file's mod.
TEST_F(VersionlibMo2, JsonNamesTheInstanceAndEachFilesMod)
{
    managed_game();
    const auto result =
        run({"check", "@Игра", "--documents", "@Documents", "--mo2", "@MO2", "--json"});
    EXPECT_EQ(result.code, 0) << result.out;
    const auto game = nlohmann::json::parse(result.out)["games"][0];
    EXPECT_EQ(trimmed_slash(game["mo2"]["instance"]), trimmed_slash(at("@MO2")));
    EXPECT_EQ(game["mo2"]["profile"], "Default");
    // With an instance in use its layer comes second, so the plugin moves to index 3 and the
    // address library to index 4, one further than in the tests without it.
    EXPECT_EQ(game["layers"][1]["layer"], "mod_organizer");
    EXPECT_EQ(game["layers"][1]["findings"][0]["code"], "mo2_only");
    EXPECT_EQ(game["layers"][3]["layer"], "plugin");
    // "from" gives the kind of place the file was found in and "mod" the name, so a script need
    // not take the text of the report apart.
    EXPECT_EQ(game["layers"][3]["from"], "mod");
    EXPECT_EQ(game["layers"][3]["mod"], "Corbelwick");
    EXPECT_EQ(game["layers"][4]["mod"], "Address Library");
}

#ifndef _WIN32
// A global instance in Wine's prefix, found with no --mo2, its Z: the prefix's link to the root;
// one for another game and a damaged one beside it: the first ignored, the other named, and the
// search goes on.
TEST_F(VersionlibMo2, FindsTheGlobalInstancesInWinesPrefix)
{
    managed_game();
    const std::string instances = "@pfx/drive_c/users/player/AppData/Local/ModOrganizer/";
    fs::create_directories(utf8_path(at("@pfx/dosdevices")));
    // Paths in the instance begin with Z:, and the prefix's own link says what that drive is.
    // Without it the game's folder could not be found from ModOrganizer.ini.
    fs::create_directory_symlink("/", utf8_path(at("@pfx/dosdevices/z:")));
    fs::create_directories(utf8_path(at(instances)));
    // Moves the finished instance with its mods and profile to the place for global instances. It
    // has to happen before instance() is called again, which changes the folder the helpers write
    // to.
    fs::rename(utf8_path(at("@MO2")), utf8_path(at(instances + "Starfield")));
    instance(instances + "Fallout 4", ini("@Игра", "Default", "Fallout 4"));
    instance(instances + "Broken", "[General\n");

    // A variable of the environment set for the test, and as it was again afterwards.
    struct variable
    {
        variable(const char* name, const std::string& value) : name(name)
        {
            // The old value is copied at once, since setenv below may make the pointer invalid.
            if (const char* old = std::getenv(name))
            {
                saved = old;
            }
            setenv(name, value.c_str(), 1);
        }
        // A variable that was not set before is removed and not left empty, which a program could
        // tell apart. As this runs in the destructor, it also happens when an assertion ends the
        // test early.
        ~variable() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
        const char* name;
        std::optional<std::string> saved;
    } prefix("WINEPREFIX", at("@pfx"));

    // No --mo2 here: the instance has to be found through WINEPREFIX.
    const auto result = run({"check", "@Игра", "--documents", "@Documents"});
    EXPECT_EQ(result.code, 0) << result.out;
    const auto lines = lines_of(result.out);
    // The note about the broken instance stands before the game's report, since it arose during
    // the search.
    EXPECT_EQ(trimmed_slash(lines.front()),
              trimmed_slash(at("Mod Organizer 2's instance in @" + instances.substr(1) +
                               "Broken is passed over: @" + instances.substr(1) +
                               "Broken/ModOrganizer.ini could not be read (line 1: a [section] "
                               "without its closing ])")));
    EXPECT_NE(result.out.find("the instance " + at(instances + "Starfield")), std::string::npos)
        << result.out;
    // An instance for another game is no fault and must leave no trace in the report, unlike the
    // broken one.
    EXPECT_EQ(result.out.find("Fallout"), std::string::npos) << result.out;
    EXPECT_EQ(lines.back(), kOk);

    // With no folder given and no Steam in the home, the game the instance names is found through
    // it, a game of its own, and checked in its view.
    fs::create_directories(utf8_path(at("@home")));
    // Two empty folders: one as the home, so that no Steam library of the machine is found there,
    // and one to start in that is no game.
    fs::create_directories(utf8_path(at("@elsewhere")));
    // Declared after WINEPREFIX and so put back before it. The prefix stays in force for the
    // second run, which depends on it.
    const variable home("HOME", at("@home"));
    enter("@elsewhere");
    // Neither a folder nor an instance is given, and the working directory holds no game. What is
    // left is the way through the instance to the game it names.
    const auto searched = run({"check", "--documents", "@Documents"});
    EXPECT_EQ(searched.code, 0) << searched.out << searched.err;
    EXPECT_NE(searched.out.find("Starfield in " + at("@Игра") +
                                ", the game of Mod Organizer 2's instance " +
                                at(instances + "Starfield")),
              std::string::npos)
        << searched.out;
    // Finding the game is not enough: it must also be checked in the instance's view, as its own
    // folder lacks the plugin and would fail.
    EXPECT_NE(searched.out.find(kMo2Plugin), std::string::npos) << searched.out;
    EXPECT_EQ(lines_of(searched.out).back(), kOk);
}
#endif

#include "StandIn.h"

#include "REL/LibraryProblem.h"
#include "support/GameVersion.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

// versionlib check and the plugin give one verdict on an address library: check says OK exactly
// when the game with the plugin ends with "patching done.", and FAIL exactly when the plugin
// stops or ends the game in its fatal path. Each library is written by the stand-in into a game
// folder of its own, played there once with the plugin, then checked there. The same agreement
// over the other layers' faults, each in a fixture folder checked by both builds before the next
// start, is the table of versionlib_agreement tests in tests/versionlib/CMakeLists.txt.
namespace
{
namespace fs = std::filesystem;

enum class Outcome
{
    ok,    // patched: the byte and both titles
    stop,  // an error line that ends the sequence, the game goes on
    fatal, // the message box, and the game ends with exit code 1
};

std::string_view text(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::ok:
        return "ok";
    case Outcome::stop:
        return "stop";
    case Outcome::fatal:
        return "fatal";
    }
    return "?";
}

using REL::database::problem_kind;

struct Library
{
    std::string name;
    std::vector<std::wstring> arguments; // the stand-in's: where it puts objects, what it damages
    Outcome expected;
    std::optional<problem_kind> refusal; // what of the plugin's rules the library breaks
    bool steam = false;
    // The INI preference collection is read only when the INI collection lacks the language.
    bool language_from_preferences = false;

    friend void PrintTo(const Library& library, std::ostream* out) { *out << library.name; }
};

// What the game with the plugin came to: one of the three outcomes, or none, said why.
struct GameEnd
{
    std::optional<Outcome> outcome;
    std::string description;
};

GameEnd game_end(const GameFolder::Run& played, const std::vector<std::string>& log)
{
    if (played.exit_code == 1)
    {
        if (const auto box = message_box(played.output))
        {
            return {Outcome::fatal, "fatal: " + box->text.substr(0, box->text.find('\n'))};
        }
    }
    if (played.exit_code != 0)
    {
        return {std::nullopt, fmt::format("crashed with exit code 0x{:X}", played.exit_code)};
    }
    if (!reported(played.output, "done"))
    {
        return {std::nullopt, "ended with exit code 0 before the stand-in was done"};
    }
    const auto last = log.empty() ? std::string("(no log record)") : log.back();
    const bool byte_patched =
        reported(played.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2");
    const bool byte_untouched =
        reported(played.output, "game after: PlayerNameAndAddressGetter byte 1 returns 1");
    const auto titles = [&](std::string_view mr, std::string_view miss)
    {
        return reported(played.output,
                        fmt::format("game after: sDefaultPlayerAddressDisplayMr [{}]", mr)) &&
               reported(played.output,
                        fmt::format("game after: sDefaultPlayerAddressDisplayMiss [{}]", miss));
    };
    if (last.ends_with("] [HandleOnPostDataLoad] patching done.") && byte_patched &&
        titles("Mr", "Miss"))
    {
        return {Outcome::ok, "patching done."};
    }
    // A library that does not fit leaves the game as it was: neither the byte nor the titles.
    if (last.starts_with("[SFSE] [error] ") && last.ends_with(" Shutting down.") &&
        byte_untouched && titles("Mr.", "Miss."))
    {
        return {Outcome::stop, "stopped: " + last};
    }
    return {std::nullopt, "neither patched nor stopped cleanly; last log record: " + last};
}

class Agreement : public testing::TestWithParam<Library>
{
};

TEST_P(Agreement, CheckSaysOkExactlyWhenThePluginPatches)
{
    const auto& library = GetParam();
    const GameFolder game;
    auto arguments = library.arguments;
    arguments.insert(
        arguments.end(),
        {library.language_from_preferences ? L"--pref-language" : L"--language", L"fr"});
    if (library.steam)
    {
        fs::copy_file(STEAM_API_DLL, game.path() / L"steam_api64.dll");
        arguments.insert(arguments.end(), {L"--load", L"steam_api64.dll"});
    }

    // SFSE's loader and its runtime for the game's version, as a player installs them: the
    // stand-in is the host, so they need only be a 64-bit program and DLL the loader takes.
    fs::copy_file(STANDIN_EXE, game.path() / L"sfse_loader.exe");
    fs::copy_file(STEAM_API_DLL, game.path() / fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0],
                                                           kGameVersion[1], kGameVersion[2]));

    fs::remove(plugin_log_path());
    const auto played = game.run(arguments);
    const auto log = log_records(); // the next game start writes it anew
    const auto end = game_end(played, log);
    const auto checked = game.run_program(VERSIONLIB_EXE);

    // The verdict is the report's last line that starts at column 0: its fix under it, and the
    // rest of a line wrapped to the screen's width, stand further in.
    std::string verdict;
    std::istringstream lines(checked.output);
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.front() != ' ' && line.front() != '\r')
        {
            verdict = line.substr(0, line.find('\r'));
        }
    }
    const auto summary = fmt::format("game: {}\ncheck (exit code {}): {}", end.description,
                                     checked.exit_code, verdict);
    ASSERT_TRUE(end.outcome) << summary << "\n" << played.output;
    EXPECT_EQ(text(*end.outcome), text(library.expected)) << summary;
    const bool patched = *end.outcome == Outcome::ok;
    EXPECT_EQ(checked.exit_code, patched ? 0u : 1u) << summary << "\n" << checked.output;
    EXPECT_TRUE(verdict.starts_with(patched ? "OK:" : "FAIL:")) << summary << "\n"
                                                                << checked.output;
}

std::wstring another_game_version()
{
    const auto version = fmt::format("{}.{}.{}.{}", kGameVersion[0], kGameVersion[1],
                                     kGameVersion[2], kGameVersion[3] + 1);
    return {version.begin(), version.end()};
}

constexpr std::uint64_t kPreferencesId = 885866;

struct Object
{
    std::string name;
    std::uint64_t id;
};

const Object kVariables[] = {
    {"INISettings", 885862}, {"INIPreferences", kPreferencesId}, {"GameSettings", 879099}};
const Object kFunctions[] = {
    {"SettingLookup", 88638}, {"LanguageFunction", 211747}, {"Getter", 113039}};
const Object kGetter = kFunctions[2];

// The language is where the game reads it with the object in question: in the preferences for
// their collection, else in the INI settings.
Library misplaced(const Object& object, std::string_view placement, const wchar_t* where,
                  bool language_from_preferences)
{
    return {object.name + std::string(placement),
            {L"--place", std::to_wstring(object.id) + L"=" + where},
            Outcome::stop,
            problem_kind::misplaced,
            false,
            language_from_preferences};
}

Library misplaced(const Object& object, std::string_view placement, const wchar_t* where)
{
    return misplaced(object, placement, where, object.id == kPreferencesId);
}

std::vector<Library> libraries()
{
    std::vector<Library> table{
        {"Steam", {}, Outcome::ok, std::nullopt, true},
        {"MicrosoftStore", {}, Outcome::ok, std::nullopt},
        {"Format1", {L"--library-format", L"1"}, Outcome::fatal, problem_kind::unsupported_format},
        {"AnotherGameVersion",
         {L"--library-version", another_game_version()},
         Outcome::fatal,
         problem_kind::version_mismatch},
        {"NoEntries", {L"--library-count", L"0"}, Outcome::fatal, problem_kind::no_entries},
        {"CountBeyondTheFile",
         {L"--library-count", L"4294967295"},
         Outcome::fatal,
         problem_kind::entries_end_early},
        {"CountOneBeyondTheEntries",
         {L"--library-count", L"500004"},
         Outcome::fatal,
         problem_kind::entries_end_early},
        {"CutInsideTheEntries",
         {L"--cut-library", L"100"},
         Outcome::fatal,
         problem_kind::entries_end_early},
        {"UnhandledType",
         {L"--unhandled-type", L"113039"},
         Outcome::fatal,
         problem_kind::unhandled_type},
        {"PointerSize0",
         {L"--library-pointer-size", L"0"},
         Outcome::fatal,
         problem_kind::pointer_size},
        {"PointerSize4",
         {L"--library-pointer-size", L"4"},
         Outcome::fatal,
         problem_kind::pointer_size},
        {"PointerSize16",
         {L"--library-pointer-size", L"16"},
         Outcome::fatal,
         problem_kind::pointer_size},
        {"TwoEntriesForTheGetter",
         {L"--duplicate", L"113039"},
         Outcome::fatal,
         problem_kind::duplicate_id},
        {"TwoEntriesForAnIdThePluginDoesNotUse",
         {L"--duplicate", L"7"},
         Outcome::fatal,
         problem_kind::duplicate_id},
        misplaced(kGetter, "BeyondTheRange", L"beyond-range"),
        misplaced(kGetter, "AcrossTheCodeEnd", L"code-end"),
    };
    for (const auto& objects : {std::span(kVariables), std::span(kFunctions)})
    {
        for (const auto& object : objects)
        {
            table.push_back({"No" + object.name,
                             {L"--omit", std::to_wstring(object.id)},
                             Outcome::fatal,
                             problem_kind::missing_id,
                             false,
                             object.id == kPreferencesId});
            table.push_back(misplaced(object, "PastTheImage", L"past-image"));
            table.push_back(misplaced(object, "AtTheHeaders", L"headers"));
            table.push_back(misplaced(object, "InReadOnlyData", L"rodata"));
        }
    }
    for (const auto& variable : kVariables)
    {
        table.push_back(misplaced(variable, "InCode", L"code"));
        table.push_back(misplaced(variable, "AcrossTheDataEnd", L"data-end"));
    }
    for (const auto& function : kFunctions)
    {
        table.push_back(misplaced(function, "AtAVariable", L"data"));
    }
    // An INI collection misplaced or missing while the language comes from the other one, which
    // this start could do without.
    table.push_back({"NoINIPreferencesWithTheLanguageInTheINISettings",
                     {L"--omit", std::to_wstring(kPreferencesId)},
                     Outcome::fatal,
                     problem_kind::missing_id});
    for (const auto& [placement, where] : {std::pair{"PastTheImage", L"past-image"},
                                           {"InCode", L"code"},
                                           {"InReadOnlyData", L"rodata"}})
    {
        table.push_back(misplaced(kVariables[0],
                                  std::string(placement) + "WithTheLanguageInThePreferences", where,
                                  true));
        table.push_back(misplaced(kVariables[1],
                                  std::string(placement) + "WithTheLanguageInTheINISettings", where,
                                  false));
    }
    return table;
}

// A refusal added to the plugin's rules needs a row here; those a game folder of the stand-in
// cannot show have tests of their own (LibraryLoadingTest: another module's published table, a
// count beyond memory; and the header cut short in versionlib's and the unit tests).
TEST(AgreementTable, HasARowForEveryRefusalAGameFolderCanShow)
{
    const auto table = libraries();
    for (const auto kind : REL::database::kProblemKinds)
    {
        if (kind == problem_kind::published_table_short || kind == problem_kind::table_too_large ||
            kind == problem_kind::header_ends_early)
        {
            continue;
        }
        EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                                [kind](const Library& library) { return library.refusal == kind; }))
            << "no row for problem kind " << static_cast<int>(kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, Agreement, testing::ValuesIn(libraries()),
                         [](const testing::TestParamInfo<Library>& info)
                         { return info.param.name; });
} // namespace

#include "StandIn.h"

#include "game/IDs.h"
#include "support/GameVersion.h"
#include "support/SourceLine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <utility>

// The whole job in the stand-in game: the post-data-load message, the language check, the patched
// byte and the rewritten forms of address, against the log and the game's state afterwards.
namespace
{
namespace fs = std::filesystem;

// The lower-case names, which the plugin tries first. The same names with a capital S are a second
// pair that it turns to when one of these titles is empty.
constexpr auto kMr = L"sDefaultPlayerAddressDisplayMr";
constexpr auto kMiss = L"sDefaultPlayerAddressDisplayMiss";

// The log's records after the opening one as "[level] [tag] message", each checked to come from
// the log function of its level.
std::vector<std::string> records()
{
    const auto main = source_file(L"src/Main.cpp");
    // One line for each level: whatever their text, the records of a level are expected to come
    // from a single logging call in Main.cpp.
    const std::map<std::string, int> lines{
        {"info", source_line(main, "SPDLOG_LOGGER_INFO(")},
        {"warning", source_line(main, "SPDLOG_LOGGER_WARN(")},
        {"error", source_line(main, "SPDLOG_LOGGER_ERROR(")},
    };
    static const std::regex shape(R"(^\[SFSE\] \[(\w+)\] \[Main\.cpp:(\d+)\] (.*)$)");
    auto logged = log_records();
    // Dropped only when it is exactly the opening record. A wrong first record stays in the list
    // and shows up in the caller's comparison.
    if (!logged.empty() && logged.front() == opening_record())
    {
        logged.erase(logged.begin());
    }
    std::vector<std::string> result;
    for (const auto& record : logged)
    {
        std::smatch match;
        // The order of the conditions matters: the captures exist only after a match, and
        // lines.at() would throw for a level that is not in the map, such as critical.
        if (!std::regex_match(record, match, shape) || !lines.contains(match[1]) ||
            std::stoi(match[2]) != lines.at(match[1]))
        {
            // Kept and marked instead of failing here, so that the caller's comparison shows the
            // stray record in its place among the others.
            result.push_back("(unexpected) " + record);
            continue;
        }
        result.push_back(fmt::format("[{}] {}", match[1].str(), match[3].str()));
    }
    return result;
}

// What the stand-in reported of its objects: its image base and each id's offset.
struct GameObjects
{
    std::uint64_t base = 0;
    std::map<std::uint64_t, std::uint64_t> offsets;

    std::uint64_t address(std::uint64_t id) const { return base + offsets.at(id); }
};

GameObjects game_objects(const std::string& output)
{
    GameObjects objects;
    for (const auto& line : report(output))
    {
        std::uint64_t id = 0;
        std::uint64_t offset = 0;
        if (std::sscanf(line.c_str(), "game: image base %llu", &objects.base) == 1)
        {
            continue;
        }
        // Both numbers have to be read: an id without its offset is not entered, and a later
        // address() for it throws.
        if (std::sscanf(line.c_str(), "game: id %llu at offset %llu", &id, &offset) == 2)
        {
            objects.offsets[id] = offset;
        }
    }
    return objects;
}

// The three records the plugin writes each time it resolves a function. With an image base of 1000
// and an address of 1300 they read address 1300, offset 300 and get 1300, all in decimal.
std::vector<std::string> lookup(const std::string& tag, std::uint64_t address, std::uint64_t base,
                                std::string_view indent = "")
{
    const auto prefix = "[info] [" + tag + "] " + std::string(indent) + "funcPtr.";
    return {prefix + "address " + std::to_string(address),
            prefix + "offset " + std::to_string(address - base),
            prefix + "get " + std::to_string(address)};
}

std::string hex(std::uint64_t value)
{
    // Capital digits without a prefix, as the log prints addresses: 255 becomes "FF". A 64-bit
    // value needs at most 16 digits and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// The game's state the stand-in reports after the run.
std::string after(const std::string& output, std::string_view what)
{
    // The trailing space ends the name, so a longer name that begins alike does not match, and it
    // makes the result start at the value. For "PlayerNameAndAddressGetter byte" that is, for
    // example, "2 returns 2".
    const std::string prefix = "game after: " + std::string(what) + " ";
    for (const auto& line : report(output))
    {
        if (line.starts_with(prefix))
        {
            return line.substr(prefix.size());
        }
    }
    // Equals none of the expected values, so a line missing from the report fails the comparison
    // and says why.
    return "(not reported)";
}

std::string title_after(const std::string& output, const wchar_t* name)
{
    // The names are plain ASCII, so the narrow form is the same under any Windows code page.
    return after(output, fs::path(name).string());
}

class LanguagePatch : public testing::Test
{
  protected:
    // A log from an earlier test must not be taken for this one's when the plugin writes none.
    void SetUp() override { fs::remove(plugin_log_path()); }

    GameFolder::Run run(std::vector<std::wstring> arguments)
    {
        auto result = game_.run(arguments);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
        // that returns a value. The caller goes on with the result even after a failure.
        EXPECT_EQ(result.exit_code, 0u) << result.output;
        return result;
    }

    // Made anew for each test, as GoogleTest builds a fixture object per test. Several runs inside
    // one test share this folder.
    GameFolder game_;
};

TEST_F(LanguagePatch, AFrenchGameIsPatchedAndLoggedStepByStep)
{
    const auto result = run({L"--language", L"fr"});
    const auto objects = game_objects(result.output);
    // The six objects the plugin uses: two INI collections, the game settings and three functions.
    // Asserted first, since the lookups below throw for an id that is missing.
    ASSERT_EQ(objects.offsets.size(), 6u) << result.output;
    const auto language_function = objects.address(211747);
    const auto lookup_function = objects.address(88638);
    const auto getter = objects.address(113039);
    // The lookup function is resolved again for each title read or written, so this same group of
    // records appears six times in the expected log.
    const auto setting_lookup = lookup("GetGameSettingInternal", lookup_function, objects.base);

    // The language is logged twice with the same text, once as a warning and once as information,
    // and both are expected.
    std::vector<std::string> expected{
        "[info] [HandleOnPostDataLoad] kPostDataLoad",
        "[warning] [GetInterfaceLanguageIndex] sINILanguage.size == 2 --> fr",
        "[info] [GetInterfaceLanguageIndex] sINILanguage.size == 2 --> fr",
    };
    const auto append = [&](const std::vector<std::string>& lines)
    {
        expected.insert(expected.end(), lines.begin(), lines.end());
    };
    // The language function is resolved inside the language check, whose lookup records are
    // indented by two spaces.
    append(lookup("GetInterfaceLanguageIndex", language_function, objects.base, "  "));
    // The index of "fr" is 2, which is also the value written over the getter's byte, until then
    // 1. The two protection changes enclose the write.
    append({
        "[info] [HandleOnPostDataLoad] LanguageIndex [2] is in the supported range. Proceeding...",
        "[info] [HandleOnPostDataLoad] PlayerNameAndAddressGetter_func.address [" + hex(getter) +
            "] is in the valid range. Proceeding...",
        "[info] [HandleOnPostDataLoad] bytePtr starting value is [1]. Proceeding...",
        "[info] [HandleOnPostDataLoad] VirtualProtect complete 01. Proceeding...",
        "[info] [HandleOnPostDataLoad] bytePtr new value is [2]. Proceeding...",
        "[info] [HandleOnPostDataLoad] VirtualProtect complete 02. Proceeding...",
    });
    // Both titles are read before either is logged, so two lookups come ahead of the first
    // original value.
    append(setting_lookup); // read Mr
    append(setting_lookup); // read Miss
    append({
        "[info] [HandleOnPostDataLoad] sCaptainMr (original) is [Mr.].",
        "[info] [HandleOnPostDataLoad] sCaptainMiss (original) is [Miss.].",
        "[info] [HandleOnPostDataLoad] iCase is [0].",
        "[info] [HandleOnPostDataLoad] sCaptainMr (new) is [Mr].",
        "[info] [HandleOnPostDataLoad] sCaptainMiss (new) is [Miss].",
    });
    // Both writes come before the first read back, so the "new GS" values are what the game holds
    // after the whole change.
    append(setting_lookup); // write Mr
    append(setting_lookup); // write Miss
    append(setting_lookup); // read Mr back
    append({"[info] [HandleOnPostDataLoad] sCaptainMr (new GS) is [Mr]."});
    append(setting_lookup); // read Miss back
    append({
        "[info] [HandleOnPostDataLoad] sCaptainMiss (new GS) is [Miss].",
        "[info] [HandleOnPostDataLoad] patching done.",
    });
    // The full list is compared, so a record that is added, missing or out of order fails the
    // test.
    EXPECT_EQ(records(), expected);

    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "2 returns 2");
    // PAGE_EXECUTE_READ: the second protection change put back what the first one lifted for the
    // write.
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter protection"), "0x20");
    EXPECT_EQ(title_after(result.output, kMr), "[Mr]");
    EXPECT_EQ(title_after(result.output, kMiss), "[Miss]");
}

// A guide's sample of a French game's log: its indented lines that begin with a time stamp, each
// without it, in order. ("..." lines stand for lines left out.)
std::vector<std::string> sample_log(const fs::path& guide)
{
    std::ifstream in(guide);
    // Four spaces of indentation, the date and time with milliseconds in brackets, and one space.
    // Other indented lines, such as commands or "...", do not match.
    static const std::regex time_stamp(R"(^    \[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )");
    std::vector<std::string> sample;
    for (std::string line; std::getline(in, line);)
    {
        std::smatch match;
        if (std::regex_search(line, match, time_stamp))
        {
            // What follows the time stamp has the form that log_records() returns, so the two can
            // be compared as they are. A guide that cannot be opened gives an empty sample, which
            // the test's size check catches.
            sample.push_back(match.suffix());
        }
    }
    return sample;
}

// The README's sample log, and the translated guides' copies of it, are what a French game writes.
TEST_F(LanguagePatch, TheGuidesSampleLogIsWhatAFrenchGameWrites)
{
    run({L"--language", L"fr"});
    const auto logged = log_records();
    std::vector<fs::path> guides{source_file(L"README.md")};
    // Every entry of the docs folder counts as a guide, so a file added there needs the sample log
    // as well.
    for (const auto& entry : fs::directory_iterator(fs::path(source_file(L"docs"))))
    {
        guides.push_back(entry.path());
    }
    for (const auto& guide : guides)
    {
        // Names the guide in a failure message, as the assertions below are the same for each one.
        SCOPED_TRACE(utf8(guide.filename()));
        const auto sample = sample_log(guide);
        // An empty sample would pass the loop below without comparing anything.
        ASSERT_GE(sample.size(), 3u);
        auto at = logged.begin();
        for (const auto& line : sample)
        {
            // The search resumes at the previous match. This enforces the order of the sample
            // while letting it leave out records in between.
            at = std::find(at, logged.end(), line);
            ASSERT_NE(at, logged.end()) << "not in the log, or not in this order: " << line;
        }
    }
}

// One way for the sequence to end early with the game still running: the arguments that bring it
// about, the last record, and the state it leaves.
struct Stop
{
    std::string name;
    std::vector<std::wstring> arguments;
    std::string last_record;
    // The byte in the getter and what calling the getter then gives, as "1 returns 1" for an
    // untouched game.
    std::string byte_after;
    std::string mr_after = "[Mr.]";
    std::string miss_after = "[Miss.]";
    // PAGE_EXECUTE_READ, the code section's own.
    std::set<std::string> protection_after = {"0x20"};

    friend void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }
};

class Stops : public LanguagePatch, public testing::WithParamInterface<Stop>
{
};

TEST_P(Stops, EndTheSequenceWithOneErrorAndLeaveTheirState)
{
    const auto result = run(GetParam().arguments);
    const auto logged = records();
    // logged.back() below needs at least one record.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), GetParam().last_record);
    // Counts errors under the sequence's own tag alone. Steps such as the INI lookup may log
    // errors of their own without ending the sequence.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& record)
                            { return record.starts_with("[error] [HandleOnPostDataLoad]"); }),
              1);
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), GetParam().byte_after);
    EXPECT_EQ(title_after(result.output, kMr), GetParam().mr_after);
    EXPECT_EQ(title_after(result.output, kMiss), GetParam().miss_after);
    // A set, because a region left writable can be reported with either of two protection values.
    EXPECT_TRUE(GetParam().protection_after.contains(
        after(result.output, "PlayerNameAndAddressGetter protection")))
        << result.output;
}

// The prefix of the records that end the sequence. Strings further down are built from it when the
// program starts, in order of definition, so it has to stay above them.
const std::string kStop = "[error] [HandleOnPostDataLoad] ";

// The rows follow the sequence: language, first protection change, second one, titles. Indexes 1,
// 0, 21 and -1 are all refused before the byte is touched, hence "1 returns 1". From the second
// protection change on, the byte is already 2 and stays so, as a stop does not undo the patch. A
// title the game lacks is reported as "none", one without text as "[]". In the last row the empty
// lower-case title sends the plugin to the capital S pair, which has no Miss.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, Stops,
    testing::Values(
        Stop{"English",
             {L"--language", L"en"},
             kStop + "LanguageIndex [1] is English. Shutting down.",
             "1 returns 1"},
        Stop{"Index0",
             {L"--language", L"xx"},
             kStop + "LanguageIndex [0] is out of the supported range. Shutting down.",
             "1 returns 1"},
        Stop{"Index21",
             {L"--language", L"el"},
             kStop + "LanguageIndex [21] is out of the supported range. Shutting down.",
             "1 returns 1"},
        Stop{"UnknownCode",
             {L"--language", L"zz"},
             kStop + "LanguageIndex [-1] is out of the supported range. Shutting down.",
             "1 returns 1"},
        Stop{"NoLanguageSetting",
             {},
             kStop + "LanguageIndex [-1] is out of the supported range. Shutting down.",
             "1 returns 1"},
        Stop{"FirstProtectionChangeFails",
             {L"--language", L"fr", L"--fail-virtual-protect", L"1"},
             kStop + "VirtualProtect error 01. Shutting down.",
             "1 returns 1"},
        // The byte is patched and the region stays writable; the titles are not reached.
        Stop{"SecondProtectionChangeFails",
             {L"--language", L"fr", L"--fail-virtual-protect", L"2"},
             kStop + "VirtualProtect error 02. Shutting down.",
             "2 returns 2",
             "[Mr.]",
             "[Miss.]",
             // PAGE_EXECUTE_READWRITE, or PAGE_EXECUTE_WRITECOPY as an image's pages show it.
             {"0x40", "0x80"}},
        Stop{"NoMrTitle",
             {L"--language", L"fr", L"--no-title", kMr},
             kStop + "sCaptainMr is empty. Shutting down.",
             "2 returns 2",
             "none"},
        Stop{"NoCapitalSMissTitle",
             {L"--language", L"fr", L"--title", std::wstring(kMiss) + L"=", L"--title",
              L"SDefaultPlayerAddressDisplayMr=Mr."},
             kStop + "sCaptainMiss is empty. Shutting down.",
             "2 returns 2",
             "[Mr.]",
             "[]"}),
    [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

TEST_F(LanguagePatch, AGetterPastTwiceTheImageBaseIsNotPatched)
{
    const auto result = run({L"--language", L"fr", L"--place", L"113039=beyond-range"});
    const auto objects = game_objects(result.output);
    // This placement gives the getter an offset of the image base plus 1: with a base of 1000, the
    // address is 2001. Asserted so that the refusal below is known to concern an address just
    // above twice the base.
    ASSERT_EQ(objects.address(113039), 2 * objects.base + 1);
    // The range check has a message of its own, different from the one for an address outside the
    // game's code.
    EXPECT_EQ(records().back(), kStop + "PlayerNameAndAddressGetter_func.address [" +
                                    hex(2 * objects.base + 1) +
                                    "] is out of the valid range. Shutting down.");
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "1 returns 1");
    EXPECT_EQ(title_after(result.output, kMr), "[Mr.]");
}

TEST_F(LanguagePatch, Index20IsTheLastThatProceeds)
{
    const auto result = run({L"--language", L"ar"});
    // The accepted side of the upper limit, with index 20; the Index21 row of the failure table
    // holds the refused side.
    EXPECT_EQ(records().back(), "[info] [HandleOnPostDataLoad] patching done.");
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "20 returns 20");
}

TEST_F(LanguagePatch, ACodeInCapitalsReachesTheGameAsItIs)
{
    const auto result = run({L"--language", L"FR"});
    // The report shows the code arriving unchanged, so the -1 below is the lookup's answer to
    // capitals and the plugin has not turned them into small letters.
    EXPECT_TRUE(reported(result.output, "game: LanguageCodeToIndex was asked for [FR]"))
        << result.output;
    EXPECT_EQ(records().back(), kStop + "LanguageIndex [-1] is out of the supported range. "
                                        "Shutting down.");
}

TEST_F(LanguagePatch, TheLanguageMayComeFromThePreferenceCollection)
{
    const auto result = run({L"--pref-language", L"de"});
    const auto logged = records();
    ASSERT_GE(logged.size(), 3u);
    // The INI collection is asked first and has no language, which costs an error record but does
    // not end the sequence. The record at index 0 is the message itself.
    EXPECT_EQ(logged[1], "[error] [GetGameINISetting] no INI setting");
    EXPECT_EQ(logged[2], "[warning] [GetInterfaceLanguageIndex] sINILanguage.size == 2 --> de");
    EXPECT_EQ(logged.back(), "[info] [HandleOnPostDataLoad] patching done.");
    // The index of "de" is 3, so the value written follows the language and is not fixed at that
    // of French.
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "3 returns 3");
}

struct TitleCase
{
    std::wstring mr;
    std::wstring miss;
    std::string mr_after;
    std::string miss_after;
};

TEST_F(LanguagePatch, EveryFullStopGoesAndATitleOfFullStopsAloneStays)
{
    // Stops are removed wherever they stand: "M.r.." loses three and becomes "Mr", "..Mi.ss" also
    // loses three and becomes "Miss". A title without any comes out unchanged. "..." would become
    // empty and therefore keeps its text.
    const TitleCase cases[] = {
        {L"M.r..", L"..Mi.ss", "[Mr]", "[Miss]"},
        {L"Mr", L"Miss", "[Mr]", "[Miss]"},
        {L"...", L"Miss.", "[...]", "[Miss]"},
    };
    // The runs share one game folder, but each passes its titles as arguments, so no case builds
    // on the titles of the one before.
    for (const auto& example : cases)
    {
        const auto result =
            run({L"--language", L"fr", L"--title", std::wstring(kMr) + L"=" + example.mr,
                 L"--title", std::wstring(kMiss) + L"=" + example.miss});
        EXPECT_EQ(title_after(result.output, kMr), example.mr_after);
        EXPECT_EQ(title_after(result.output, kMiss), example.miss_after);
        EXPECT_EQ(records().back(), "[info] [HandleOnPostDataLoad] patching done.");
    }
    // The title of full stops alone became empty, was not written, and the game still has it.
    const auto logged = records();
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "[info] [HandleOnPostDataLoad] sCaptainMr (new) is []."),
              logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "[info] [HandleOnPostDataLoad] sCaptainMr (new GS) is [...]."),
              logged.end());
}

std::size_t setting_lookups(const std::vector<std::string>& logged)
{
    return std::count_if(
        logged.begin(), logged.end(),
        [](const std::string& record)
        { return record.starts_with("[info] [GetGameSettingInternal] funcPtr.address"); });
}

TEST_F(LanguagePatch, CapitalSNamesServeWhenALowerCaseTitleIsEmpty)
{
    // An empty value after the equals sign gives the game a title without text, which is what
    // makes the plugin turn to the other pair.
    const auto result = run({L"--language", L"fr", L"--title", std::wstring(kMiss) + L"=",
                             L"--title", L"SDefaultPlayerAddressDisplayMr=Sr.", L"--title",
                             L"SDefaultPlayerAddressDisplayMiss=Sra."});
    const auto logged = records();
    // iCase tells which pair of names is in use: 0 for the lower-case one, 1 for the capital S
    // one.
    EXPECT_NE(
        std::find(logged.begin(), logged.end(), "[info] [HandleOnPostDataLoad] iCase is [1]."),
        logged.end());
    EXPECT_EQ(logged.back(), "[info] [HandleOnPostDataLoad] patching done.");
    EXPECT_EQ(after(result.output, "SDefaultPlayerAddressDisplayMr"), "[Sr]");
    EXPECT_EQ(after(result.output, "SDefaultPlayerAddressDisplayMiss"), "[Sra]");
    // The lower-case Mr had text and still keeps its full stop: the names are chosen as a pair, so
    // one empty title moves both to the capital S names.
    EXPECT_EQ(title_after(result.output, kMr), "[Mr.]");
    EXPECT_EQ(title_after(result.output, kMiss), "[]");
    EXPECT_EQ(setting_lookups(logged), 8u); // two reads of each pair, two writes, two reads back
}

TEST_F(LanguagePatch, CapitalSNamesAreNeverTouchedWhileBothLowerCaseTitlesHaveText)
{
    const auto result =
        run({L"--language", L"fr", L"--title", L"SDefaultPlayerAddressDisplayMr=Sir.", L"--title",
             L"SDefaultPlayerAddressDisplayMiss=Dame."});
    const auto logged = records();
    EXPECT_NE(
        std::find(logged.begin(), logged.end(), "[info] [HandleOnPostDataLoad] iCase is [0]."),
        logged.end());
    // Two lookups for each of the three steps. Reading the capital S pair as well would make
    // eight, as in the test above.
    EXPECT_EQ(setting_lookups(logged), 6u); // the lower-case pair alone: read, write, read back
    EXPECT_EQ(after(result.output, "SDefaultPlayerAddressDisplayMr"), "[Sir.]");
    EXPECT_EQ(after(result.output, "SDefaultPlayerAddressDisplayMiss"), "[Dame.]");
}

TEST_F(LanguagePatch, ASecondMessageRunsTheSequenceAgainOnTheLoadedTable)
{
    const auto result = run({L"--language", L"fr", L"--send", L"2,2"});
    const auto logged = records();
    // Both messages carry the sequence through to its end: a byte that is already patched is no
    // reason to stop.
    EXPECT_EQ(
        std::count(logged.begin(), logged.end(), "[info] [HandleOnPostDataLoad] patching done."),
        2);
    // The second pass finds the value the first one wrote. The first pass started from 1, so this
    // record appears once.
    EXPECT_EQ(
        std::count(logged.begin(), logged.end(),
                   "[info] [HandleOnPostDataLoad] bytePtr starting value is [2]. Proceeding..."),
        1);
    // The address library is mapped by the first message and serves the second one too; loading it
    // again would show as a second view.
    EXPECT_TRUE(reported(result.output, "the plugins mapped 1 view(s) of a file mapping"))
        << result.output;
}

TEST_F(LanguagePatch, AFileSystemErrorEndsTheSequenceAndTheGameGoesOn)
{
    // Makes the query for a file's status fail, which the plugin meets as an exception from the
    // file system library.
    const auto result = run({L"--language", L"fr", L"--fail-file-status"});
    EXPECT_TRUE(reported(result.output, "done")) << result.output;
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "1 returns 1");
    const auto logged = records();
    // The message and the error and nothing between them: the failure comes before the language is
    // logged.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(logged[1].starts_with(kStop + "filesystem error: exists: ")) << logged[1];
    EXPECT_TRUE(logged[1].ends_with(". Shutting down.")) << logged[1];
}

TEST_F(LanguagePatch, AMissingAddressLibraryEndsTheGameAtTheFirstResolution)
{
    // Calls the game folder directly because run() expects exit code 0, while here the game is
    // meant to end with 1.
    const auto result = game_.run({L"--language", L"fr", L"--keep-address-library"});
    EXPECT_EQ(result.exit_code, 1u);
    const auto box = message_box(result.output);
    ASSERT_TRUE(box) << result.output;
    // The line in the source is left open here; the statement is recognised by the file and by the
    // text that follows.
    EXPECT_TRUE(box->text.starts_with("REL/ID.cpp(")) << box->text;
    EXPECT_NE(box->text.find("): Failed to find address library file: \n"), std::string::npos);
}
// An address library that passes the format checks but does not fit the game ends the load in
// the fatal path, before anything is read from or written to the game.
struct DamagedLibrary
{
    // Serves as the test's name, so it may hold only letters, digits and underscores.
    std::string name;
    std::vector<std::wstring> arguments;
    std::string message;     // "@" stands for the library's path
    // Several statements in that file report a refusal; the constant named in the needle tells
    // which of them must have written the message box.
    std::string_view needle; // the statement of src/REL/ID.cpp that reports it

    friend void PrintTo(const DamagedLibrary& damage, std::ostream* out) { *out << damage.name; }
};

class DamagedLibraries : public LanguagePatch, public testing::WithParamInterface<DamagedLibrary>
{
};

TEST_P(DamagedLibraries, EndTheGameWithAMessageThatSaysWhy)
{
    auto arguments = GetParam().arguments;
    // With French the start would go on to patch the game, so the library is all that stands in
    // its way.
    arguments.insert(arguments.end(), {L"--language", L"fr"});
    const auto result = game_.run(arguments);
    EXPECT_EQ(result.exit_code, 1u) << result.output;
    EXPECT_FALSE(reported(result.output, "done")) << result.output;

    // These runs load no Steam DLL, so the plugin looks for the Microsoft Store library, the one
    // that kCutShort names too.
    const auto library = utf8(game_.path() / L"Data\\SFSE\\Plugins" / address_library_name(false));
    auto message = GetParam().message;
    // Replaces one "@", and every message in the table must contain it: without one, find()
    // returns npos and replace() throws.
    message.replace(message.find('@'), 1, library);
    const auto box = message_box(result.output);
    ASSERT_TRUE(box) << result.output;
    EXPECT_EQ(box->text,
              "REL/ID.cpp(" +
                  std::to_string(source_line(source_file(L"src/REL/ID.cpp"), GetParam().needle)) +
                  "): " + message);
}

// Built with "@" in place of the path, like the other messages, because the game folder is not
// known until the test runs.
const std::string kCutShort = cannot_load_message("@", "Microsoft Store");

// Pointer sizes 0, 4 and 16 are refused with the value named in the message. A count just too high
// ends in the same message as the largest 32-bit one, 4294967295. Id 7 is none of the six the
// plugin uses, so its row shows that duplicates are refused for any id and not just for those
// looked up.
INSTANTIATE_TEST_SUITE_P(
    DamageTable, DamagedLibraries,
    testing::Values(
        DamagedLibrary{"PointerSize0",
                       {L"--library-pointer-size", L"0"},
                       "The address library file @ scales its offsets by a pointer size of 0.",
                       "fmt::format(kPointerSize"},
        DamagedLibrary{"PointerSize4",
                       {L"--library-pointer-size", L"4"},
                       "The address library file @ scales its offsets by a pointer size of 4.",
                       "fmt::format(kPointerSize"},
        DamagedLibrary{"PointerSize16",
                       {L"--library-pointer-size", L"16"},
                       "The address library file @ scales its offsets by a pointer size of 16.",
                       "fmt::format(kPointerSize"},
        DamagedLibrary{"NoEntries",
                       {L"--library-count", L"0"},
                       "The address library file @ holds no entries.",
                       "fmt::format(kNoEntries"},
        DamagedLibrary{"CountBeyondTheFile",
                       {L"--library-count", L"4294967295"},
                       kCutShort,
                       "fmt::format(kCannotLoad"},
        DamagedLibrary{"CountOneBeyondTheEntries",
                       {L"--library-count", L"500004"},
                       kCutShort,
                       "fmt::format(kCannotLoad"},
        DamagedLibrary{"TwoEntriesForTheGetter",
                       {L"--duplicate", L"113039"},
                       "The address library file @ has more than one entry for id 113039.",
                       "fmt::format(kDuplicateId"},
        DamagedLibrary{"TwoEntriesForAnIdThePluginDoesNotUse",
                       {L"--duplicate", L"7"},
                       "The address library file @ has more than one entry for id 7.",
                       "fmt::format(kDuplicateId"}),
    [](const testing::TestParamInfo<DamagedLibrary>& info) { return info.param.name; });

// An entry that puts one of the plugin's objects outside the game image, or a function outside its
// code, is an error line and a neutral result: nothing is read, called or written through it. And
// such a library does not fit the game, so the sequence stops before its first change: the byte
// and the titles stay as they were, also when this start could do without the object.
struct MisplacedObject
{
    std::string name;
    std::vector<std::wstring> arguments;
    // The object that was moved; its reported offset gives the address that takes the place of
    // "@".
    std::uint64_t id;
    std::string error; // the error line without the address, "@" standing for it
    // Equal to the error when the sequence's own check stops at the object. It differs when the
    // language read meets the object first: that step logs the error, and the sequence then stops
    // for want of a language.
    std::string last_record;

    friend void PrintTo(const MisplacedObject& object, std::ostream* out) { *out << object.name; }
};

class MisplacedObjects : public LanguagePatch, public testing::WithParamInterface<MisplacedObject>
{
};

TEST_P(MisplacedObjects, AreNeverReachedThrough)
{
    // run() expects exit code 0, so each row also shows that a misplaced object does not end the
    // game.
    const auto result = run(GetParam().arguments);
    const auto objects = game_objects(result.output);
    // A text without "@", such as kNoLanguage, comes back unchanged.
    const auto with_address = [&](std::string text)
    {
        if (const auto at = text.find('@'); at != std::string::npos)
        {
            text.replace(at, 1, hex(objects.address(GetParam().id)));
        }
        return text;
    };
    const auto error = with_address(GetParam().error);

    const auto logged = records();
    ASSERT_FALSE(logged.empty());
    // Searched for in the whole log, because the error is the last record in some rows only.
    EXPECT_NE(std::find(logged.begin(), logged.end(), error), logged.end()) << error;
    EXPECT_EQ(logged.back(), with_address(GetParam().last_record));
    // Not one of the changes may have been made, whichever object was misplaced.
    EXPECT_EQ(after(result.output, "PlayerNameAndAddressGetter byte"), "1 returns 1");
    EXPECT_EQ(title_after(result.output, kMr), "[Mr.]");
    EXPECT_EQ(title_after(result.output, kMiss), "[Miss.]");
}

const std::string kNoMr = kStop + "sCaptainMr is empty. Shutting down.";
// A language read that fails yields the index -1, the same as an unknown code, so the sequence
// ends with the same record.
const std::string kNoLanguage =
    kStop + "LanguageIndex [-1] is out of the supported range. Shutting down.";
// The getter's check has its own wording, which names neither an id nor the "at" of the other
// objects.
const std::string kGetterNotCode =
    kStop +
    "PlayerNameAndAddressGetter_func.address [@] is outside the game's code. Shutting down.";
// The sequence's own check of every object before its first change.
const std::string kLookupNotCode =
    kStop + "LookupGameSetting (id 88638) at [@] is outside the game's code. Shutting down.";
// This wording is for a variable past the end of the image. One that lies inside the image, but
// not in writable data, is reported differently, as the second table expects.
const std::string kGameSettingsOutside =
    kStop + "GameSettingCollection (id 879099) at [@] is outside the game image. Shutting down.";
const std::string kPreferencesOutside =
    kStop + "INIPrefSettingCollection (id 885866) at [@] is outside the game image. Shutting down.";

// The rows for INIPreferences pass the language with --pref-language where the error is to come
// from the language read; that collection is asked only when the INI settings lack the language.
// In the last two rows the language is found in the collection that is in place, and the
// sequence's own check still stops at the other one.
INSTANTIATE_TEST_SUITE_P(
    SixIds, MisplacedObjects,
    testing::Values(
        MisplacedObject{"GetterPastTheImage",
                        {L"--language", L"fr", L"--place", L"113039=past-image"},
                        113039,
                        kGetterNotCode,
                        kGetterNotCode},
        MisplacedObject{"GetterAtAVariable",
                        {L"--language", L"fr", L"--place", L"113039=data"},
                        113039,
                        kGetterNotCode,
                        kGetterNotCode},
        MisplacedObject{"SettingLookupPastTheImage",
                        {L"--language", L"fr", L"--place", L"88638=past-image"},
                        88638,
                        kLookupNotCode,
                        kLookupNotCode},
        MisplacedObject{"SettingLookupAtAVariable",
                        {L"--language", L"fr", L"--place", L"88638=data"},
                        88638,
                        kLookupNotCode,
                        kLookupNotCode},
        MisplacedObject{"LanguageFunctionPastTheImage",
                        {L"--language", L"fr", L"--place", L"211747=past-image"},
                        211747,
                        "[error] [GetInterfaceLanguageIndex] LanguageCodeToIndex (id 211747) at "
                        "[@] is outside the game's code.",
                        kNoLanguage},
        MisplacedObject{"LanguageFunctionAtAVariable",
                        {L"--language", L"fr", L"--place", L"211747=data"},
                        211747,
                        "[error] [GetInterfaceLanguageIndex] LanguageCodeToIndex (id 211747) at "
                        "[@] is outside the game's code.",
                        kNoLanguage},
        MisplacedObject{"GameSettingsPastTheImage",
                        {L"--language", L"fr", L"--place", L"879099=past-image"},
                        879099,
                        kGameSettingsOutside,
                        kGameSettingsOutside},
        MisplacedObject{"INISettingsPastTheImage",
                        {L"--language", L"fr", L"--place", L"885862=past-image"},
                        885862,
                        "[error] [GetGameINISetting] INISettingCollection (id 885862) at [@] is "
                        "outside the game image.",
                        kNoLanguage},
        MisplacedObject{"INIPreferencesPastTheImage",
                        {L"--pref-language", L"fr", L"--place", L"885866=past-image"},
                        885866,
                        "[error] [GetGameINISetting] INIPrefSettingCollection (id 885866) at [@] "
                        "is outside the game image.",
                        kNoLanguage},
        // This start finds the language in the other collection, and would patch without the
        // misplaced one.
        MisplacedObject{"INISettingsPastTheImageWithTheLanguageInThePreferences",
                        {L"--pref-language", L"fr", L"--place", L"885862=past-image"},
                        885862,
                        "[error] [GetGameINISetting] INISettingCollection (id 885862) at [@] is "
                        "outside the game image.",
                        kStop + "INISettingCollection (id 885862) at [@] is outside the game "
                                "image. Shutting down."},
        MisplacedObject{"INIPreferencesPastTheImageWithTheLanguageInTheINISettings",
                        {L"--language", L"fr", L"--place", L"885866=past-image"},
                        885866,
                        kPreferencesOutside,
                        kPreferencesOutside}),
    [](const testing::TestParamInfo<MisplacedObject>& info) { return info.param.name; });

// Inside the image, but where an object of its kind cannot be: a variable anywhere but in
// writable data, also when its 8 bytes run past the end of its section, a function anywhere but
// in code, and the patched function when its 100 bytes run past the end of the code.
std::vector<MisplacedObject> misplaced_inside_the_image()
{
    struct Object
    {
        // The first part of the test's name, completed by the placement: "INISettings" and
        // "InCode" give "INISettingsInCode". The name used in the log comes from the plugin's own
        // table.
        std::string name;
        std::uint64_t id;
        // The step whose error line names the object, and the sequence's stop after it; none
        // for those that the language read does not need, which the sequence's own check stops at.
        std::string tag = "HandleOnPostDataLoad";
        // Decides the form of the whole row. Without a value, the error itself is the last record
        // and ends with "Shutting down."; with one, the error stands alone and this record follows
        // later.
        std::optional<std::string> last_record;
        // The argument that gives the language. The preferences need their own, or the language
        // would be found before they are read.
        const wchar_t* language = L"--language";
    };
    const Object variables[] = {
        {"INISettings", 885862, "GetGameINISetting", kNoLanguage},
        {"INIPreferences", 885866, "GetGameINISetting", kNoLanguage, L"--pref-language"},
        {"GameSettings", 879099, "HandleOnPostDataLoad", std::nullopt},
    };
    // The getter is left out because its message is worded differently; its rows are added at the
    // end.
    const Object functions[] = {
        {"SettingLookup", 88638, "HandleOnPostDataLoad", std::nullopt},
        {"LanguageFunction", 211747, "GetInterfaceLanguageIndex", kNoLanguage},
    };
    const auto row = [](const Object& object, std::string_view placement, const wchar_t* where,
                        std::string_view what)
    {
        // Taken from the plugin's table by id, so the expected text follows when an object is
        // renamed there.
        const auto name = std::string(game::used_object_of(object.id).name);
        // For GameSettings in code this gives "[error] [HandleOnPostDataLoad]
        // GameSettingCollection (id 879099) at [@] is not in the game's writable data. Shutting
        // down." For INISettings the tag is GetGameINISetting and the text ends at "data.", as
        // kNoLanguage comes after it.
        const auto error =
            fmt::format("[error] [{}] {} (id {}) at [@] {}{}", object.tag, name, object.id, what,
                        object.last_record ? "" : " Shutting down.");
        return MisplacedObject{
            object.name + std::string(placement),
            {object.language, L"fr", L"--place", std::to_wstring(object.id) + L"=" + where},
            object.id,
            error,
            object.last_record.value_or(error)};
    };
    constexpr std::string_view not_data = "is not in the game's writable data.";
    constexpr std::string_view not_code = "is outside the game's code.";
    std::vector<MisplacedObject> rows;
    // A variable has to lie in writable data with all of its 8 bytes, so code, headers and
    // read-only data are refused, and so is a start too close to the end of the section.
    for (const auto& variable : variables)
    {
        rows.push_back(row(variable, "InCode", L"code", not_data));
        rows.push_back(row(variable, "AtTheHeaders", L"headers", not_data));
        rows.push_back(row(variable, "InReadOnlyData", L"rodata", not_data));
        rows.push_back(row(variable, "AcrossTheDataEnd", L"data-end", not_data));
    }
    // The placement at a variable is a row of the first table. The one across the end of the code
    // is tested for the getter alone, below.
    for (const auto& function : functions)
    {
        rows.push_back(row(function, "AtTheHeaders", L"headers", not_code));
        rows.push_back(row(function, "InReadOnlyData", L"rodata", not_code));
    }
    // The first element spells out std::pair so that the element type of the list can be deduced;
    // the others are converted to it.
    for (const auto& [placement, where] : {std::pair{"GetterAtTheHeaders", L"headers"},
                                           {"GetterInReadOnlyData", L"rodata"},
                                           {"GetterAcrossTheCodeEnd", L"code-end"}})
    {
        // The sequence's own check reports the getter, so the error and the last record are the
        // same text.
        rows.push_back({placement,
                        {L"--language", L"fr", L"--place", std::wstring(L"113039=") + where},
                        113039,
                        kGetterNotCode,
                        kGetterNotCode});
    }
    return rows;
}

// A second set of rows for the same test. The prefix keeps its test names apart from those of the
// first set, even where a row's own name should be the same.
INSTANTIATE_TEST_SUITE_P(InsideTheImage, MisplacedObjects,
                         testing::ValuesIn(misplaced_inside_the_image()),
                         [](const testing::TestParamInfo<MisplacedObject>& info)
                         { return info.param.name; });
} // namespace

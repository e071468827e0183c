#include "StandIn.h"

#include "support/SourceLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
namespace fs = std::filesystem;

// A record as the plugin's log shows it after the time stamp: logger, level, the base name and
// line of the statement that wrote it, and the text.
std::string record(std::string_view level, std::wstring_view file, std::string_view needle,
                   std::string_view text)
{
    // source_line gets nothing but the file and this text, so the needle has to single out the
    // statement that writes the record. The record itself shows the base name alone:
    // src/SFSE/API.cpp becomes "API.cpp:" and the line.
    const auto line = source_line(source_file(file), needle);
    return "[SFSE] [" + std::string(level) + "] [" + fs::path(file).filename().string() + ":" +
           std::to_string(line) + "] " + std::string(text);
}

std::string post_data_load_record()
{
    // The needle is the logging call without the message. Info records from Main.cpp are expected
    // to carry the line of that one call, whatever their text.
    return record("info", L"src/Main.cpp", "SPDLOG_LOGGER_INFO(",
                  "[HandleOnPostDataLoad] kPostDataLoad");
}

std::string out_of_date_record()
{
    return record("warning", L"src/SFSE/API.cpp", "SPDLOG_WARN(",
                  "interface definition is out of date");
}

std::string refused_registration_record()
{
    return record("error", L"src/SFSE/Interfaces.cpp", "SPDLOG_ERROR(",
                  "Failed to register messaging listener for SFSE");
}

// The first `count` records of the log.
std::vector<std::string> first_log_records(std::size_t count)
{
    auto records = log_records();
    // The minimum keeps resize from growing the vector. With one record and a count of 2 the
    // result stays at one record, where a plain resize would pad it with an empty string.
    records.resize(std::min(records.size(), count));
    return records;
}

class HostRun : public testing::Test
{
  protected:
    // Without this, a log left by an earlier test could pass for this run's when the plugin writes
    // none. Removing a file that is not there is no error.
    void SetUp() override { fs::remove(plugin_log_path()); }
};

TEST_F(HostRun, BindsTheHostAndLogsThePostDataLoadMessage)
{
    const GameFolder game;
    const auto run = game.run();
    ASSERT_EQ(run.exit_code, 0u) << run.output;

    // The host's side, from the plugin's loading to the message.
    auto lines = report(run.output);
    const auto loading =
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& line) { return line.starts_with("loading "); });
    // The erase below goes one past this iterator, so the line has to exist. It is dropped
    // together with what precedes it, as it names a path that depends on the game folder.
    ASSERT_NE(loading, lines.end()) << run.output;
    lines.erase(lines.begin(), loading + 1);
    lines.resize(std::min<std::size_t>(lines.size(), 9));
    // The order is part of the check: the handle, the four interfaces, the registration, the end
    // of the load and then the message. Interface 3 is the one offered at version 2.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "plugin Corbelwick by Tamsoret, version 0x01000000",
                         "plugin asked for its handle: 1",
                         "plugin asked for interface 1: version 1",
                         "plugin asked for interface 2: version 1",
                         "plugin asked for interface 3: version 2",
                         "plugin asked for interface 4: version 1",
                         "listener registration from handle 1 for sender SFSE: accepted",
                         "SFSEPlugin_Load returned true",
                         "message 2 delivered to 1 listener(s)",
                     }));
    // Two records are compared because the message goes on to start the language sequence, whose
    // records depend on the game's settings.
    EXPECT_EQ(first_log_records(2), (std::vector{opening_record(), post_data_load_record()}));
}

TEST_F(HostRun, MessagesOfOtherTypesLeaveNothingInTheLog)
{
    // Type 2, the one the plugin acts on, is the gap in this list; 4294967295 is the largest
    // 32-bit value. The temporary game folder lasts until the end of the statement, by which time
    // the run has ended.
    const auto run = GameFolder().run({L"--send", L"0,1,3,4,5,6,7,8,4294967295"});
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    // Shows that the messages did reach the plugin's listener, so that a log with nothing but the
    // opening record means they were ignored and not lost.
    EXPECT_TRUE(reported(run.output, "message 3 delivered to 1 listener(s)"));
    EXPECT_EQ(log_records(), std::vector{opening_record()});
}

TEST_F(HostRun, EachLoadStartsTheLogAfreshInFoldersItCreates)
{
    // Down to My Games, each folder goes only when empty: nothing but this plugin's log and the
    // stand-in's SFSE log is lost.
    auto folder = plugin_log_path().parent_path();
    fs::remove(folder / L"sfse.txt");
    for (const auto* name : {L"Logs", L"SFSE", L"Starfield", L"My Games"})
    {
        // Stops the walk upwards before it removes a folder that is not on the list, should the
        // log lie somewhere else than expected.
        ASSERT_EQ(folder.filename(), name);
        std::error_code ignored;
        // Removal fails on a folder that still holds something, such as other files under My
        // Games. That is accepted, so the error code is not looked at.
        fs::remove(folder, ignored);
        folder = folder.parent_path();
    }
    // The Logs folder at least has to be gone, or the runs below would not show that the plugin
    // creates it.
    ASSERT_FALSE(fs::exists(plugin_log_path().parent_path())) << "the Logs folder is in use";

    const GameFolder game;
    ASSERT_EQ(game.run().exit_code, 0u);
    const auto first = log_records();
    ASSERT_EQ(game.run().exit_code, 0u);
    // A second load that appended to the log would leave twice as many records as the first.
    EXPECT_EQ(log_records().size(), first.size());
    EXPECT_EQ(first_log_records(2), (std::vector{opening_record(), post_data_load_record()}));
}

// Players keep their games in folders named in their own language, in letters the system's ANSI
// code page may not hold: the executable inside such a folder is found, its version read, its
// address library found and the game patched.
struct FolderName
{
    // Becomes the test's name, where GoogleTest takes only ASCII letters, digits and underscores;
    // the folder name itself could not serve.
    const char* language;
    const wchar_t* name;

    friend void PrintTo(const FolderName& folder, std::ostream* out) { *out << folder.language; }
};

class GameFolderNames : public HostRun, public testing::WithParamInterface<FolderName>
{
};

TEST_P(GameFolderNames, HoldTheWholeJob)
{
    const GameFolder game(GetParam().name);
    const auto run = game.run({L"--language", L"fr"});
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    // The path is compared as UTF-8, since path::string() would go through the ANSI code page and
    // could not hold some of these names.
    EXPECT_TRUE(reported(run.output, "loading " + utf8(game.path() / L"Data" / L"SFSE" /
                                                       L"Plugins" / L"Corbelwick.dll")));
    // The patched byte stands for the whole chain: without the executable's version or its address
    // library the run would have ended before the patch.
    EXPECT_TRUE(reported(run.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2"))
        << run.output;
    const auto records = log_records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1], post_data_load_record());
    EXPECT_TRUE(records.back().ends_with("[HandleOnPostDataLoad] patching done."))
        << records.back();
}

// The emoji lies beyond U+FFFF and takes two UTF-16 units in a Windows path, so this row also
// covers surrogate pairs.
INSTANTIATE_TEST_SUITE_P(
    InTheirLetters, GameFolderNames,
    testing::Values(FolderName{"French", L"Jeux \u00C9lectroniques"},
                    FolderName{"Russian", L"\u0418\u0433\u0440\u044B"},
                    FolderName{"ChineseAndJapanese", L"\u6E38\u620F \u30B2\u30FC\u30E0"},
                    FolderName{
                        "GreekWithEmoji",
                        L"\u03A0\u03B1\u03B9\u03C7\u03BD\u03AF\u03B4\u03B9\u03B1 \U0001F3AE"}),
    [](const testing::TestParamInfo<FolderName>& info) { return info.param.language; });

TEST_F(HostRun, ARefusedOrImpossibleRegistrationIsLoggedAndTheLoadStillSucceeds)
{
    // Two ways to the same error: the host turns the registration down, or it does not offer
    // interface 1, through which the plugin registers. SetUp clears the log once for both runs;
    // the second load starts it afresh.
    for (const auto& arguments : {std::vector<std::wstring>{L"--refuse-registration"},
                                  std::vector<std::wstring>{L"--missing-interface", L"1"}})
    {
        const auto run = GameFolder().run(arguments);
        ASSERT_EQ(run.exit_code, 0u) << run.output;
        EXPECT_TRUE(reported(run.output, "SFSEPlugin_Load returned true")) << run.output;
        EXPECT_TRUE(reported(run.output, "message 2 delivered to 0 listener(s)")) << run.output;
        // The whole log is compared: with no listener registered, message 2 leaves no record.
        EXPECT_EQ(log_records(), (std::vector{opening_record(), refused_registration_record()}));
    }
}

TEST_F(HostRun, ALogFileThatCannotBeOpenedLeavesThePluginOnTheConsole)
{
    fs::create_directories(plugin_log_path()); // a folder where the file should be
    const auto run = GameFolder().run();
    // Removed before the first assertion, since a failing ASSERT leaves the test at once and the
    // folder would stay in the log's place.
    fs::remove(plugin_log_path());

    ASSERT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_NE(run.output.find("] failed to open the log file: Failed opening file "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[HandleOnPostDataLoad] kPostDataLoad"), std::string::npos)
        << run.output;
}

struct InterfaceVersionCase
{
    std::vector<std::wstring> arguments;
    // How many out-of-date warnings the run must log, one for each interface record newer than the
    // plugin knows.
    std::size_t warnings;

    friend void PrintTo(const InterfaceVersionCase& c, std::ostream* out)
    {
        for (const auto& argument : c.arguments)
        {
            *out << fs::path(argument).string() << ' ';
        }
    }
};

class InterfaceVersions : public HostRun, public testing::WithParamInterface<InterfaceVersionCase>
{
};

TEST_P(InterfaceVersions, WarnOnceForEachRecordNewerThanKnownAndUseIt)
{
    const auto run = GameFolder().run(GetParam().arguments);
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_TRUE(reported(run.output, "message 2 delivered to 1 listener(s)")) << run.output;

    std::vector<std::string> expected{opening_record()};
    // The post-data-load record directly after the warnings makes the count exact. With one
    // expected warning, a second one would stand third, where that record belongs, and the
    // comparison would fail.
    expected.insert(expected.end(), GetParam().warnings, out_of_date_record());
    expected.push_back(post_data_load_record());
    EXPECT_EQ(first_log_records(expected.size()), expected);
}

// Interfaces 1, 2 and 4 are known at version 1 and interface 3 at version 2, so "3=2" gives no
// warning and "3=3" gives one. Older versions and missing interfaces give none. Interface 1 is not
// left out here, because the message could then reach no listener.
INSTANTIATE_TEST_SUITE_P(
    Records, InterfaceVersions,
    testing::Values(InterfaceVersionCase{{L"--interface-version", L"1=2"}, 1},
                    InterfaceVersionCase{{L"--interface-version", L"2=2"}, 1},
                    InterfaceVersionCase{{L"--interface-version", L"3=2"}, 0},
                    InterfaceVersionCase{{L"--interface-version", L"3=3"}, 1},
                    InterfaceVersionCase{{L"--interface-version", L"4=2"}, 1},
                    InterfaceVersionCase{
                        {L"--interface-version", L"1=0", L"--interface-version", L"3=1"}, 0},
                    InterfaceVersionCase{{L"--missing-interface", L"4"}, 0},
                    InterfaceVersionCase{{L"--missing-interface", L"2", L"--missing-interface",
                                          L"3", L"--missing-interface", L"4"},
                                         0}));

class FatalPath : public HostRun
{
};

TEST_F(FatalPath, ANullLoadInterfaceEndsTheProcessBeforeAnyLogFileIsMade)
{
    const auto run = GameFolder().run({L"--null-load-interface"});
    EXPECT_EQ(run.exit_code, 1u) << run.output;
    // SetUp removed any earlier log, so a file here would have been made by this run.
    EXPECT_FALSE(fs::exists(plugin_log_path()));
    EXPECT_FALSE(reported(run.output, "SFSEPlugin_Load returned true"));

    const auto box = message_box(run.output);
    ASSERT_TRUE(box) << run.output;
    EXPECT_EQ(box->title, "Corbelwick.dll");
    EXPECT_EQ(box->type, "0"); // MB_OK
    // The needle includes the message because the call's name alone would not tell this failure
    // from others reported the same way.
    EXPECT_EQ(box->text, "SFSE/API.cpp(" +
                             std::to_string(source_line(source_file(L"src/SFSE/API.cpp"),
                                                        "report_and_fail(\"interface is null\")")) +
                             "): interface is null");
}

TEST_F(FatalPath, AFailedModuleNameQueryLeavesTheDefaultTitle)
{
    const auto run = GameFolder().run({L"--null-load-interface", L"--fail-module-file-name"});
    EXPECT_EQ(run.exit_code, 1u) << run.output;
    const auto box = message_box(run.output);
    ASSERT_TRUE(box) << run.output;
    EXPECT_EQ(box->title, "(default)");
}

// The game image's descriptor needs the executable's path and version; without them the load
// ends, in the log and in a message box that says what was missing.
TEST_F(FatalPath, AnIncompleteGameModuleDescriptorEndsTheProcess)
{
    const std::wstring module_cpp = L"src/REL/Module.cpp";
    const std::wstring module_h = L"include/REL/Module.h";
    // Both version failures are reported by this one statement; the cases differ in the reason
    // that follows the executable's path.
    const auto version_line = source_line(
        source_file(module_cpp), "report_and_fail(fmt::format(\"failed to read the version");
    const struct
    {
        // The program that takes the game's place in the folder; two of them are built without the
        // version data the descriptor needs.
        const wchar_t* executable;
        std::vector<std::wstring> arguments;
        std::wstring file;
        int line;
        std::string message; // after "<executable>: " where the executable is named
        bool names_executable;
    } cases[] = {
        {STANDIN_NOVERSION_EXE,
         {},
         module_cpp,
         version_line,
         "it has no version information",
         true},
        {STANDIN_NOPRODUCTVERSION_EXE,
         {},
         module_cpp,
         version_line,
         "its version information has no ProductVersion in block 040904B0",
         true},
        // Without the executable's path there is no module to describe.
        {STANDIN_EXE,
         {L"--fail-module-file-name"},
         module_h,
         source_line(source_file(module_h), "report_and_fail(\"failed to initializing module"),
         "failed to initializing module info with null module base",
         false},
    };
    for (const auto& example : cases)
    {
        const GameFolder game(L"Starfield", example.executable);
        const auto run = game.run(example.arguments);
        EXPECT_EQ(run.exit_code, 1u) << run.output;

        const auto message = example.names_executable
                                 ? "failed to read the version of " + utf8(game.executable()) +
                                       ": " + example.message
                                 : example.message;
        const auto box = message_box(run.output);
        ASSERT_TRUE(box) << run.output;
        const auto file = fs::path(example.file);
        EXPECT_EQ(box->text, "REL/" + file.filename().string() + "(" +
                                 std::to_string(example.line) + "): " + message);
        // The opening record comes first because the log is already open when the descriptor is
        // built, unlike in the null interface case. The critical record repeats the text of the
        // message box.
        EXPECT_EQ(
            log_records(),
            (std::vector{opening_record(), "[SFSE] [critical] [" + file.filename().string() + ":" +
                                               std::to_string(example.line) + "] " + message}));
    }
}
} // namespace

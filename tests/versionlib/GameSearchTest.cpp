// Steam's list of libraries read from its text, and the games found in the places a system names.
#include "VersionlibFixture.h"

#include "search/GameSearch.h"
#include "search/GamingRoot.h"
#include "search/KeyValues.h"

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace versionlib_test
{
namespace
{
using versionlib::key_values_fault;

// The expected libraries are compared by position, so their order here must be that of the entries
// in the text. A text in this table must also be read without a fault, even where it yields no
// library at all.
struct library_case
{
    const char* what;
    std::string text;
    // The second value has three states: true when the entry's apps block has the game's id, false
    // when the block is there without it, and nullopt when the entry has no apps block.
    std::vector<versionlib::steam_library> libraries;
};

// A damaged text must give no libraries at all, even when whole entries come before the damage, so
// a row holds only the fault and its place.
struct damage_case
{
    const char* what;
    std::string text;
    key_values_fault fault;
    std::size_t line;
};

// Steam's own layout: tabs, a block per library, the apps by id with their sizes.
std::string steam_layout(std::string_view newline)
{
    std::string text = "\"libraryfolders\"\n{\n"
                       "\t\"0\"\n\t{\n"
                       "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
                       "\t\t\"label\"\t\t\"\"\n"
                       "\t\t\"contentid\"\t\t\"4242424242424242424\"\n"
                       "\t\t\"totalsize\"\t\t\"0\"\n"
                       "\t\t\"apps\"\n\t\t{\n"
                       "\t\t\t\"228980\"\t\t\"291135105\"\n"
                       "\t\t}\n\t}\n"
                       "\t\"1\"\n\t{\n"
                       "\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n"
                       "\t\t\"apps\"\n\t\t{\n"
                       "\t\t\t\"1716740\"\t\t\"135942626103\"\n"
                       "\t\t}\n\t}\n"
                       "}\n";
    std::string out;
    for (const char c : text)
    {
        // Both branches must be strings, since a line break may become two characters.
        out += c == '\n' ? std::string(newline) : std::string(1, c);
    }
    return out;
}

// The first library's apps block holds only 228980, so it is false rather than nullopt; the second
// holds 1716740, so it is true.
const std::vector<versionlib::steam_library> kSteamLayout = {
    {"C:\\Program Files (x86)\\Steam", false}, {"D:\\SteamLibrary", true}};

std::vector<library_case> library_cases()
{
    const auto steam = steam_layout("\n");
    std::string deep;
    for (int depth = 0; depth < 200; ++depth)
    {
        deep += " { \"k\"";
    }
    // In the escape case a doubled backslash is consumed as a pair before the quote after it is
    // looked at, so the path ending in one still closes where it should, while the backslash in
    // F:\Lib starts no known escape and stays. Keys match in any case. In the older layout an
    // entry is a plain string under a number, and named entries such as ContentStatsID are not
    // taken for libraries. An entry without a path is passed over and is no fault.
    return {
        {"Steam's layout", steam, kSteamLayout},
        {"Steam's layout with CRLF", steam_layout("\r\n"), kSteamLayout},
        {"a byte-order mark first", "\xEF\xBB\xBF" + steam, kSteamLayout},
        {"escaped quotes and backslashes, a lone backslash kept",
         R"("libraryfolders" { "0" { "path" "E:\\Games \"Steam\"\\" } "1" { "path" "F:\Lib" } })",
         {{"E:\\Games \"Steam\"\\", std::nullopt}, {"F:\\Lib", std::nullopt}}},
        {"three libraries, Linux paths, the game in two",
         "\"libraryfolders\" { \"0\" { \"path\" \"/home/deck/.local/share/Steam\" \"apps\" { "
         "\"1716740\" \"1\" } } \"1\" { \"path\" \"/run/media/mmcblk0p1\" \"apps\" { } } \"2\" { "
         "\"path\" \"/mnt/games\" \"apps\" { \"1716740\" \"1\" } } }",
         {{"/home/deck/.local/share/Steam", true},
          {"/run/media/mmcblk0p1", false},
          {"/mnt/games", true}}},
        {"no apps block",
         "\"libraryfolders\"{\"0\"{\"path\"\"D:\\\\Steam\"}}",
         {{"D:\\Steam", std::nullopt}}},
        {"older Steam's list of folders alone, its keys capitalised",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
         "\t\"ContentStatsID\"\t\t\"-123\"\n\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n}\n",
         {{"D:\\SteamLibrary", std::nullopt}}},
        {"words unquoted, comments, conditions and every kind of blank",
         "// Steam's libraries\nlibraryfolders\v{\f0 { Path /mnt/a // the first\r\n APPS "
         "[$LINUX] { 1716740 7 } } }",
         {{"/mnt/a", true}}},
        {"an entry without a path", "\"libraryfolders\" { \"0\" { \"apps\" { } } }", {}},
    };
}
// Damaged texts, each with its fault and the line it is found at.
std::vector<damage_case> damage_cases()
{
    const auto steam = steam_layout("\n");
    // 200 blocks are opened on one line and none is closed. The reader has to stop at its depth
    // limit before it reaches the end of the text, or the fault would be another one than
    // too_deep.
    std::string deep = "\"libraryfolders\"";
    for (int depth = 0; depth < 200; ++depth)
    {
        deep += " { \"k\"";
    }
    using enum key_values_fault;
    return {
        {"cut inside a quote", steam.substr(0, steam.find("SteamLibrary")), unterminated_quote, 16},
        {"cut before the last brace", steam.substr(0, steam.size() - 2), unterminated_block, 22},
        {"a key at the end", "\"libraryfolders\" { } \"extra\"", missing_value, 1},
        {"a key before a closing brace", "\"libraryfolders\" {\n\"0\"\n}", missing_value, 2},
        {"a block where a key belongs", "\"libraryfolders\" {\n{ } }", unexpected_open, 2},
        {"a closing brace too many", "\"libraryfolders\" { }\n}", unexpected_close, 2},
        {"nested too deep", deep, too_deep, 1},
        {"an empty file", "", no_library_list, 1},
        {"another list", "\"config\" { \"path\" \"C:\\\\\" }", no_library_list, 1},
        {"bytes that are no text", std::string("\0\x01\xff{", 4), unterminated_block, 1},
    };
}
} // namespace

TEST(SteamLibraries, ReadsTheListAsSteamWritesItAndNamesTheFaultOfADamagedOne)
{
    for (const auto& c : library_cases())
    {
        SCOPED_TRACE(c.what);
        const auto listed = versionlib::steam_libraries(c.text, versionlib::kStarfieldApp);
        // The sizes must agree before the loop below indexes both lists; a mismatch ends the whole
        // test, not just this case.
        ASSERT_EQ(listed.libraries.size(), c.libraries.size());
        for (std::size_t i = 0; i < c.libraries.size(); ++i)
        {
            EXPECT_EQ(listed.libraries[i].path, c.libraries[i].path);
            EXPECT_EQ(listed.libraries[i].holds_app, c.libraries[i].holds_app);
        }
        EXPECT_FALSE(listed.error);
    }
    for (const auto& c : damage_cases())
    {
        SCOPED_TRACE(c.what);
        const auto listed = versionlib::steam_libraries(c.text, versionlib::kStarfieldApp);
        EXPECT_TRUE(listed.libraries.empty());
        // The error is dereferenced below, so the test stops here when there is none.
        ASSERT_TRUE(listed.error);
        EXPECT_EQ(listed.error->fault, c.fault);
        EXPECT_EQ(listed.error->line, c.line);
    }
}

// Builds small Steam and Xbox trees on disk for the searches. Paths starting with "@" lie under
// the test's own directory, and found() gives them back without the "@", so "@lib2/steamapps" is
// expected as "lib2/steamapps".
class GameSearch : public Versionlib
{
  protected:
    // A game folder at `folder`: the executable is all the search looks for.
    void game(std::string_view folder) const
    {
        fs::create_directories(utf8_path(at(folder)));
        write(std::string(folder) + "/Starfield.exe", "");
    }

    // libraryfolders.vdf in the Steam folder `root`, listing `libraries` (paths under this test's
    // directory), each with Starfield in its apps or not.
    void library_list(std::string_view root,
                      const std::vector<std::pair<std::string, bool>>& libraries) const
    {
        std::string text = "\"libraryfolders\"\r\n{\r\n";
        int index = 0;
        for (const auto& [library, holds] : libraries)
        {
            std::string path;
            // The path goes into a quoted string where a backslash starts an escape, so each one
            // is doubled. This matters on Windows, where make_preferred has turned the slashes
            // into backslashes.
            for (const char c : utf8(fs::path(utf8_path(at(library))).make_preferred()))
            {
                path += c == '\\' ? std::string("\\\\") : std::string(1, c);
            }
            // Doubled braces are fmt's way to write a single one. A library without Starfield
            // still gets an apps block, with another id in it, so the search sees a list that
            // rules the game out and not one that says nothing about it.
            text += fmt::format("\t\"{}\"\r\n\t{{\r\n\t\t\"path\"\t\t\"{}\"\r\n\t\t\"apps\"\r\n"
                                "\t\t{{\r\n\t\t\t\"{}\"\t\t\"1\"\r\n\t\t}}\r\n\t}}\r\n",
                                index++, path, holds ? "1716740" : "228980");
        }
        // A Steam folder given no game of its own, such as "@other", has no steamapps folder yet.
        fs::create_directories(utf8_path(at(std::string(root) + "/steamapps")));
        write(std::string(root) + "/steamapps/libraryfolders.vdf", text + "}\r\n");
    }

    // "test" is the source of the folder, which the search repeats in its messages, as in "from
    // test: not found". The separators are made the platform's own so that paths in messages
    // compare equal.
    versionlib::steam_root root(std::string_view folder) const
    {
        return {fs::path(utf8_path(at(folder))).make_preferred(), "test"};
    }

    // The found games' folders, relative to this test's directory, with slashes.
    std::vector<std::string> found(const versionlib::game_search& search) const
    {
        std::vector<std::string> folders;
        for (const auto& game : search.games)
        {
            // lexically_relative compares spelling only and does not resolve links, so the result
            // shows the name under which a game was reported. The UTF-8 string has another
            // character type, hence the copy by iterators.
            auto relative = fs::path(game.folder).lexically_relative(dir_).generic_u8string();
            folders.emplace_back(relative.begin(), relative.end());
        }
        return folders;
    }
};

TEST_F(GameSearch, FindsTheGameInTheLibrariesSteamListsAndTheXboxAppsFolder)
{
    game("@lib2/steamapps/common/Starfield");
    game("@lib1/steamapps/common/Starfield"); // left behind: Steam lists no Starfield there
    game("@steam/steamapps/common/Starfield");
    game("@X/XboxGames/Starfield/Content");
    fs::create_directories(utf8_path(at("@Y/XboxGames")));
    library_list("@steam", {{"@lib1", false}, {"@lib2", true}, {"@steam", true}});
    // "@lib2" is in both lists and must be searched once. "@other" is not in its own list, yet its
    // folder is searched as a library too.
    library_list("@other", {{"@lib2", true}, {"@missing", true}});

    const versionlib::search_places places{
        .steam = {root("@steam"), root("@other"), root("@absent")},
        .unnamed = {"a place that named no folder"},
        .xbox = {fs::path(utf8_path(at("@X/XboxGames/Starfield/Content"))).make_preferred(),
                 fs::path(utf8_path(at("@Y/XboxGames/Starfield/Content"))).make_preferred()}};
    const auto search = versionlib::search_games(places);

    // Steam's games come first, in the order of the list, and the Xbox app's after them.
    EXPECT_EQ(found(search), (std::vector<std::string>{"lib2/steamapps/common/Starfield",
                                                       "steam/steamapps/common/Starfield",
                                                       "X/XboxGames/Starfield/Content"}));
    ASSERT_EQ(search.games.size(), 3u);
    const auto shown = [this](std::string_view path)
    {
        return utf8(fs::path(utf8_path(at(path))).make_preferred());
    };
    EXPECT_EQ(search.games[0].found, "Starfield in " + shown("@lib2/steamapps/common/Starfield") +
                                         ", found in Steam's library " + shown("@lib2"));
    EXPECT_EQ(search.games[2].found, "Starfield in " + shown("@X/XboxGames/Starfield/Content") +
                                         ", the Xbox app's folder");
    // The order is part of what is checked: places that named no folder, then Steam folders that
    // do not exist, then the libraries without a game, then the Xbox folders. "@absent" therefore
    // comes before "@lib1", although it is the last of the Steam folders given.
    EXPECT_EQ(search.looked,
              (std::vector<std::string>{
                  "a place that named no folder",
                  "Steam's folder " + shown("@absent") + ", from test: not found",
                  "Steam library " + shown("@lib1") + ": Steam lists no Starfield in it",
                  "Steam library " + shown("@missing") + ": no Starfield.exe in " +
                      shown("@missing/steamapps/common/Starfield"),
                  "Steam library " + shown("@other") + ": no Starfield.exe in " +
                      shown("@other/steamapps/common/Starfield"),
                  "the Xbox app's folder " + shown("@Y/XboxGames/Starfield/Content") +
                      ": no Starfield.exe"}));
    EXPECT_TRUE(search.unreadable.empty());
}

TEST_F(GameSearch, NamesADamagedListAndSearchesSteamsOwnLibrary)
{
    game("@steam/steamapps/common/Starfield");
    game("@lib/steamapps/common/Starfield");
    library_list("@steam", {{"@lib", true}});
    const auto list = read("@steam/steamapps/libraryfolders.vdf");
    write("@steam/steamapps/libraryfolders.vdf", list.substr(0, list.size() - 12));

    const auto search = versionlib::search_games({.steam = {root("@steam")}});

    // The game in "@lib" is not found although its entry was complete before the cut: a damaged
    // list counts for nothing. Steam's own folder needs no list to be searched.
    EXPECT_EQ(found(search), (std::vector<std::string>{"steam/steamapps/common/Starfield"}));
    EXPECT_EQ(
        search.unreadable,
        (std::vector<std::string>{
            utf8(fs::path(utf8_path(at("@steam/steamapps/libraryfolders.vdf"))).make_preferred()) +
            " could not be read (line 9: the text ends before a closing brace); the Steam "
            "libraries it lists are not searched"}));
}

#ifdef _WIN32
// Steam writes its folder into the registry in lower case and into its list as the folder is
// named: one folder, searched once.
TEST_F(GameSearch, LooksInAFolderNamedInAnotherCaseOnce)
{
    game("@Steam/steamapps/common/Starfield");
    library_list("@Steam", {{"@Steam", true}});
    auto lower = utf8(fs::path(utf8_path(at("@Steam"))).make_preferred());
    // Only A to Z are changed, so the bytes of other UTF-8 characters in the test's path stay as
    // they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });

    const auto search =
        versionlib::search_games({.steam = {{utf8_path(lower), "test"}, root("@Steam")}});

    // Only the number is checked, since found() works on spelling and a game reported under the
    // lower-case name would not come out relative to the test's directory.
    EXPECT_EQ(search.games.size(), 1u);
    EXPECT_EQ(search.looked,
              (std::vector<std::string>{"Steam's folder " + utf8(root("@Steam").folder) +
                                        ": the same as " + lower}));
}
#else
// The same folders through links, as ~/.steam/steam is one to Steam's folder: each searched and
// each game found once.
TEST_F(GameSearch, LooksInAFolderReachedTwiceOnce)
{
    game("@share/Steam/steamapps/common/Starfield");
    game("@lib/steamapps/common/Starfield");
    fs::create_directories(utf8_path(at("@dot")));
    // A relative link is resolved from the folder that holds it, so this one leads from "@dot" up
    // and into "@share/Steam".
    fs::create_directory_symlink("../share/Steam", utf8_path(at("@dot/steam")));
    fs::create_directory_symlink("lib", utf8_path(at("@lib-link")));
    library_list("@share/Steam", {{"@lib", true}, {"@lib-link", true}, {"@share/Steam", true}});

    const auto search =
        versionlib::search_games({.steam = {root("@dot/steam"), root("@share/Steam")}});

    // The game in Steam's folder is reported under the list's name for it, not under the link
    // "@dot/steam" that was given first. Of "@lib" and "@lib-link" the one listed first gives the
    // name.
    EXPECT_EQ(found(search), (std::vector<std::string>{"lib/steamapps/common/Starfield",
                                                       "share/Steam/steamapps/common/Starfield"}));
    // A second name for a Steam folder is noted here, while a repeated library in the list, such
    // as "@lib-link", is dropped without a note.
    EXPECT_EQ(search.looked, (std::vector<std::string>{"Steam's folder " + at("@share/Steam") +
                                                       ": the same as " + at("@dot/steam")}));
}
#endif

#ifndef _WIN32
// Steam's list is read only when it is a regular file: a pipe in its place, which a plain open
// would wait on for ever, is named as unreadable at once.
TEST_F(GameSearch, NamesAPipeAsTheListWithoutWaitingOnIt)
{
    game("@steam/steamapps/common/Starfield");
    fs::create_directories(utf8_path(at("@steam/steamapps")));
    const auto list = at("@steam/steamapps/libraryfolders.vdf");
    // Without the pipe the search would merely meet a missing list, and the test would not check
    // what it is for.
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);

    // The search runs on its own thread so that the test can notice when it hangs.
    auto searching = std::async(std::launch::async, [&]
                                { return versionlib::search_games({.steam = {root("@steam")}}); });
    if (searching.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
    {
        ADD_FAILURE() << "still waiting after 10 seconds";
        // Opening the pipe for writing releases a reader blocked in its open, and closing it again
        // gives that reader the end of the file. The failure above is therefore one that lets the
        // test go on: returning early would block in the future's destructor, and get() below
        // would never return.
        std::ofstream(list) << "";
    }
    const auto search = searching.get();

    EXPECT_EQ(found(search), (std::vector<std::string>{"steam/steamapps/common/Starfield"}));
    EXPECT_EQ(search.unreadable,
              (std::vector<std::string>{list + " could not be read (it is a pipe, not a regular "
                                               "file); the Steam libraries it lists are not "
                                               "searched"}));
}
#endif

// The Xbox app's .GamingRoot files, as players' drives hold them: the folder names after "RGBX"
// and a field, each ending in a zero; a damaged file names none, and a name that would lead off
// the drive's root is left out.
TEST(GamingRoot, ReadsTheFoldersOfTheFileAndNoneOfADamagedOne)
{
    struct root_case
    {
        const char* file;
        // nullopt means the file could not be understood; an empty list means a sound file that
        // names no folder.
        std::optional<std::vector<std::u16string>> folders;
    };
    const root_case cases[] = {
        {"xboxgames.GamingRoot", std::vector<std::u16string>{u"XboxGames"}},
        {"three-folders.GamingRoot",
         std::vector<std::u16string>{u"XboxGames", u"Games\\Xbox", u"Игры"}},
        {"cut-short.GamingRoot", std::nullopt},
        {"other-start.GamingRoot", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Binary mode keeps the UTF-16 bytes as they are; text mode on Windows could alter those
        // that look like line ends.
        std::ifstream in(utf8_path(std::string(GAMING_ROOT_FIXTURES) + "/" + c.file),
                         std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A fixture that is missing reads as empty, and the damaged cases, which expect nullopt,
        // could then pass without their file.
        ASSERT_FALSE(bytes.empty());

        EXPECT_EQ(versionlib::gaming_root_folders(
                      {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()}),
                  c.folders);
    }
    // The layout's smallest file names nothing; a name without its zero is no name.
    EXPECT_EQ(versionlib::gaming_root_folders(std::as_bytes(std::span("RGBX\1\0\0\0", 8))),
              std::vector<std::u16string>{});
    // The explicit length leaves out the literal's own closing zero: 4 bytes of "RGBX", 4 of the
    // field and 2 for the one UTF-16 unit "G". No zero unit follows, so the whole file counts as
    // damaged.
    EXPECT_EQ(versionlib::gaming_root_folders(std::as_bytes(std::span("RGBX\1\0\0\0G\0", 10))),
              std::nullopt);
}

// XboxGames is looked in on every drive, and each other folder the drive's file names once.
TEST(GamingRoot, LooksInXboxGamesAndEachFolderNamedOnce)
{
    const fs::path root = "D:";
    // Three names give two folders: "xboxgames" is XboxGames in another case and is merged into
    // it, keeping the built-in spelling, and the second "Games" is dropped. The expected paths are
    // joined in the same way, so it does not matter which separator a platform puts after "D:".
    const auto folders = versionlib::xbox_game_folders(root, {u"xboxgames", u"Games", u"Games"});
    EXPECT_EQ(folders, (std::vector<fs::path>{
                           root / fs::path(u"XboxGames") / "Starfield" / "Content",
                           root / fs::path(u"Games") / "Starfield" / "Content",
                       }));
}

TEST_F(GameSearch, FindsTheGameAroundItsDataFolders)
{
    game("@Starfield");
    for (const auto folder : {"@Starfield/Data/SFSE/Plugins", "@Starfield/Other/SFSE/Plugins",
                              "@Starfield/Data/SFSE/Plugins/More", "@Elsewhere"})
    {
        fs::create_directories(utf8_path(at(folder)));
    }
    struct around_case
    {
        const char* folder;
        bool found;
    };
    // The game is found from its own folder or from a step on the path Data/SFSE/Plugins below it.
    // Being near it is not enough: "Other/SFSE/Plugins" is as deep as the real one but has the
    // wrong first step, and "More" is one step too far. The names match in any case, even where
    // the file system tells cases apart and "data/sfse/PLUGINS" was never created.
    for (const auto& c : {around_case{"@Starfield", true}, around_case{"@Starfield/Data", true},
                          around_case{"@Starfield/Data/SFSE", true},
                          around_case{"@Starfield/Data/SFSE/Plugins", true},
                          around_case{"@Starfield/data/sfse/PLUGINS", true},
                          around_case{"@Starfield/Other/SFSE/Plugins", false},
                          around_case{"@Starfield/Data/SFSE/Plugins/More", false},
                          around_case{"@Elsewhere", false}})
    {
        SCOPED_TRACE(c.folder);
        const auto here = fs::path(utf8_path(at(c.folder))).make_preferred();
        const auto around = versionlib::game_folder_around(here);
        // Stops before the empty result of a failed case is dereferenced below.
        ASSERT_EQ(around.has_value(), c.found);
        if (c.found)
        {
            // Compares which folder it is rather than how its path is spelled.
            EXPECT_EQ(versionlib::folder_identity(*around),
                      versionlib::folder_identity(utf8_path(at("@Starfield"))));
        }
    }
}
} // namespace versionlib_test

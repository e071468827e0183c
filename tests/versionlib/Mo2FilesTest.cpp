/*
 * Checks how an MO2 instance is read and turned into one view of the game's folder. The first
 * three tests hand text straight to the readers: read_qt_ini parses it, settings_of takes the
 * folders from the result, and read_mod_list reads a profile's list. The others build real folders
 * under the fixture's dir_, because drive links, the case of names and the stacking of mods depend
 * on what is on disk. In the view a layer lies over those added before it, so the order of the
 * add_layer calls decides which file wins.
 */
#include "mo2/Mo2Files.h"
#include "files/FileQueries.h"
#include "mo2/Mo2Paths.h"
#include "mo2/Mo2View.h"

#include "VersionlibFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace versionlib;
namespace fs = std::filesystem;

struct ini_case
{
    std::string what;
    // The file's text after C++ has undone its own escapes: four backslashes in the source are two
    // in the file, and the reader makes one of them.
    std::string text;
    // [General] gamePath as read, or none when the file is damaged.
    std::optional<std::string> game_path;
    std::size_t fault_line = 0;
};

TEST(Mo2Files, ReadsQtsIniFormAsMo2WritesIt)
{
    // Outside @ByteArray a \x escape is a UTF-16 unit, so \xd83d\xde00 together make U+1F600.
    // Inside it the escape is one byte of UTF-8: \xd0\x98 is the same letter that \x418 gives
    // outside.
    const std::vector<ini_case> cases = {
        {"a plain value", "[General]\ngamePath=C:/Games/Starfield\n", "C:/Games/Starfield"},
        {"@ByteArray with doubled backslashes",
         "[General]\r\ngamePath=@ByteArray(C:\\\\Games\\\\Starfield)\r\n", "C:\\Games\\Starfield"},
        {"quoted, with an escaped quote and a comment after it",
         "[General]\ngamePath=\"D:\\\\My \\\"Games\\\"\\\\Starfield\" ; a note\n",
         "D:\\My \"Games\"\\Starfield"},
        {"\\xHHHH units, a surrogate pair among them",
         "[General]\ngamePath=C:\\\\\\x418\\x433\\x440\\x44b\\xd83d\\xde00\n",
         "C:\\Игры\U0001F600"},
        {"@ByteArray with its UTF-8 bytes escaped", "[General]\ngamePath=@ByteArray(\\xd0\\x98)\n",
         "И"},
        {"raw UTF-8 after a byte-order mark, keys before any section in General",
         "\xEF\xBB\xBFgamePath=Z:\\\\home\\\\Игры\n", "Z:\\home\\Игры"},
        {"a key named with %XX, and its case", "[general]\ngame%50ath=x\n", "x"},
        {"the text ends inside quotes", "[General]\n\ngamePath=\"C:\\\n", std::nullopt, 3},
        {"a section left open", "[General\ngamePath=x\n", std::nullopt, 1},
        {"a line that is no key", "[General]\nStarfield\n", std::nullopt, 2},
        {"no UTF-8", "[General]\ngamePath=\xff\n", std::nullopt, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto read = read_qt_ini(c.text);
        if (!c.game_path)
        {
            // An assertion, because the next line reads through the optional; the same holds for
            // the mod list further down.
            ASSERT_TRUE(read.fault.has_value());
            EXPECT_EQ(read.fault->line, c.fault_line);
            continue;
        }
        ASSERT_FALSE(read.fault.has_value()) << read.fault->line;
        // The same two names are asked for in each row, so the one with "[general]" and
        // "game%50ath" passes only if the section's case is ignored and %50 is decoded to P.
        EXPECT_EQ(read.ini.value("General", "gamePath"), c.game_path);
    }
}

TEST(Mo2Files, TakesTheInstancesFoldersWithTheirDefaults)
{
    const auto read = [](const std::string& text)
    {
        return settings_of(read_qt_ini(text).ini);
    };
    // A missing key gives its default, not an empty string, and without a base directory the
    // folders are bare relative names.
    const auto defaults = read("[General]\ngameName=Starfield\n");
    EXPECT_EQ(defaults.game_name, "Starfield");
    EXPECT_EQ(defaults.profile, "Default");
    EXPECT_EQ(defaults.mods, "mods");
    EXPECT_EQ(defaults.profiles, "profiles");
    EXPECT_EQ(defaults.overwrite, "overwrite");

    // base_directory also goes before a default: profiles has no key here and still becomes
    // D:/MO2/profiles. It replaces %BASE_DIR% in mods, and overwrite, with a drive of its own, is
    // left as it is. Slashes stay as written.
    const auto moved = read("[General]\nselected_profile=@ByteArray(Survival)\n[Settings]\n"
                            "base_directory=D:/MO2\nmod_directory=%BASE_DIR%/mods\n"
                            "overwrite_directory=E:\\\\overwrite\n");
    EXPECT_EQ(moved.profile, "Survival");
    EXPECT_EQ(moved.mods, "D:/MO2/mods");
    EXPECT_EQ(moved.profiles, "D:/MO2/profiles");
    EXPECT_EQ(moved.overwrite, "E:\\overwrite");
}

TEST(Mo2Files, ReadsAProfilesListInItsOrder)
{
    const auto read =
        read_mod_list("# generated\r\n+Corbelwick\r\n-Old\r\n*DLC: Shattered Space\r\n"
                      "+Tools_separator\r\n\r\n");
    ASSERT_FALSE(read.fault.has_value());
    // Six lines, four entries: the comment and the blank line give none, and the others keep the
    // file's order.
    ASSERT_EQ(read.mods.size(), 4u);
    EXPECT_EQ(read.mods[0].name, "Corbelwick");
    EXPECT_EQ(read.mods[0].is, mod_entry::state::enabled);
    EXPECT_EQ(read.mods[1].is, mod_entry::state::disabled);
    EXPECT_EQ(read.mods[2].is, mod_entry::state::foreign);
    EXPECT_FALSE(read.mods[2].separator);
    // It has the same + as an enabled mod, so only its name can tell that it is a separator.
    EXPECT_TRUE(read.mods[3].separator);

    // An unknown mark, a mark without a name, and a name that breaks off inside a UTF-8 sequence,
    // each reported with its own line counted from 1.
    for (const auto& [text, line] : std::vector<std::pair<std::string, std::size_t>>{
             {"+a\n?b\n", 2}, {"+\n", 1}, {"+a\n+\xc3\n", 2}})
    {
        const auto damaged = read_mod_list(text);
        ASSERT_TRUE(damaged.fault.has_value()) << text;
        EXPECT_EQ(damaged.fault->line, line) << text;
    }
}

class Mo2Paths : public versionlib_test::Versionlib
{
};

#ifndef _WIN32
// Each drive letter as the prefix's dosdevices link says, relative links and names in another
// case included; no prefix known: Z: alone, as the root.
TEST_F(Mo2Paths, MakesWindowsPathsLinuxPathsThroughThePrefixsDrives)
{
    const auto prefix = dir_ / "pfx";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games" / "Starfield");
    // This link is relative to dosdevices itself, while the one for d: is absolute; both have to
    // resolve.
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink(dir_, prefix / "dosdevices" / "d:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    EXPECT_EQ(prefix_around(prefix / "drive_c" / "Games"), prefix);

    // Made canonical because the answer comes through the drive's link: if the test's folder were
    // itself reached by a link, the same folder could have two spellings and compare unequal.
    const auto games = fs::canonical(prefix / "drive_c" / "Games");
    // The names come back as the disk spells them, not as they were asked for.
    EXPECT_EQ(linux_path("C:\\games\\STARFIELD", {}, prefix), games / "Starfield");
    EXPECT_EQ(linux_path("c:/Games/Starfield", {}, prefix), games / "Starfield");
    EXPECT_EQ(linux_path("D:\\pfx", {}, prefix), fs::canonical(dir_) / "pfx");
    EXPECT_EQ(linux_path("Z:\\tmp", {}, prefix), fs::path("/tmp"));
    EXPECT_EQ(linux_path("E:\\nowhere", {}, prefix), std::nullopt);
    // A path without a drive is taken from the second argument; a drive without a link and a
    // network share give none.
    EXPECT_EQ(linux_path("mods", "/base", prefix), fs::path("/base/mods"));
    EXPECT_EQ(linux_path("\\\\server\\share", {}, prefix), std::nullopt);
    EXPECT_EQ(linux_path("Z:\\tmp", {}, {}), fs::path("/tmp"));
    EXPECT_EQ(linux_path("C:\\Games", {}, {}), std::nullopt);
}
#endif

// The view: the highest layer wins a name, whatever its case; a folder lists each name once;
// a mod's Root stands for the game's folder; a lower file of that name is hidden.
TEST_F(Mo2Paths, TheViewTakesEachNameFromTheHighestLayer)
{
    const auto put = [&](const fs::path& path)
    {
        fs::create_directories((dir_ / path).parent_path());
        const auto name = versionlib_test::utf8(path);
        write(fmt::format("@{}", name), name);
    };
    put("game/Data/SFSE/Plugins/a.dll");
    put("game/Data/SFSE/Plugins/b.dll");
    put("mods/low/sfse/plugins/A.DLL");
    put("mods/high/SFSE/Plugins/a.dll");
    put("mods/high/Root/sfse_loader.exe");
    put("mods/off/SFSE/Plugins/c.dll");
    // The game's folder is the lowest layer. With the two add_layer calls swapped, low would win
    // a.dll.
    data_view view(dir_ / "game");
    view.add_layer({.is = view_source::kind::mod, .mod = "low"}, dir_ / "mods" / "low");
    view.add_layer({.is = view_source::kind::mod, .mod = "high"}, dir_ / "mods" / "high");
    view.add_unticked("off", dir_ / "mods" / "off");

    const auto plugins = fs::path("Data") / "SFSE" / "Plugins";
    // A mod's folder stands for Data: this name is answered by SFSE/Plugins/a.dll inside the mod,
    // with no Data in its path.
    const auto a = view.find(plugins / "a.dll");
    EXPECT_EQ(a.from.mod, "high");
    EXPECT_EQ(a.path, dir_ / "mods" / "high" / "SFSE" / "Plugins" / "a.dll");
    const auto hidden = view.hidden(plugins / "a.dll");
    // The files beneath the winner, from the highest down and without the winner itself. The one
    // in low counts although it is spelled sfse/plugins/A.DLL.
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0].from.mod, "low");
    EXPECT_EQ(hidden[1].from.is, view_source::kind::game);
    EXPECT_EQ(view.find(plugins / "b.dll").from.is, view_source::kind::game);
    EXPECT_EQ(view.find("sfse_loader.exe").from.mod, "high");
    // No layer holds c.dll, and the answer is then the game's, so this source does not prove that
    // the file exists. The unticked mod is no layer and shows only in unticked_holding.
    EXPECT_EQ(view.find(plugins / "c.dll").from.is, view_source::kind::game);
    EXPECT_EQ(view.unticked_holding(plugins / "c.dll"), std::vector<std::string>{"off"});

    std::vector<std::string> names;
    for (const auto& entry : view.entries(plugins))
    {
        names.push_back(versionlib_test::utf8(entry.path.filename()) + " " + entry.from.mod);
    }
    // The game's files have no mod name, hence the space at the end of "b.dll ". The unticked
    // mod's c.dll is not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"a.dll high", "b.dll "}));
}

// Names that differ only in the case of a letter beyond ASCII are one name too, as Windows
// upper-cases them: one file in the folder, the higher mod's, the lower one's hidden.
TEST_F(Mo2Paths, TheViewComparesNamesAsWindowsDoes)
{
    const auto put = [&](const fs::path& path)
    {
        fs::create_directories((dir_ / path).parent_path());
        const auto name = versionlib_test::utf8(path);
        write(fmt::format("@{}", name), name);
    };
    // The spellings differ in the case of Č and Š too, so folding ASCII letters alone would leave
    // two files.
    const auto low = fs::path(u8"\u010ce\u0161tina.dll");  // Čeština.dll
    const auto high = fs::path(u8"\u010dE\u0160TINA.dll"); // čEŠTINA.dll
    put(fs::path("mods") / "low" / "SFSE" / "Plugins" / low);
    put(fs::path("mods") / "high" / "SFSE" / "Plugins" / high);
    fs::create_directories(dir_ / "game" / "Data");
    data_view view(dir_ / "game");
    view.add_layer({.is = view_source::kind::mod, .mod = "low"}, dir_ / "mods" / "low");
    view.add_layer({.is = view_source::kind::mod, .mod = "high"}, dir_ / "mods" / "high");
    view.list_mods();

    const auto plugins = fs::path("Data") / "SFSE" / "Plugins";
    // Asked for in the lower mod's spelling, and still answered with the higher mod's file.
    const auto found = view.find(plugins / low);
    EXPECT_EQ(found.from.mod, "high");
    EXPECT_EQ(found.path.parent_path(), dir_ / "mods" / "high" / "SFSE" / "Plugins");
    // Only the folder is compared above, so this makes sure that the path names a file that is
    // really there.
    EXPECT_TRUE(is_file(found.path));
    const auto hidden = view.hidden(plugins / low);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].from.mod, "low");
    EXPECT_EQ(hidden[0].path.parent_path(), dir_ / "mods" / "low" / "SFSE" / "Plugins");
    const auto entries = view.entries(plugins);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].from.mod, "high");
}
} // namespace

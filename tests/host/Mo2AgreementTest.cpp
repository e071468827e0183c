#include "StandIn.h"

#include "support/GameVersion.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// With Mod Organizer 2, versionlib check judges the view an instance gives the game it starts;
// the stand-in, given that view's files in its Data folder (as MO2 shows them to the game it
// starts), patches exactly when check says OK. The plugin and the address library the stand-in
// writes lie in mods of the instance, ticked or not as each case says.
namespace
{
namespace fs = std::filesystem;

struct Mo2Case
{
    std::string name;
    std::string mod_list; // modlist.txt: the first line the highest priority
    bool plugin_in_overwrite = false;
    bool patches;

    friend void PrintTo(const Mo2Case& c, std::ostream* out) { *out << c.name; }
};

class Mo2Agreement : public testing::TestWithParam<Mo2Case>
{
};

void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A path in @ByteArray(...) as MO2 writes it: backslashes doubled.
std::string byte_array(const fs::path& path)
{
    std::string out;
    for (const char c : utf8(path.lexically_normal().make_preferred()))
    {
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return "@ByteArray(" + out + ")";
}

// The files the game sees started from MO2: each ticked mod's, from the lowest priority up, then
// overwrite's, over the game's own Data.
void deploy(const fs::path& instance, const std::string& mod_list, const fs::path& data)
{
    std::vector<std::string> ticked;
    std::size_t at = 0;
    while (at < mod_list.size())
    {
        const auto end = mod_list.find('\n', at);
        const auto line = mod_list.substr(at, end - at);
        if (line.starts_with('+'))
        {
            ticked.insert(ticked.begin(), line.substr(1));
        }
        at = end == std::string::npos ? mod_list.size() : end + 1;
    }
    const auto over = [&](const fs::path& folder)
    {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            const auto target = data / entry.path().lexically_relative(folder);
            if (entry.is_directory())
            {
                fs::create_directories(target);
            }
            else
            {
                fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
            }
        }
    };
    for (const auto& mod : ticked)
    {
        over(instance / "mods" / fs::u8path(mod));
    }
    over(instance / "overwrite");
}

TEST_P(Mo2Agreement, CheckSaysOkExactlyWhenTheGameStartedFromMo2Patches)
{
    const auto& c = GetParam();
    const GameFolder game;
    // SFSE's loader and its runtime, programs Windows would start and load: the stand-in is the
    // host, so any such files do.
    fs::copy_file(STANDIN_EXE, game.path() / L"sfse_loader.exe");
    fs::copy_file(STEAM_API_DLL, game.path() / fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0],
                                                           kGameVersion[1], kGameVersion[2]));
    // A first start writes the stand-in's own address library; then the plugin and the library
    // move into mods of the instance, and the game's Data holds neither.
    ASSERT_EQ(game.run({L"--language", L"fr"}).exit_code, 0u);
    const auto plugins = game.path() / L"Data" / L"SFSE" / L"Plugins";
    const auto instance = game.path().parent_path() / L"MO2";
    const auto library_mod = instance / L"mods" / L"Address Library" / L"SFSE" / L"Plugins";
    const auto plugin_mod = c.plugin_in_overwrite
                                ? instance / L"overwrite" / L"SFSE" / L"Plugins"
                                : instance / L"mods" / L"Corbelwick" / L"SFSE" / L"Plugins";
    fs::create_directories(library_mod);
    fs::create_directories(plugin_mod);
    fs::create_directories(instance / L"overwrite");
    for (const auto& entry : fs::directory_iterator(plugins))
    {
        const auto name = entry.path().filename();
        fs::rename(entry.path(), (name == L"Corbelwick.dll" ? plugin_mod : library_mod) / name);
    }
    write_text(instance / L"ModOrganizer.ini",
               "[General]\ngameName=Starfield\ngamePath=" + byte_array(game.path()) +
                   "\nselected_profile=@ByteArray(Default)\n");
    write_text(instance / L"profiles" / L"Default" / L"modlist.txt", c.mod_list);

    const auto checked = game.run_program(VERSIONLIB_EXE, {L"check", L"--mo2", instance.wstring()});

    deploy(instance, c.mod_list, game.path() / L"Data");
    fs::remove(plugin_log_path());
    const auto played = game.run({L"--language", L"fr", L"--keep-address-library"});
    const bool patched =
        played.exit_code == 0 &&
        reported(played.output, "game after: PlayerNameAndAddressGetter byte 2 returns 2");

    EXPECT_EQ(patched, c.patches) << played.output;
    EXPECT_EQ(checked.exit_code, patched ? 0u : 1u) << checked.output;
}

INSTANTIATE_TEST_SUITE_P(
    Views, Mo2Agreement,
    testing::Values(Mo2Case{"BothTicked", "+Address Library\n+Corbelwick\n", false, true},
                    Mo2Case{"LibraryUnticked", "-Address Library\n+Corbelwick\n", false, false},
                    Mo2Case{"PluginUnticked", "+Address Library\n-Corbelwick\n", false, false},
                    Mo2Case{"PluginInOverwrite", "+Address Library\n", true, true},
                    Mo2Case{"SeparatorsAndForeignLines",
                            "+Address Library\n-Tools_separator\n*DLC: Shattered Space\n"
                            "+Corbelwick\n",
                            false, true}),
    [](const auto& info) { return info.param.name; });
} // namespace

// versionlib check as a player runs it, on game folders shaped like real ones: a good folder,
// then the same with 2,000 other DLLs in Data\SFSE\Plugins, with five DLLs of 200 MB there
// (sparse files: their headers and records are all a check may read), and a game that Mod
// Organizer 2 starts with 2,000 mods, the plugin and the library in two of them. Each figure is the
// median wall time of a whole run of the program, beside the good folder's from the same run, with
// the peak memory of the process. The folders are made in a temporary folder, removed at the end.
//   versionlib_check_benchmark VERSIONLIB [RUNS]

#include "PluginImage.h"
#include "REL/ImageLayout.h"
#include "REL/LibraryEncoder.h"
#include "SFSE/PluginVersionData.h"
#include "game/IDs.h"
#include "support/GameVersion.h"
#include "support/VersionResourceImage.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string text_of(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::uint32_t packed(const REL::Version& version)
{
    return SFSE::PackVersion(version[0], version[1], version[2], version[3]);
}

// An address library of 500,000 entries, most of them one pointer after the one before, as the
// real ones mostly are; the plugin's six ids at places that fit the game's sections.
std::string address_library(const REL::image_layout& game)
{
    const auto first = [&](std::uint32_t flags)
    {
        return *std::find_if(game.sections.begin(), game.sections.end(),
                             [&](const REL::image_section& section)
                             { return (section.characteristics & flags) == flags; });
    };
    const auto code = first(pe_image::kCode | pe_image::kExecute);
    const auto data = first(pe_image::kInitializedData | pe_image::kWrite);
    // Ids 1 to 499,997 and the plugin's three above them: 500,000 in all, in order.
    std::vector<REL::database::entry_t> entries;
    for (std::uint64_t id = 1; id <= 499'997; ++id)
    {
        entries.push_back({id, 0x1000 + 8 * id});
    }
    for (const auto& used : game::kUsedIds)
    {
        if (used.id > entries.size())
        {
            entries.push_back({used.id, 0});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& left, const auto& right) { return left.id < right.id; });
    for (auto& entry : entries)
    {
        if (const auto* used = game::find_used_object(entry.id))
        {
            entry.offset = used->kind == game::object_kind::variable ? data.virtual_address
                                                                     : code.virtual_address;
        }
    }
    return text_of(REL::database::encode_file(kGameVersion, 8, "bench", entries));
}

// A Steam copy of the game where every layer holds, and an empty Documents folder beside it.
void good_game(const fs::path& folder)
{
    const auto version = kGameVersion.text(".");
    const auto library = address_library_name(true);
    const auto executable =
        pe_image::as_amd64_program(pe_image::executable_with_version(pe_image::game_version_info(
                                       std::u16string(version.begin(), version.end()))),
                                   false);
    const auto plugins = folder / "Data" / "SFSE" / "Plugins";
    write(folder / "Starfield.exe", text_of(executable));
    write(folder / "steam_api64.dll", "");
    write(folder / "sfse_loader.exe", text_of(executable));
    write(folder /
              fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0], kGameVersion[1], kGameVersion[2]),
          pe_image::plugin_dll({.name = "", .export_name = "StartSFSE"}));
    write(plugins / "Corbelwick.dll",
          pe_image::plugin_dll({.game_versions = {packed(kGameVersion)}}));
    write(plugins / std::string(library.begin(), library.end()),
          address_library(*REL::read_image_layout(executable)));
    fs::create_directories(folder.parent_path() / (folder.filename().string() + "-documents"));
}

// The good game with its plugin and library moved out of its own Data, and a Mod Organizer 2
// instance beside it that starts it with 2,000 mods of the kinds players tick (a plugin of
// another SFSE mod now and then, a separator every 50, every tenth unticked), the plugin and
// the library in two mods of their own. The instance's folder.
fs::path managed_game(const fs::path& folder)
{
    good_game(folder);
    const auto plugins = fs::path("SFSE") / "Plugins";
    const auto library = address_library_name(true);
    const auto instance = folder.parent_path() / (folder.filename().string() + "-mo2");
    const auto mods = instance / "mods";
    fs::create_directories(mods / "Corbelwick" / plugins);
    fs::create_directories(mods / "Address Library" / plugins);
    fs::rename(folder / "Data" / plugins / "Corbelwick.dll",
               mods / "Corbelwick" / plugins / "Corbelwick.dll");
    fs::rename(folder / "Data" / plugins / std::string(library.begin(), library.end()),
               mods / "Address Library" / plugins / std::string(library.begin(), library.end()));
    std::string list = "# This file was automatically generated by Mod Organizer.\n"
                       "+Corbelwick\n+Address Library\n";
    for (int index = 0; index < 2000; ++index)
    {
        const auto name = fmt::format("Mod {:04}", index);
        const auto mod = mods / name;
        write(mod / fmt::format("mod{:04}.esm", index), "TES4");
        write(mod / "textures" / "armor" / "body_d.dds", "DDS ");
        write(mod / "meshes" / "armor" / "body.nif", "NIF");
        if (index % 100 == 0)
        {
            write(mod / plugins / fmt::format("Other{:04}.dll", index),
                  pe_image::plugin_dll({.name = fmt::format("Other{:04}", index)}));
        }
        list += fmt::format("{}{}\n", index % 10 == 9 ? '-' : '+', name);
        if (index % 50 == 0)
        {
            list += fmt::format("+Part {}_separator\n", index / 50);
        }
    }
    write(instance / "profiles" / "Default" / "modlist.txt", list);
    fs::create_directories(instance / "overwrite");
    write(instance / "ModOrganizer.ini",
          "[General]\ngameName=Starfield\ngamePath=" + folder.string() +
              "\nselected_profile=@ByteArray(Default)\n");
    return instance;
}

struct measured
{
    double seconds;
    long peak_kib;
};

// The median of `runs` runs of `versionlib check FOLDER --documents ... MORE`, and the largest
// peak.
measured check(const std::string& versionlib, const fs::path& folder, int runs,
               const std::vector<std::string>& more = {})
{
    const auto documents = folder.parent_path() / (folder.filename().string() + "-documents");
    std::vector<std::string> words{versionlib, "check", folder.string(), "--documents",
                                   documents.string()};
    words.insert(words.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<double> times;
    long peak = 0;
    for (int run = 0; run < runs; ++run)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (posix_spawn(&child, versionlib.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        {
            std::fprintf(stderr, "cannot run %s\n", versionlib.c_str());
            std::exit(1);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
        peak = std::max(peak, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            std::fprintf(stderr, "%s: check did not say OK (status %d)\n", folder.string().c_str(),
                         status);
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], peak};
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: versionlib_check_benchmark VERSIONLIB [RUNS]\n");
        return 2;
    }
    const std::string versionlib = fs::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    std::random_device random;
    const auto root = fs::temp_directory_path() / fmt::format("versionlib-bench-{:08x}", random());
    fs::create_directories(root);

    int failed = 0;
    {
        const auto good = root / "good";
        good_game(good);

        const auto many = root / "many";
        good_game(many);
        for (int index = 0; index < 2000; ++index)
        {
            write(many / "Data" / "SFSE" / "Plugins" / fmt::format("OtherMod{:04}.dll", index),
                  pe_image::plugin_dll({.name = fmt::format("OtherMod{:04}", index)}));
        }

        const auto large = root / "large";
        good_game(large);
        for (int index = 0; index < 5; ++index)
        {
            const auto dll =
                large / "Data" / "SFSE" / "Plugins" / fmt::format("Large{}.dll", index);
            write(dll, pe_image::plugin_dll({.name = fmt::format("Large{}", index)}));
            fs::resize_file(dll, 200'000'000); // sparse: nothing past the headers is written
        }

        const auto managed = root / "managed";
        const auto instance = managed_game(managed);

        const auto baseline = check(versionlib, good, runs);
        std::printf("%-36s %10s %8s %12s\n", "versionlib check of", "median", "ratio",
                    "peak memory");
        const auto row = [&](const char* what, const measured& figure)
        {
            const double ratio = figure.seconds / baseline.seconds;
            std::printf("%-36s %8.2f ms %7.2fx %8.1f MiB\n", what, figure.seconds * 1000, ratio,
                        figure.peak_kib / 1024.0);
            // The targets: within 3 times the good folder's time, under 32 MiB.
            if (ratio > 3 || figure.peak_kib >= 32 * 1024)
            {
                std::printf("  over the target (3x, 32 MiB)\n");
                ++failed;
            }
        };
        row("the good folder", baseline);
        row("2,000 other DLLs", check(versionlib, many, runs));
        row("five 200 MB DLLs", check(versionlib, large, runs));
        row("MO2, 2,000 mods", check(versionlib, managed, runs, {"--mo2", instance.string()}));
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    // A figure over its target is said above; the other measures of make bench still run.
    if (failed != 0)
    {
        std::printf("%d figure(s) over the target\n", failed);
    }
    return 0;
}

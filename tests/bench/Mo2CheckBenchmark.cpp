// versionlib check of a game that Mod Organizer 2 starts with 2,000 mods, against the check of
// the same game with its files in its own folder: the view looks up only the paths the layers
// read, in each mod, so the ratio stays small (the target is 3x at most). Both games hold a
// library of real size; the mods hold files of the kinds mods hold, few of them SFSE plugins.

#include "Versionlib.h"

#include "PluginImage.h"
#include "REL/ImageLayout.h"
#include "REL/LibraryEncoder.h"
#include "game/IDs.h"
#include "support/GameVersion.h"
#include "support/PeImage.h"
#include "support/VersionResourceImage.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace db = REL::database;

// Mod numbers are padded to four digits, 0000 to 1999. The benchmark's name in main spells the
// count out, so it has to change with this.
constexpr int kMods = 2000;
constexpr std::uint32_t kLibraryEntries = 500'000;

void write(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string text_of(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A library that fits the executable: the plugin's ids where their objects lie, among ids of
// every other kind in the code.
std::string fitting_library(const std::vector<std::byte>& executable)
{
    const auto image = REL::read_image_layout(executable);
    // Picks the first section that has every bit of flags and no bit of without. Having only some
    // of the wanted bits isn't enough, hence the comparison with flags and not with zero.
    const auto first = [&](std::uint32_t flags, std::uint32_t without)
    {
        return *std::find_if(image->sections.begin(), image->sections.end(),
                             [&](const auto& section) {
                                 return (section.characteristics & flags) == flags &&
                                        (section.characteristics & without) == 0;
                             });
    };
    const auto code = first(pe_image::kCode | pe_image::kExecute, 0);
    const auto data = first(pe_image::kInitializedData | pe_image::kWrite, pe_image::kExecute);
    using namespace game::id;
    // Several offsets sit on the edges of their sections: the first byte, the last 8 bytes of the
    // data, the last byte of the code.
    std::vector<db::entry_t> entries = {
        {GameSettingCollection, data.virtual_address},
        {INISettingCollection, data.virtual_address + data.virtual_size - 8},
        {INIPrefSettingCollection, data.virtual_address + 8},
        {LookupGameSetting, code.virtual_address},
        {LanguageCodeToIndex, code.virtual_address + code.virtual_size - 1},
        {PlayerNameAndAddressGetter, code.virtual_address + code.virtual_size - 100},
    };
    // The six entries above count towards the total, so this adds 499,994, with ids 1,000,000 to
    // 1,499,993.
    for (std::uint64_t id = 1'000'000; entries.size() < kLibraryEntries; ++id)
    {
        // The remainder keeps the offset inside the code section however high the id. In a section
        // of 4,096 bytes, id 1,000,000 lands at 16,000,000 % 4,096 = 1,024 and the next id at
        // 1,040.
        entries.push_back({id, code.virtual_address + (id * 16) % code.virtual_size});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& l, const auto& r) { return l.id < r.id; });
    return text_of(db::encode_file(kGameVersion, 8, "", entries));
}

struct fixture
{
    fs::path root;
    // check() gets views of these strings, not copies, so they must outlive each run; the static
    // fixture in games() does.
    std::string plain, managed, documents, instance;
};

// The two games, the instance of the second with its mods, and an empty Documents folder.
const fixture& games()
{
    // Made on the first call only. The benchmark library may call a function several times while
    // it settles on an iteration count, and each call gets the same folders. Both functions call
    // games() before the timed loop, so making the files isn't measured.
    static const fixture made = []
    {
        fixture f;
        std::random_device random;
        f.root = fs::temp_directory_path() / fmt::format("mo2-bench-{:08x}", random());
        const auto executable = pe_image::as_amd64_program(
            pe_image::executable_with_version(pe_image::game_version_info(
                std::u16string(kGameVersion.text(".").begin(), kGameVersion.text(".").end()))),
            false);
        const auto plugin = pe_image::plugin_dll(
            {.game_versions = {SFSE::PackVersion(kGameVersion[0], kGameVersion[1], kGameVersion[2],
                                                 kGameVersion[3])}});
        const auto library = fitting_library(executable);
        const auto library_name = fs::path(address_library_name(true)).filename();
        const auto runtime =
            fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0], kGameVersion[1], kGameVersion[2]);
        // What both games have in common. The plugin and the library are written further down from
        // the same bytes, to Data for the plain game and to two mods for the managed one, whose
        // own Data gets neither.
        for (const auto* name : {"plain", "managed"})
        {
            const auto game = f.root / name;
            write(game / "Starfield.exe", text_of(executable));
            write(game / "steam_api64.dll", "");
            // Programs Windows would start and load, as the checker asks of them.
            write(game / "sfse_loader.exe", text_of(executable));
            write(game / runtime, pe_image::plugin_dll({.name = "", .export_name = "StartSFSE"}));
            write(game / "Data" / "Starfield.esm", "TES4");
        }
        const auto plugins = fs::path("SFSE") / "Plugins";
        write(f.root / "plain" / "Data" / plugins / "Corbelwick.dll", plugin);
        write(f.root / "plain" / "Data" / plugins / library_name, library);

        const auto instance = f.root / "MO2";
        std::string list = "# This file was automatically generated by Mod Organizer.\n";
        for (int index = 0; index < kMods; ++index)
        {
            const auto name = fmt::format("Mod {:04}", index);
            const auto mod = instance / "mods" / name;
            write(mod / fmt::format("mod{:04}.esm", index), "TES4");
            write(mod / "textures" / "armor" / "body_d.dds", "DDS ");
            write(mod / "meshes" / "armor" / "body.nif", "NIF");
            if (index % 100 == 0)
            {
                // Another SFSE plugin now and then, as mods bring theirs.
                write(mod / plugins / fmt::format("Other{:04}.dll", index), "MZ");
            }
            // Indexes ending in 9 are unticked, 200 of the 2,000. The mods with a DLL are
            // multiples of 100, so all 20 of them stay ticked.
            list += fmt::format("{}{}\n", index % 10 == 9 ? '-' : '+', name);
            if (index % 50 == 0)
            {
                list += fmt::format("+Part {}_separator\n", index / 50);
            }
        }
        write(instance / "mods" / "Corbelwick" / plugins / "Corbelwick.dll", plugin);
        write(instance / "mods" / "Address Library" / plugins / library_name, library);
        // Put in front after the loop, so the two mods with the plugin and the library come before
        // the header line and the other mods.
        list = "+Corbelwick\n+Address Library\n" + list;
        write(instance / "profiles" / "Default" / "modlist.txt", list);
        fs::create_directories(instance / "overwrite");
        // gamePath has to name the managed game, and selected_profile the folder under profiles
        // that holds the list written above.
        write(instance / "ModOrganizer.ini",
              "[General]\ngameName=Starfield\ngamePath=" + (f.root / "managed").string() +
                  "\nselected_profile=@ByteArray(Default)\n");
        fs::create_directories(f.root / "Documents");
        f.plain = (f.root / "plain").string();
        f.managed = (f.root / "managed").string();
        f.documents = (f.root / "Documents").string();
        f.instance = instance.string();
        return f;
    }();
    return made;
}

void check(benchmark::State& state, const std::vector<std::string_view>& args)
{
    for (auto _ : state)
    {
        std::ostringstream out, err;
        const int status = versionlib::run_versionlib(args, out, err);
        // A check that fails may end early and look fast, so it is reported as an error with its
        // output. SkipWithError doesn't leave the loop by itself, hence the break.
        if (status != 0)
        {
            state.SkipWithError(("check failed: " + out.str() + err.str()).c_str());
            break;
        }
        benchmark::DoNotOptimize(out);
    }
}

void plain_game(benchmark::State& state)
{
    const auto& f = games();
    check(state, {"check", f.plain, "--documents", f.documents});
}

void game_with_2000_mods(benchmark::State& state)
{
    const auto& f = games();
    check(state, {"check", f.managed, "--documents", f.documents, "--mo2", f.instance});
}

// Keeps the mean real time of each, for the ratio printed after them.
class ratio_reporter : public benchmark::ConsoleReporter
{
  public:
    // The base class still prints its usual table. The time kept is per iteration, in the run's
    // own unit; both benchmarks are registered in milliseconds, so the unit cancels out in the
    // ratio.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            (run.benchmark_name().starts_with("plain") ? plain : managed) =
                run.GetAdjustedRealTime();
        }
    }
    // Zero means that no time was reported, for instance because a command-line filter left the
    // benchmark out.
    double plain = 0, managed = 0;
};
} // namespace

int main(int argc, char** argv)
{
    // ratio_reporter tells the two benchmarks apart by the word this name starts with, so the
    // other name must not start with it.
    benchmark::RegisterBenchmark("plain game folder", plain_game)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MO2, 2000 mods", game_with_2000_mods)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times of 5 ms and 12 ms print 2.40x; without a plain time the figure is 0.00x, not a
    // division by zero. The ratio has no effect on the exit status.
    std::cout << fmt::format("MO2 with {} mods against the plain game folder: {:.2f}x (target: "
                             "3x at most)\n",
                             kMods, reporter.plain > 0 ? reporter.managed / reporter.plain : 0.0);
    std::error_code ignored;
    fs::remove_all(games().root, ignored);
    return 0;
}

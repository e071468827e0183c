#pragma once

#include "support/FakeGame.h"

#include <windows.h>

#include <filesystem>

// The address library of this process, whose executable stands for the game: the fake game's
// ids, in a working directory of its own. The plugin loads it once per process, so every test
// that resolves ids shares it.
inline const std::filesystem::path& use_fake_game_library()
{
    static const std::filesystem::path library = []
    {
        namespace fs = std::filesystem;
        const auto folder = fs::temp_directory_path() /
                            (L"corbelwick-plugin-" + std::to_wstring(GetCurrentProcessId()));
        const auto path = folder / L"Data" / L"SFSE" / L"Plugins" / L"versionlib-1-10-32-0-1.bin";
        const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
        fake_game::write_address_library(path, fake_game::address_library_entries(base));
        fs::current_path(folder);
        return path;
    }();
    return library;
}

#pragma once

#include "support/FakeGame.h"
#include "support/GameVersion.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

// A folder of this process's own under %TEMP%, the working directory while it lasts. Windows
// keeps the current directory from being removed, so the one before comes back first.
class FakeGameFolder
{
  public:
    FakeGameFolder()
        : previous_(std::filesystem::current_path()),
          folder_(std::filesystem::temp_directory_path() /
                  (L"corbelwick-plugin-" + std::to_wstring(GetCurrentProcessId())))
    {
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~FakeGameFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    FakeGameFolder(const FakeGameFolder&) = delete;
    FakeGameFolder& operator=(const FakeGameFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The address library of this process, whose executable stands for the game: the fake game's
// ids, in a working directory of its own that goes when the process exits. The plugin loads it
// once per process, so every test that resolves ids shares it.
inline const std::filesystem::path& use_fake_game_library()
{
    static const FakeGameFolder folder;
    static const std::filesystem::path library = []
    {
        const auto path =
            folder.path() / L"Data" / L"SFSE" / L"Plugins" / address_library_name(false);
        const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
        fake_game::write_address_library(path, fake_game::address_library_entries(base));
        return path;
    }();
    return library;
}

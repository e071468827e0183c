#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A game folder of its own for one test: the stand-in as Starfield.exe and the built plugin in
// Data\SFSE\Plugins, removed again when the test ends.
class GameFolder
{
  public:
    explicit GameFolder(const std::wstring& name = L"Starfield",
                        const wchar_t* executable = STANDIN_EXE);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    struct Run
    {
        DWORD exit_code;
        std::string output; // the stand-in's report and anything the plugin printed
    };
    // Starts Starfield.exe in this folder with `arguments` and waits for it.
    Run run(const std::vector<std::wstring>& arguments = {}) const;

    const std::filesystem::path& path() const { return game_; }
    std::filesystem::path executable() const { return game_ / L"Starfield.exe"; }

  private:
    std::filesystem::path root_;
    std::filesystem::path game_;
};

// The plugin's log file under the Documents folder, and its content when there is one.
std::filesystem::path plugin_log_path();
std::optional<std::string> read_plugin_log();

// The lines of a text, each without its ending; `ending` must close every line.
std::vector<std::string> split_lines(const std::string& text, const std::string& ending);

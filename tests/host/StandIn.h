#pragma once

#include "util/UniqueHandle.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A game folder of its own for one test: the stand-in as Starfield.exe and the built plugin in
// Data\SFSE\Plugins, removed again when the test ends (a folder that cannot be removed fails the
// test).
class GameFolder
{
  public:
    explicit GameFolder(const std::wstring& name = L"Starfield",
                        const wchar_t* executable = STANDIN_EXE,
                        const wchar_t* plugin = CORBELWICK_DLL);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    struct Run
    {
        DWORD exit_code;
        std::string output; // the stand-in's report and anything the plugin printed
    };
    // Starts Starfield.exe with `arguments` in `directory` (this folder when empty), waits.
    Run run(const std::vector<std::wstring>& arguments = {},
            const std::filesystem::path& directory = {}) const;

    // A process left running, for tests that need two at once.
    class Started
    {
      public:
        Started(unique_handle process, unique_handle output)
            : process_(std::move(process)), output_(std::move(output))
        {
        }
        Started(const Started&) = delete;
        Started& operator=(const Started&) = delete;
        ~Started();
        // Reads its output until a line equal to `line` has arrived; false if it ended first.
        bool wait_for_line(const std::string& line);
        Run finish();

      private:
        unique_handle process_;
        unique_handle output_;
        std::string output_text_;
    };
    Started start(const std::vector<std::wstring>& arguments,
                  const std::filesystem::path& directory = {}) const;

    // Starts another program, `program`, with `arguments` in this folder, and waits.
    Run run_program(const std::filesystem::path& program,
                    const std::vector<std::wstring>& arguments = {}) const;

    // Puts the built file `built` at `relative` in this folder, replacing what is there.
    void place_file(const std::filesystem::path& built,
                    const std::filesystem::path& relative) const;

    // Writes a file of this folder, given by its path in it.
    void write(const std::filesystem::path& relative, const std::vector<std::byte>& bytes) const;

    const std::filesystem::path& path() const { return game_; }
    std::filesystem::path executable() const { return game_ / L"Starfield.exe"; }

  private:
    Started start_program(const std::filesystem::path& program,
                          const std::vector<std::wstring>& arguments,
                          const std::filesystem::path& directory) const;

    std::filesystem::path root_;
    std::filesystem::path game_;
};

// The plugin's log file under the Documents folder, and its content when there is one.
std::filesystem::path plugin_log_path();
std::optional<std::string> read_plugin_log();

// The log's records in order, each checked for its time stamp and "\r\n" and cut after it; a
// missing log fails the test.
std::vector<std::string> log_records();
// The records the plugin sent to the debugger in a run with --debugger, cut as log_records() cuts
// them: each game's own, where the log file is the last game's.
std::vector<std::string> debugger_records(const std::string& output);
// The first record of every log, which names the plugin and its version.
std::string opening_record();

std::string utf8(const std::filesystem::path& path);

// The shared mapping of the game's table for a store, as every loader names it.
std::wstring mapping_name(bool steam);

// The fatal message of an address library that was found but cannot be read in full.
std::string cannot_load_message(const std::filesystem::path& path, std::string_view platform);

// The lines of a text, each without its ending; `ending` must close every line.
std::vector<std::string> split_lines(const std::string& text, const std::string& ending);

// The stand-in's report lines, without their "host: " mark, and whether one of them is `line`.
std::vector<std::string> report(const std::string& output);
bool reported(const std::string& output, std::string_view line);

struct MessageBoxShown
{
    std::string title;
    std::string type;
    std::string text;
};

// The message box the stand-in caught; its text may span lines and ends the output.
std::optional<MessageBoxShown> message_box(const std::string& output);

/*
 * Builds a throwaway game folder, runs programs in it with their output captured through a pipe,
 * and parses what they print or log. A run goes through start_program(), which hands the process
 * and the read end of its pipe to a Started; finish() then drains the pipe, waits for the exit and
 * returns the text with the exit code. The parsing helpers take that text: report() keeps the
 * marked lines, and reported() and debugger_records() build on it. The plugin's log lies outside
 * the game folder, so separate runs share it.
 */
#include "StandIn.h"

#include "PluginInfo.h"
#include "support/GameVersion.h"
#include "support/SourceLine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
// Named by a random 64-bit number: process ids repeat across runs under Wine, and a folder a
// failed run left behind must never be taken for a new one.
fs::path unique_root()
{
    std::random_device random;
    // The cast widens the first draw before the shift, as shifting a 32-bit value by 32 is
    // undefined. Draws of 1 and 2 give the folder name corbelwick-0000000100000002.
    const auto number = std::uint64_t{random()} << 32 | random();
    auto root = fs::temp_directory_path() / fmt::format("corbelwick-{:016x}", number);
    // False means the folder was there already; other failures throw from create_directory itself.
    if (!fs::create_directory(root))
    {
        throw std::runtime_error("the game folder " + utf8(root) + " exists already");
    }
    return root;
}

// A built file at `to`, replacing what is there: a hard link where the file system has them, as
// the builds carry tens of megabytes of debug information and each test makes a folder.
void place(const fs::path& from, const fs::path& to)
{
    // A hard link cannot be made over an existing name. Removing also drops just this name, where
    // overwriting an earlier link would change the built file behind it.
    fs::remove(to);
    std::error_code linked;
    // The error code keeps a failed link, say across two volumes, from throwing, so that the copy
    // gets its turn.
    fs::create_hard_link(from, to, linked);
    if (linked)
    {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
}

// Quotes the program and each argument, so spaces survive: C:\a b\x.exe with --debugger becomes
// "C:\a b\x.exe" "--debugger". Nothing is escaped, so an argument must hold no quote and not end
// in a backslash.
std::wstring command_line(const fs::path& executable, const std::vector<std::wstring>& arguments)
{
    std::wstring line = L"\"" + executable.wstring() + L"\"";
    for (const auto& argument : arguments)
    {
        line += L" \"" + argument + L"\"";
    }
    return line;
}
} // namespace

// root_ is declared before game_ and so is ready when game_ is built from it. Creating the plugin
// folder creates game_ too, which has to happen before the executable is placed.
GameFolder::GameFolder(const std::wstring& name, const wchar_t* executable, const wchar_t* plugin)
    : root_(unique_root()), game_(root_ / name)
{
    const auto plugins = game_ / L"Data" / L"SFSE" / L"Plugins";
    fs::create_directories(plugins);
    place(executable, this->executable());
    place(plugin, plugins / fs::path(plugin).filename());
}

// The parent folder of `relative` must exist already: unlike write(), this creates none, and the
// copy would throw.
void GameFolder::place_file(const fs::path& built, const fs::path& relative) const
{
    place(built, game_ / relative);
}

// Opening truncates the file in place, so `relative` must not name a file put there by place():
// through a hard link the built file would change as well.
void GameFolder::write(const fs::path& relative, const std::vector<std::byte>& bytes) const
{
    fs::create_directories((game_ / relative).parent_path());
    std::ofstream out(game_ / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

GameFolder::~GameFolder()
{
    // Wine may keep the image of a game that has just ended in use for a moment: a folder counts
    // as one that cannot be removed after some seconds of trying.
    std::error_code error;
    // Fifty attempts 100 ms apart make about five seconds.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        error.clear();
        fs::remove_all(root_, error);
        if (!error)
        {
            return;
        }
        Sleep(100);
    }
    ADD_FAILURE() << "cannot remove the game folder " << utf8(root_) << ": " << error.message();
}

GameFolder::Started GameFolder::start(const std::vector<std::wstring>& arguments,
                                      const fs::path& directory) const
{
    return start_program(executable(), arguments, directory);
}

GameFolder::Run GameFolder::run_program(const fs::path& program,
                                        const std::vector<std::wstring>& arguments) const
{
    return start_program(program, arguments, {}).finish();
}

// An empty `directory` means the game folder, which is how run_program() and the default arguments
// reach it.
GameFolder::Started GameFolder::start_program(const fs::path& program,
                                              const std::vector<std::wstring>& arguments,
                                              const fs::path& directory) const
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    unique_handle read_end;
    unique_handle write_end;
    if (!CreatePipe(read_end.put(), write_end.put(), &inherit, 0))
    {
        throw std::runtime_error("CreatePipe failed");
    }
    // The child needs just the write end, so the read end is taken out of inheritance.
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify the command line it is given, so it gets a writable string of its
    // own.
    auto line = command_line(program, arguments);
    const auto working_directory = directory.empty() ? game_ : directory;
    const bool started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, working_directory.c_str(), &startup, &process);
    // Read before the handle is closed, as closing it may change the last error.
    const DWORD error = GetLastError();
    // While this copy of the write end is open, reading the pipe would not come to an end after
    // the child exits. Closing it here also keeps a process started later from inheriting it.
    write_end.reset();
    if (!started)
    {
        throw std::runtime_error("CreateProcessW failed with error " + std::to_string(error));
    }
    const unique_handle thread(process.hThread);
    // Started can be neither copied nor moved; returned as a temporary, it is built directly in
    // the caller's object.
    return Started(unique_handle(process.hProcess), std::move(read_end));
}

GameFolder::Run GameFolder::run(const std::vector<std::wstring>& arguments,
                                const fs::path& directory) const
{
    return start(arguments, directory).finish();
}

// Waits for a process the test did not finish itself. finish() resets process_, so it is not run
// twice.
GameFolder::Started::~Started()
{
    if (process_)
    {
        finish();
    }
}

// Searches all the text gathered so far, so a line that came earlier or was split between two
// reads is found. The read blocks without a time limit, and what it collects stays in output_text_
// for finish().
bool GameFolder::Started::wait_for_line(const std::string& line)
{
    char buffer[4096];
    DWORD read = 0;
    for (;;)
    {
        if (output_text_.find(line + "\n") != std::string::npos)
        {
            return true;
        }
        if (!ReadFile(output_.get(), buffer, sizeof buffer, &read, nullptr) || read == 0)
        {
            return false;
        }
        output_text_.append(buffer, read);
    }
}

// The pipe is drained before the wait: a child blocked on a full pipe would not exit, and the wait
// would not return. The result includes what wait_for_line() has read. Call it once, as it gives
// up both handles and the text.
GameFolder::Run GameFolder::Started::finish()
{
    Run result{};
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(output_.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    {
        output_text_.append(buffer, read);
    }
    WaitForSingleObject(process_.get(), INFINITE);
    GetExitCodeProcess(process_.get(), &result.exit_code);
    process_.reset();
    output_.reset();
    result.output = std::move(output_text_);
    return result;
}

fs::path plugin_log_path()
{
    unique_cotaskmem_string documents;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, documents.put())))
    {
        throw std::runtime_error("no Documents folder");
    }
    return fs::path(documents.get()) / L"My Games" / L"Starfield" / L"SFSE" / L"Logs" /
           L"Corbelwick.log";
}

// Binary mode keeps the "\r\n" endings that log_records() splits at.
std::optional<std::string> read_plugin_log()
{
    std::ifstream in(plugin_log_path(), std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace
{
// Turns "[2024-01-02 03:04:05.678] text" into "text". A line without a stamp is marked instead of
// dropped, so a comparison shows it.
std::string without_time_stamp(const std::string& line)
{
    static const std::regex time_stamp(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )");
    std::smatch match;
    return std::regex_search(line, match, time_stamp) ? match.suffix().str()
                                                      : "(no time stamp) " + line;
}
} // namespace

std::vector<std::string> log_records()
{
    const auto log = read_plugin_log();
    if (!log)
    {
        ADD_FAILURE() << "no log file";
        return {};
    }
    std::vector<std::string> records;
    for (const auto& line : split_lines(*log, "\r\n"))
    {
        records.push_back(without_time_stamp(line));
    }
    return records;
}

std::vector<std::string> debugger_records(const std::string& output)
{
    std::vector<std::string> records;
    for (const auto& line : report(output))
    {
        // From "host: debugger: [stamp] text" report() has cut the first mark; the ten characters
        // cut here are the second.
        if (line.starts_with("debugger: "))
        {
            records.push_back(without_time_stamp(line.substr(10)));
        }
    }
    return records;
}

std::string opening_record()
{
    const auto line = source_line(source_file(L"src/SFSE/Logger.cpp"), "SPDLOG_INFO(");
    return "[SFSE] [info] [Logger.cpp:" + std::to_string(line) +
           "] " CORBELWICK_NAME " " CORBELWICK_RELEASE_VERSION;
}

std::wstring mapping_name(bool steam)
{
    return L"CommonLibSF-Offsets-v2-" + fs::path(kGameVersion.text("-")).wstring() +
           (steam ? L"-0" : L"-1");
}

std::string cannot_load_message(const fs::path& path, std::string_view platform)
{
    return "Failed to locate an appropriate address library with the path: " + utf8(path) +
           "\nThis means you are either missing the address library for this specific version of "
           "the game or running on unsupported platform.\nPlease continue to the mod page for "
           "address library to download an appropriate version or platform. \nIf one is not "
           "available, then it is likely that address library has not yet added support for this "
           "version of the game or this platform.\nCurrent version: " CORBELWICK_GAME_VERSION_TEXT
           "\nCurrent platform: " +
           std::string(platform);
}

std::string utf8(const fs::path& path)
{
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

// With "\n", "a\nb" gives "a" and "b" with the unclosed mark, and "a\n\n" gives "a" and an empty
// line. Empty text gives no lines. `ending` must not be empty, or the search would stay at one
// place forever.
std::vector<std::string> split_lines(const std::string& text, const std::string& ending)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (auto end = text.find(ending); end != std::string::npos; end = text.find(ending, at))
    {
        lines.push_back(text.substr(at, end - at));
        at = end + ending.size();
    }
    if (at != text.size())
    {
        lines.push_back(text.substr(at) + " <- not closed by the line ending");
    }
    return lines;
}

std::vector<std::string> report(const std::string& output)
{
    std::vector<std::string> lines;
    for (auto line : split_lines(output, "\n"))
    {
        if (line.starts_with("host: "))
        {
            lines.push_back(line.substr(6));
        }
    }
    return lines;
}

bool reported(const std::string& output, std::string_view line)
{
    const auto lines = report(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::optional<MessageBoxShown> message_box(const std::string& output)
{
    // The title stops at its line, while [^]* also takes newlines, so the greedy text runs to the
    // last "]" that closes the output. This needs the raw output, as report() would drop the
    // unmarked lines of a longer text.
    static const std::regex shown(
        R"(host: message box title \[(.*)\]\nhost: message box type (\d+)\nhost: message box text \[([^]*)\]\n$)");
    std::smatch match;
    if (!std::regex_search(output, match, shown))
    {
        return std::nullopt;
    }
    return MessageBoxShown{match[1], match[2], match[3]};
}

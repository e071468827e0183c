#include "StandIn.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
fs::path unique_root()
{
    static std::atomic<int> counter{0};
    return fs::temp_directory_path() / (L"corbelwick-" + std::to_wstring(GetCurrentProcessId()) +
                                        L"-" + std::to_wstring(counter++));
}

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

GameFolder::GameFolder(const std::wstring& name, const wchar_t* executable)
    : root_(unique_root()), game_(root_ / name)
{
    const auto plugins = game_ / L"Data" / L"SFSE" / L"Plugins";
    fs::create_directories(plugins);
    fs::copy_file(executable, this->executable());
    fs::copy_file(CORBELWICK_DLL, plugins / L"Corbelwick.dll");
}

GameFolder::~GameFolder()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

GameFolder::Run GameFolder::run(const std::vector<std::wstring>& arguments) const
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
    {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    auto line = command_line(executable(), arguments);
    const bool started = CreateProcessW(executable().c_str(), line.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, game_.c_str(), &startup, &process);
    CloseHandle(write_end);
    if (!started)
    {
        CloseHandle(read_end);
        throw std::runtime_error("CreateProcessW failed");
    }

    Run result{};
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &read, nullptr) && read > 0)
    {
        result.output.append(buffer, read);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(read_end);
    return result;
}

fs::path plugin_log_path()
{
    wchar_t* documents = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents)))
    {
        throw std::runtime_error("no Documents folder");
    }
    fs::path path =
        fs::path(documents) / L"My Games" / L"Starfield" / L"SFSE" / L"Logs" / L"Corbelwick.log";
    CoTaskMemFree(documents);
    return path;
}

std::optional<std::string> read_plugin_log()
{
    std::ifstream in(plugin_log_path(), std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

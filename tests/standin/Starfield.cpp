// Stand-in for Starfield with its script-extender host. As the game it holds the settings, the
// functions and the patched byte the plugin reaches, and writes its own address library into
// Data\SFSE\Plugins; as the host it loads the plugins from there as SFSE does, every file whose
// name ends in .dll whatever its case (or the one named with --plugin), hands each the host's load
// interface and delivers the host's messages to their listeners. A plugin that does not load is
// told and passed over. It prints what happened, a line each, and what the game looks like before
// and after. A start with plugins to load writes SFSE's log anew,
// Documents\My Games\Starfield\SFSE\Logs\sfse.txt, a line for each plugin in the shapes SFSE gives
// them: loaded correctly, couldn't load with the Windows error, disabled as incompatible with the
// runtime, no version data, reported as incompatible during load. It cannot show what only the real
// SFSE and loader do: their other lines, and the loader's refusals that Wine does not make.
//
//   --language CODE            sLanguage:General is CODE, in the INI collection
//   --pref-language CODE       sLanguage:General is CODE, in the INI preference collection only
//   --title NAME=TEXT          the game setting NAME holds TEXT
//   --no-title NAME            the game has no setting NAME
//   --place ID=WHERE           the address library puts the object of ID elsewhere: beyond-range
//                              (past twice the image base), past-image (past the image's end, below
//                              twice its base), data (at a game variable), code (at a function of
//                              the game that no id names, 128 bytes: "xor eax, eax; ret", then
//                              int3), headers (at offset 0x40, in the image's headers), rodata (at
//                              a constant of 128 bytes 0xCC in read-only data), code-end (50 bytes
//                              before the end of the code section, which holds the getter: a
//                              100-byte range there runs past it, a 1-byte one fits) or data-end
//                              (4 bytes before the end of the writable data section that holds the
//                              game's variables: 8 bytes there run past it). Sections are found by
//                              their characteristics in the image's section headers, and end at
//                              VirtualAddress + VirtualSize
//   --duplicate ID             the address library has a second entry for ID, elsewhere
//   --library-pointer-size N   the address library's header says pointer size N
//   --library-count N          the address library's header says N entries
//   --library-format N         the address library's header says format N
//   --library-version A.B.C.D  the address library's header says game version A.B.C.D
//   --omit ID                  the address library has no entry for ID
//   --cut-library BYTES        the address library file ends BYTES bytes early
//   --unhandled-type ID        the type byte of ID's entry gets bit 3 set, so that its
//                              identifier code (code + 8) is one the format does not have
//   --keep-address-library     write no address library: use the one in the folder, if any
//   --change-library HOW       once the plugin has read the start of its address library, which
//                              holds the header, the file loses its last byte (cut) or every
//                              later read of it fails (fail)
//   --fail-file-status         the plugin's file status queries fail with "access denied"
//   --fail-virtual-protect N   the plugin's Nth protection change fails
//   --plugin PATH              load this plugin alone
//   --sfse-files               as SFSE started by its loader: the plugins load only when
//                              sfse_loader.exe and the runtime for the game version
//                              (sfse_A_B_C.dll) lie beside Starfield.exe, each a file Windows
//                              maps as an image
//   --interface-version ID=V   the interface record ID reports version V
//   --missing-interface ID     the host offers no interface ID
//   --refuse-registration      the host refuses every listener
//   --null-load-interface      SFSEPlugin_Load gets a null load interface
//   --send TYPES               comma-separated message types to deliver (default 2, "" for none)
//   --fail-module-file-name    the plugin's GetModuleFileNameW fails
//   --load MODULE              load this module before the plugins (steam_api64.dll: a Steam copy)
//   --resolve IDS              after the messages, resolve these comma-separated ids through each
//                              plugin that exports Probe_ResolveID, and print their offsets
//   --hold EVENT               before exiting, wait until the named event EVENT is set
//   --hold-message-box EVENT   a message box stays open until the named event EVENT is set, as a
//                              player leaves it; "message box held" comes before its lines
//   --debugger                 the plugin sees a debugger attached; each text it sends there is
//                              printed as a line "debugger: TEXT"
//   --report-views             each view of a file mapping a plugin maps is reported with its
//                              size: "a plugin maps a view of BYTES bytes"
//   --time-messages            each message's delivery is timed with the performance counter:
//                              "message TYPE took TICKS ticks of FREQUENCY a second"
//   --time-floor               the least the plugin's cold start can take for the address library
//                              written: "floor TICKS ticks of FREQUENCY a second: pages
//                              TICKS, decode TICKS", the first
//                              write to each page of a new mapping of the table's size and the
//                              decode alone, from a copy of the file in memory
#include "ImportHook.h"
#include "REL/EntryDecoder.h"
#include "REL/EntrySort.h"
#include "REL/LibraryFileName.h"
#include "REL/LibraryHeader.h"
#include "REL/Placement.h"
#include "SFSE/Interfaces.h"
#include "SFSE/PluginVersionData.h"
#include "support/FakeGame.h"
#include "support/GameVersion.h"
#include "util/AsciiCase.h"
#include "util/Text.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>

#include <windows.h>

#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using SFSE::MessagingInterface;

void report(std::string_view line)
{
    std::fwrite("host: ", 1, 6, stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string utf8(std::wstring_view text)
{
    return narrow_utf8(text).value_or("");
}

struct Options
{
    std::vector<fs::path> plugins;
    bool sfse_files = false;
    std::map<std::uint32_t, std::uint32_t> interface_versions{
        {1, MessagingInterface::kVersion},
        {2, SFSE::TrampolineInterface::kVersion},
        {3, SFSE::MenuInterface::kVersion},
        {4, SFSE::TaskInterface::kVersion}};
    bool refuse_registration = false;
    bool null_load_interface = false;
    bool fail_module_file_name = false;
    std::vector<std::uint32_t> messages{MessagingInterface::Message::kPostDataLoad};
    std::vector<std::wstring> preloaded_modules;
    std::vector<std::uint64_t> ids_to_resolve;
    std::wstring hold_event;

    std::wstring hold_message_box_event;
    bool debugger = false;
    bool report_views = false;
    bool time_messages = false;
    bool time_floor = false;

    std::map<std::string, std::string> ini_settings;
    std::map<std::string, std::string> ini_pref_settings;
    std::map<std::string, std::string> titles{{"sDefaultPlayerAddressDisplayMr", "Mr."},
                                              {"sDefaultPlayerAddressDisplayMiss", "Miss."}};
    std::map<std::uint64_t, std::wstring> placements; // id -> where
    std::vector<std::uint64_t> duplicates;
    std::optional<std::uint32_t> library_pointer_size;
    std::optional<std::uint32_t> library_count;
    // Damage to the address library, after it is encoded.
    std::optional<std::uint32_t> library_format;
    std::optional<std::vector<std::uint32_t>> library_version;
    std::set<std::uint64_t> omitted;
    std::size_t cut_bytes = 0;
    std::optional<std::uint64_t> unhandled_type;
    bool write_address_library = true;
    bool fail_file_status = false;
    int failing_protection_change = 0;
    std::wstring change_library; // "cut" or "fail"
};

// NAME=TEXT
std::pair<std::string, std::string> parse_assignment(const std::wstring& text)
{
    const auto equals = text.find(L'=');
    if (equals == std::wstring::npos)
    {
        throw std::invalid_argument("expected NAME=TEXT: " + utf8(text));
    }
    return {utf8(text.substr(0, equals)), utf8(text.substr(equals + 1))};
}

template <class Number>
std::vector<Number> parse_numbers(const std::wstring& text)
{
    std::vector<Number> numbers;
    for (std::size_t at = 0; at < text.size();)
    {
        const auto comma = std::min(text.find(L',', at), text.size());
        numbers.push_back(static_cast<Number>(std::stoull(text.substr(at, comma - at))));
        at = comma + 1;
    }
    return numbers;
}

const std::set<std::wstring> kPlacements{L"beyond-range", L"past-image", L"data",     L"code",
                                         L"headers",      L"rodata",     L"code-end", L"data-end"};

// The flags that damage the address library; false for any other flag.
template <class Value>
bool parse_library_damage(const std::wstring& flag, Value value, Options& options)
{
    if (flag == L"--library-format")
    {
        options.library_format = static_cast<std::uint32_t>(std::stoul(value()));
    }
    else if (flag == L"--library-version")
    {
        auto text = value();
        std::replace(text.begin(), text.end(), L'.', L',');
        options.library_version = parse_numbers<std::uint32_t>(text);
        if (options.library_version->size() != 4)
        {
            throw std::invalid_argument("expected A.B.C.D: " + utf8(text));
        }
    }
    else if (flag == L"--omit")
    {
        options.omitted.insert(std::stoull(value()));
    }
    else if (flag == L"--cut-library")
    {
        options.cut_bytes = std::stoull(value());
    }
    else if (flag == L"--unhandled-type")
    {
        options.unhandled_type = std::stoull(value());
    }
    else
    {
        return false;
    }
    return true;
}

Options parse_options(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring flag = argv[i];
        auto value = [&]() -> std::wstring
        {
            if (i + 1 >= argc)
            {
                throw std::invalid_argument(utf8(flag) + " needs a value");
            }
            return argv[++i];
        };
        if (parse_library_damage(flag, value, options))
        {
            continue;
        }
        if (flag == L"--plugin")
        {
            options.plugins.push_back(value());
        }
        else if (flag == L"--sfse-files")
        {
            options.sfse_files = true;
        }
        else if (flag == L"--interface-version")
        {
            const auto setting = value();
            const auto equals = setting.find(L'=');
            options.interface_versions.at(std::stoul(setting.substr(0, equals))) =
                std::stoul(setting.substr(equals + 1));
        }
        else if (flag == L"--missing-interface")
        {
            options.interface_versions.erase(std::stoul(value()));
        }
        else if (flag == L"--refuse-registration")
        {
            options.refuse_registration = true;
        }
        else if (flag == L"--null-load-interface")
        {
            options.null_load_interface = true;
        }
        else if (flag == L"--send")
        {
            options.messages = parse_numbers<std::uint32_t>(value());
        }
        else if (flag == L"--fail-module-file-name")
        {
            options.fail_module_file_name = true;
        }
        else if (flag == L"--load")
        {
            options.preloaded_modules.push_back(value());
        }
        else if (flag == L"--resolve")
        {
            options.ids_to_resolve = parse_numbers<std::uint64_t>(value());
        }
        else if (flag == L"--hold")
        {
            options.hold_event = value();
        }
        else if (flag == L"--hold-message-box")
        {
            options.hold_message_box_event = value();
        }
        else if (flag == L"--report-views")
        {
            options.report_views = true;
        }
        else if (flag == L"--time-messages")
        {
            options.time_messages = true;
        }
        else if (flag == L"--time-floor")
        {
            options.time_floor = true;
        }
        else if (flag == L"--debugger")
        {
            options.debugger = true;
        }
        else if (flag == L"--language")
        {
            options.ini_settings["sLanguage:General"] = utf8(value());
        }
        else if (flag == L"--pref-language")
        {
            options.ini_pref_settings["sLanguage:General"] = utf8(value());
        }
        else if (flag == L"--title")
        {
            auto [name, text] = parse_assignment(value());
            options.titles.insert_or_assign(std::move(name), std::move(text));
        }
        else if (flag == L"--no-title")
        {
            options.titles.erase(utf8(value()));
        }
        else if (flag == L"--place")
        {
            const auto placement = value();
            const auto equals = placement.find(L'=');
            const auto where = placement.substr(equals + 1);
            if (!kPlacements.contains(where))
            {
                throw std::invalid_argument("unknown placement " + utf8(where));
            }
            options.placements[std::stoull(placement.substr(0, equals))] = where;
        }
        else if (flag == L"--duplicate")
        {
            options.duplicates.push_back(std::stoull(value()));
        }
        else if (flag == L"--library-pointer-size")
        {
            options.library_pointer_size = static_cast<std::uint32_t>(std::stoul(value()));
        }
        else if (flag == L"--library-count")
        {
            options.library_count = static_cast<std::uint32_t>(std::stoul(value()));
        }
        else if (flag == L"--keep-address-library")
        {
            options.write_address_library = false;
        }
        else if (flag == L"--change-library")
        {
            options.change_library = value();
            if (options.change_library != L"cut" && options.change_library != L"fail")
            {
                throw std::invalid_argument("--change-library takes cut or fail");
            }
        }
        else if (flag == L"--fail-file-status")
        {
            options.fail_file_status = true;
        }
        else if (flag == L"--fail-virtual-protect")
        {
            options.failing_protection_change = std::stoi(value());
        }
        else
        {
            throw std::invalid_argument("unknown flag " + utf8(flag));
        }
    }
    if (options.plugins.empty())
    {
        const fs::path folder = fs::current_path() / "Data" / "SFSE" / "Plugins";
        if (fs::is_directory(folder))
        {
            for (const auto& entry : fs::directory_iterator(folder))
            {
                if (equal_but_for_ascii_case(std::wstring_view(entry.path().extension().native()),
                                             std::wstring_view(L".dll")))
                {
                    options.plugins.push_back(entry.path());
                }
            }
            std::sort(options.plugins.begin(), options.plugins.end());
        }
    }
    return options;
}

// The host's side of the interfaces, reached from plain function pointers.
struct Host
{
    Options options;
    std::map<std::uint32_t, std::uint32_t> records; // id -> the record's version field
    MessagingInterface messaging{};
    SFSE::PluginHandle current_plugin = 0;
    std::vector<HMODULE> plugins;
    std::vector<std::pair<std::string, MessagingInterface::EventCallback*>> listeners;
};

Host& host()
{
    static Host instance;
    return instance;
}

void* query_interface(std::uint32_t id)
{
    auto& state = host();
    const auto version = state.options.interface_versions.find(id);
    if (version == state.options.interface_versions.end())
    {
        report(fmt::format("plugin asked for interface {}: none", id));
        return nullptr;
    }
    report(fmt::format("plugin asked for interface {}: version {}", id, version->second));
    if (id == 1)
    {
        state.messaging.version = version->second;
        return &state.messaging;
    }
    // The other records are read for their version alone.
    state.records[id] = version->second;
    return &state.records[id];
}

SFSE::PluginHandle get_plugin_handle()
{
    report(fmt::format("plugin asked for its handle: {}", host().current_plugin));
    return host().current_plugin;
}

bool register_listener(SFSE::PluginHandle handle, const char* sender,
                       MessagingInterface::EventCallback* listener)
{
    auto& state = host();
    const bool accepted = !state.options.refuse_registration;
    report(fmt::format("listener registration from handle {} for sender {}: {}", handle,
                       sender ? sender : "(null)", accepted ? "accepted" : "refused"));
    if (accepted)
    {
        state.listeners.emplace_back(sender ? sender : "", listener);
    }
    return accepted;
}

// The named event, opened if the caller made it, made otherwise: then only ending the process
// ends a wait for it. Empty when neither can be done.
unique_handle named_event(const std::wstring& event_name)
{
    return unique_handle(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
}

void wait_until_set(const unique_handle& event)
{
    WaitForSingleObject(event.get(), INFINITE);
}

int WINAPI show_message_box(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const auto& held = host().options.hold_message_box_event;
    if (!held.empty())
    {
        report("message box held");
    }
    report(fmt::format("message box title [{}]", caption ? utf8(caption) : "(default)"));
    report(fmt::format("message box type {}", type));
    report(fmt::format("message box text [{}]", text ? utf8(text) : ""));
    if (const auto event = held.empty() ? unique_handle() : named_event(held))
    {
        wait_until_set(event);
    }
    return IDOK;
}

BOOL WINAPI debugger_present()
{
    return TRUE;
}

void WINAPI print_debugger_output(LPCWSTR text)
{
    std::string line = text ? utf8(text) : "";
    while (line.ends_with('\n') || line.ends_with('\r'))
    {
        line.pop_back();
    }
    report("debugger: " + line);
}

// Each address-library load maps its table once: counting the views counts the loads.
std::size_t mapped_views = 0;

LPVOID WINAPI count_mapped_view(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                                SIZE_T size)
{
    ++mapped_views;
    if (host().options.report_views)
    {
        report(fmt::format("a plugin maps a view of {} bytes", size));
    }
    return MapViewOfFile(mapping, access, offset_high, offset_low, size);
}

BOOL WINAPI fail_file_status(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI fail_one_protection_change(LPVOID address, SIZE_T size, DWORD protection,
                                       PDWORD previous)
{
    static int calls = 0;
    if (++calls == host().options.failing_protection_change)
    {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    return VirtualProtect(address, size, protection, previous);
}

// The plugin's reads of a file go through the C runtime's _read; the only file it reads so is its
// address library. Its first read fills the stream's buffer from the file's start, the header and
// more; the reads after it take the rest.
int library_reads = 0;

// The file behind `file` one byte shorter, through a handle of its own.
void cut_last_byte(int file)
{
    wchar_t path[MAX_PATH];
    const auto length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(_get_osfhandle(file)),
                                                  path, MAX_PATH, FILE_NAME_NORMALIZED);
    const unique_file writer(
        length > 0 && length < MAX_PATH
            ? CreateFileW(path, GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr)
            : INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    if (!writer || !GetFileSizeEx(writer.get(), &size) || size.QuadPart == 0 ||
        !SetFilePointerEx(writer.get(), {.QuadPart = size.QuadPart - 1}, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(writer.get()))
    {
        report(fmt::format("cannot cut the address library: error {}", GetLastError()));
    }
}

int __cdecl read_library(int file, void* buffer, unsigned int count)
{
    if (++library_reads == 2)
    {
        report("address library changed under the reader");
        if (host().options.change_library == L"cut")
        {
            cut_last_byte(file);
        }
    }
    if (library_reads > 1 && host().options.change_library == L"fail")
    {
        errno = EIO;
        return -1;
    }
    return _read(file, buffer, count);
}

DWORD WINAPI fail_module_file_name(HMODULE, LPWSTR, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

// SFSE's log of this start, written line by line as SFSE writes it; none when the Documents
// folder or its log folder cannot be had.
class SfseLog
{
  public:
    void open()
    {
        unique_cotaskmem_string documents;
        if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, documents.put())))
        {
            return;
        }
        const auto folder =
            fs::path(documents.get()) / L"My Games" / L"Starfield" / L"SFSE" / L"Logs";
        std::error_code error;
        fs::create_directories(folder, error);
        file_.reset(_wfopen((folder / L"sfse.txt").c_str(), L"wb"));
    }

    void line(std::string_view text)
    {
        if (file_)
        {
            std::fwrite(text.data(), 1, text.size(), file_.get());
            std::fwrite("\r\n", 1, 2, file_.get());
            std::fflush(file_.get());
        }
    }

  private:
    struct closer
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, closer> file_;
};

SfseLog& sfse_log()
{
    static SfseLog log;
    return log;
}

// The record SFSE prints after a plugin's path: its record version, name and version.
std::string record_text(const SFSE::PluginVersionData* info)
{
    return info ? fmt::format("({:08X} {} {:08X})", info->recordVersion,
                              std::string(info->pluginName,
                                          strnlen(info->pluginName, sizeof info->pluginName)),
                              info->pluginVersion)
                : "(00000000  00000000)";
}

// Whether the record names the game's version, as SFSE's runtime packs its own, among those it
// runs in.
bool runs_in_this_game(const SFSE::PluginVersionData& info)
{
    const auto game =
        SFSE::PackVersion(kGameVersion[0], kGameVersion[1], kGameVersion[2], kGameVersion[3]);
    return std::find(std::begin(info.gameVersions), std::end(info.gameVersions), game) !=
           std::end(info.gameVersions);
}

// Loads the plugin at `path` as SFSE does; false when it is passed over.
bool load_plugin(const fs::path& path, SFSE::PluginHandle handle)
{
    auto& state = host();
    const auto shown = utf8(path.wstring());
    report(fmt::format("loading {}", shown));
    sfse_log().line(fmt::format("checking plugin {}", shown));
    const HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
    {
        const auto error = GetLastError();
        report(fmt::format("cannot load the plugin: error {}", error));
        sfse_log().line(fmt::format("couldn't load plugin {} (Error {})", shown, error));
        return false;
    }
    const auto* info = reinterpret_cast<const SFSE::PluginVersionData*>(
        GetProcAddress(module, "SFSEPlugin_Version"));
    if (!info)
    {
        report("the plugin has no SFSEPlugin_Version");
        sfse_log().line(fmt::format("plugin {} {} no version data", shown, record_text(info)));
        return false;
    }
    report(fmt::format("plugin {} by {}, version {:#010x}", info->pluginName, info->author,
                       info->pluginVersion));
    if (!runs_in_this_game(*info))
    {
        report("the plugin names another game version");
        sfse_log().line(fmt::format("plugin {} {} disabled, incompatible with current runtime "
                                    "version",
                                    shown, record_text(info)));
        return false;
    }
    hook_import(module, "USER32.dll", "MessageBoxW", reinterpret_cast<void*>(&show_message_box));
    hook_import(module, "KERNEL32.dll", "MapViewOfFile",
                reinterpret_cast<void*>(&count_mapped_view));
    if (state.options.fail_file_status)
    {
        hook_import(module, "KERNEL32.dll", "GetFileAttributesExW",
                    reinterpret_cast<void*>(&fail_file_status));
    }
    if (!state.options.change_library.empty())
    {
        hook_import(module, "msvcrt.dll", "_read", reinterpret_cast<void*>(&read_library));
    }
    if (state.options.failing_protection_change != 0)
    {
        hook_import(module, "KERNEL32.dll", "VirtualProtect",
                    reinterpret_cast<void*>(&fail_one_protection_change));
    }
    if (state.options.fail_module_file_name)
    {
        hook_import(module, "KERNEL32.dll", "GetModuleFileNameW",
                    reinterpret_cast<void*>(&fail_module_file_name));
    }
    if (state.options.debugger)
    {
        hook_import(module, "KERNEL32.dll", "IsDebuggerPresent",
                    reinterpret_cast<void*>(&debugger_present));
        hook_import(module, "KERNEL32.dll", "OutputDebugStringW",
                    reinterpret_cast<void*>(&print_debugger_output));
    }

    using LoadFunction = bool(const SFSE::LoadInterface*);
    const auto load = reinterpret_cast<LoadFunction*>(
        reinterpret_cast<void*>(GetProcAddress(module, "SFSEPlugin_Load")));
    if (!load)
    {
        report("the plugin has no SFSEPlugin_Load");
        sfse_log().line(fmt::format("plugin {} {} reported as incompatible during load", shown,
                                    record_text(info)));
        return false;
    }
    SFSE::LoadInterface load_interface{};
    load_interface.QueryInterface = &query_interface;
    load_interface.GetPluginHandle = &get_plugin_handle;
    state.current_plugin = handle;
    state.plugins.push_back(module);
    const bool loaded = load(state.options.null_load_interface ? nullptr : &load_interface);
    report(fmt::format("SFSEPlugin_Load returned {}", loaded));
    sfse_log().line(
        fmt::format("plugin {} {} {}", shown, record_text(info),
                    loaded ? "loaded correctly" : "reported as incompatible during load"));
    return true;
}

// SFSE's own files beside the game, when the options ask for them: the loader that starts the
// game and the runtime it puts into it, each a file Windows maps as an image.
bool sfse_files_in_place()
{
    const auto runtime =
        fmt::format("sfse_{}_{}_{}.dll", kGameVersion[0], kGameVersion[1], kGameVersion[2]);
    for (const auto& file : {std::string("sfse_loader.exe"), runtime})
    {
        const HMODULE image =
            LoadLibraryExW((fs::current_path() / file).c_str(), nullptr,
                           LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
        if (!image)
        {
            report(fmt::format("SFSE: {} cannot be mapped: error {}; no plugin loads", file,
                               GetLastError()));
            return false;
        }
        FreeLibrary(image);
    }
    return true;
}

std::int64_t ticks_now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::int64_t ticks_a_second()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void deliver(std::uint32_t type)
{
    MessagingInterface::Message message{"SFSE", type};
    std::size_t delivered = 0;
    const auto start = ticks_now();
    for (const auto& [sender, listener] : host().listeners)
    {
        if (sender == "SFSE")
        {
            listener(&message);
            ++delivered;
        }
    }
    const auto ticks = ticks_now() - start;
    report(fmt::format("message {} delivered to {} listener(s)", type, delivered));
    if (host().options.time_messages)
    {
        report(
            fmt::format("message {} took {} ticks of {} a second", type, ticks, ticks_a_second()));
    }
}

// The floor of a cold start for the library of these bytes: what no loader of it can do without.
void report_floor(std::span<const std::byte> bytes)
{
    REL::database::header_t header;
    const auto entries_at = REL::database::read_header(bytes, header).position;
    const std::uint64_t size = std::uint64_t{header.address_count} * sizeof(REL::database::entry_t);

    const auto start = ticks_now();
    const unique_handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                   static_cast<DWORD>(size >> 32),
                                                   static_cast<DWORD>(size), nullptr));
    const unique_view view(
        mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size)
                : nullptr);
    if (!view)
    {
        report(fmt::format("cannot map the floor's table: error {}", GetLastError()));
        return;
    }
    auto* pages = static_cast<volatile std::uint8_t*>(view.get());
    for (std::uint64_t at = 0; at < size; at += 4096)
    {
        pages[at] = 1;
    }
    const auto touched = ticks_now() - start;

    std::vector<REL::database::entry_t> table(header.address_count); // written before the clock
    const auto decoding = ticks_now();
    const auto decoded = REL::database::unpack_entries(bytes.subspan(entries_at), header, table);
    const auto decode = ticks_now() - decoding;
    if (!decoded.ok())
    {
        report("the floor's decode failed");
        return;
    }
    report(fmt::format("floor {} ticks of {} a second: pages {}, decode {}", touched + decode,
                       ticks_a_second(), touched, decode));
}

std::uint64_t image_base()
{
    return reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
}

// Game code that no id names: a function that returns 0, then int3 to 128 bytes.
asm(R"(
    .text
    .p2align 4
standin_unnamed_code:
    xorl %eax, %eax
    ret
    .fill 125, 1, 0xCC
)");
extern "C" void standin_unnamed_code();

// A constant of the game, in read-only data.
constexpr auto kReadOnlyBytes = []
{
    std::array<std::uint8_t, 128> bytes{};
    bytes.fill(0xCC);
    return bytes;
}();

std::uint64_t offset_of(const void* object)
{
    return reinterpret_cast<std::uint64_t>(object) - image_base();
}

// A section of the stand-in's image, as offsets from its base.
struct Section
{
    std::uint64_t start;
    std::uint64_t end; // VirtualAddress + VirtualSize
};

// The section of the stand-in's image that holds `offset`, read from its section headers in
// memory; it must have all the characteristics `with` and none of `without`, or the placement
// would not be where it says.
Section section_holding(std::uint64_t offset, DWORD with, DWORD without)
{
    const auto* image = reinterpret_cast<const std::byte*>(image_base());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    const auto* header = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++header)
    {
        const Section section{header->VirtualAddress,
                              std::uint64_t{header->VirtualAddress} + header->Misc.VirtualSize};
        if (offset >= section.start && offset < section.end &&
            (header->Characteristics & with) == with && (header->Characteristics & without) == 0)
        {
            return section;
        }
    }
    throw std::logic_error(
        fmt::format("no section of characteristics {:#x} without {:#x} holds offset {:#x}", with,
                    without, offset));
}

// Code that may execute; data sections have neither.
constexpr DWORD kCode = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE;

// The offset of an object placed at `where`, one of kPlacements.
std::uint64_t placed_offset(const std::wstring& where)
{
    const auto base = image_base();
    const auto variable = offset_of(fake_game::a_game_variable());
    if (where == L"beyond-range")
    {
        return base + 1;
    }
    if (where == L"past-image")
    {
        const auto* image = reinterpret_cast<const std::byte*>(base);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
        return std::uint64_t{nt->OptionalHeader.SizeOfImage} + 0x1000;
    }
    if (where == L"data")
    {
        return variable;
    }
    if (where == L"code")
    {
        const auto code = offset_of(reinterpret_cast<const void*>(&standin_unnamed_code));
        section_holding(code, kCode, 0);
        return code;
    }
    if (where == L"headers")
    {
        return 0x40; // past the DOS header, below the first section
    }
    if (where == L"rodata")
    {
        const auto constant = offset_of(kReadOnlyBytes.data());
        section_holding(constant, IMAGE_SCN_CNT_INITIALIZED_DATA, kCode | IMAGE_SCN_MEM_WRITE);
        return constant;
    }
    if (where == L"code-end")
    {
        return section_holding(fake_game::getter_address() - base, kCode, 0).end - 50;
    }
    // data-end
    return section_holding(variable, IMAGE_SCN_MEM_WRITE, kCode).end - 4;
}

// The six objects' entries, each where the options place it, but for those omitted.
std::vector<REL::database::entry_t> game_entries(const Options& options)
{
    auto entries = fake_game::address_library_entries(image_base());
    for (auto& entry : entries)
    {
        const auto placement = options.placements.find(entry.id);
        if (placement != options.placements.end())
        {
            entry.offset = placed_offset(placement->second);
        }
    }
    std::erase_if(entries, [&](const auto& entry) { return options.omitted.contains(entry.id); });
    return entries;
}

template <class T>
void overwrite(std::vector<std::byte>& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The damage the options ask for, to the encoded library `bytes` of the sorted `entries`.
void damage_library(const Options& options, std::span<const REL::database::entry_t> entries,
                    std::vector<std::byte>& bytes)
{
    if (options.library_format)
    {
        overwrite(bytes, 0, *options.library_format);
    }
    if (options.library_version)
    {
        for (std::size_t part = 0; part < 4; ++part)
        {
            overwrite(bytes, 4 + 4 * part, (*options.library_version)[part]);
        }
    }
    if (options.unhandled_type)
    {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& candidate)
                                        { return candidate.id == *options.unhandled_type; });
        if (entry == entries.end())
        {
            throw std::invalid_argument(
                fmt::format("--unhandled-type {}: no such entry", *options.unhandled_type));
        }
        // Each entry is encoded against the one before it alone: the entries before it take the
        // same bytes in a file of their own.
        const auto type_byte =
            fake_game::address_library(entries.first(entry - entries.begin())).size();
        bytes[type_byte] |= std::byte{0x08};
    }
    bytes.resize(bytes.size() - std::min(options.cut_bytes, bytes.size()));
}

// The game's state: INI settings, game settings, and its address library of about half a
// million entries, nearly all of them single-byte.
void set_up_game(const Options& options)
{
    for (const auto& [name, text] : options.ini_settings)
    {
        fake_game::add_ini_setting(fake_game::ini_settings(), name.c_str(), text.c_str());
    }
    for (const auto& [name, text] : options.ini_pref_settings)
    {
        fake_game::add_ini_setting(fake_game::ini_pref_settings(), name.c_str(), text.c_str());
    }
    for (const auto& [name, text] : options.titles)
    {
        fake_game::set_game_setting(name, text);
    }
    if (!options.write_address_library)
    {
        return;
    }

    auto entries = game_entries(options);
    std::set<std::uint64_t> taken;
    for (const auto& entry : entries)
    {
        taken.insert(entry.id);
    }
    taken.insert(options.omitted.begin(), options.omitted.end());
    for (const auto id : options.duplicates)
    {
        entries.push_back({id, 0x10});
    }
    constexpr std::uint64_t padding = 500'000;
    for (std::uint64_t id = 1; id <= padding; ++id)
    {
        if (!taken.contains(id))
        {
            // Runs of neighbouring objects, with a jump every thousand.
            entries.push_back({id, 0x1000 + id * 8 + id / 1000 * 0x10000});
        }
    }
    REL::database::sort_entries(entries);

    auto bytes = fake_game::address_library(entries);
    REL::database::header_t header;
    const auto header_size = REL::database::read_header(bytes, header).position;
    if (options.library_pointer_size)
    {
        overwrite(bytes, header_size - 8, *options.library_pointer_size);
    }
    if (options.library_count)
    {
        overwrite(bytes, header_size - 4, *options.library_count);
    }
    damage_library(options, entries, bytes);
    const bool steam = GetModuleHandleW(L"steam_api64") != nullptr;
    const fs::path file = fs::path(L"Data") / L"SFSE" / L"Plugins" / address_library_name(steam);
    fake_game::write_file(file, bytes);
    report(fmt::format("wrote the address library {} with {} entries", utf8(file.wstring()),
                       entries.size()));
    if (options.time_floor)
    {
        report_floor(bytes);
    }
}

std::string title_text(const std::string& name)
{
    const auto* setting = fake_game::find_game_setting(name);
    return setting ? fmt::format("[{}]", setting->value ? setting->value : "(null)") : "none";
}

void report_game_objects(const Options& options)
{
    report(fmt::format("game: image base {}", image_base()));
    for (const auto& [id, offset] : game_entries(options))
    {
        report(fmt::format("game: id {} at offset {}", id, offset));
    }
}

void report_game(std::string_view when)
{
    report(fmt::format("game {}: PlayerNameAndAddressGetter byte {} returns {}", when,
                       fake_game::getter_byte(), fake_game::call_getter()));
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(reinterpret_cast<const void*>(fake_game::getter_address()), &region,
                 sizeof region);
    report(
        fmt::format("game {}: PlayerNameAndAddressGetter protection {:#x}", when, region.Protect));
    for (const auto* name : {"sDefaultPlayerAddressDisplayMr", "sDefaultPlayerAddressDisplayMiss",
                             "SDefaultPlayerAddressDisplayMr", "SDefaultPlayerAddressDisplayMiss"})
    {
        report(fmt::format("game {}: {} {}", when, name, title_text(name)));
    }
}

// Test plugins export Probe_ResolveID, the plugin's own address resolution.
void resolve_ids(const std::vector<std::uint64_t>& ids)
{
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
    for (const HMODULE plugin : host().plugins)
    {
        using ResolveFunction = std::uint64_t(std::uint64_t);
        const auto resolve = reinterpret_cast<ResolveFunction*>(
            reinterpret_cast<void*>(GetProcAddress(plugin, "Probe_ResolveID")));
        for (const auto id : resolve ? ids : std::vector<std::uint64_t>{})
        {
            report(fmt::format("id {} is at offset {:#x}", id, resolve(id) - base));
        }
    }
}

void hold(const std::wstring& event_name)
{
    const auto event = named_event(event_name);
    if (!event)
    {
        report("no event to wait for");
        return;
    }
    report("holding");
    wait_until_set(event);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    try
    {
        host().options = parse_options(argc, argv);
    }
    catch (const std::exception& error)
    {
        report(fmt::format("bad command line: {}", error.what()));
        return 2;
    }
    host().messaging.RegisterListenerFunc = &register_listener;
    for (const auto& module : host().options.preloaded_modules)
    {
        report(fmt::format("preloading {}: {}", utf8(module),
                           LoadLibraryW(module.c_str()) ? "loaded" : "not found"));
    }

    try
    {
        set_up_game(host().options);
        report_game_objects(host().options);
    }
    catch (const std::exception& error)
    {
        report(fmt::format("cannot set up the game: {}", error.what()));
        return 2;
    }
    report_game("before");

    SFSE::PluginHandle handle = 1;
    if (!host().options.sfse_files || sfse_files_in_place())
    {
        // SFSE writes its log anew at each start that has plugins to load.
        if (!host().options.plugins.empty())
        {
            sfse_log().open();
        }
        for (const auto& plugin : host().options.plugins)
        {
            load_plugin(plugin, handle++);
        }
    }
    for (const auto type : host().options.messages)
    {
        deliver(type);
    }
    resolve_ids(host().options.ids_to_resolve);
    for (const auto& code : fake_game::language_codes_asked())
    {
        report(fmt::format("game: LanguageCodeToIndex was asked for [{}]", code));
    }
    report_game("after");
    report(fmt::format("the plugins mapped {} view(s) of a file mapping", mapped_views));
    report("done");
    if (!host().options.hold_event.empty())
    {
        hold(host().options.hold_event);
    }
    return 0;
}

#include "REL/IDDatabase.h"

#include "REL/EntryLookup.h"
#include "REL/LibraryFileName.h"
#include "REL/LibraryLoad.h"
#include "REL/Module.h"
#include "REL/Publication.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace REL
{
namespace
{
// The plugin runs in the game's process: the game's pointers, by which the library's offsets
// scale, are the size of its own.
constexpr std::uint32_t kGamePointerSize = sizeof(void*);

// The Windows error of a status query that follows links; 0 when the path exists.
DWORD status_error(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
    {
        return GetLastError();
    }
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    {
        return 0;
    }
    // A link: what it points at must exist too.
    const unique_file target(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return target ? 0 : GetLastError();
}
} // namespace

IDDatabase& IDDatabase::get()
{
    static IDDatabase database;
    return database;
}

void IDDatabase::load()
{
    const auto version = host_module().version();
    auto file = addresslib_filename();
    platform_ = file.platform;
    load_file(file.path, version);
}

void IDDatabase::load_file(std::wstring_view path, const Version& version)
{
    std::optional<database::problem> stop;
    bool no_mapping = false;
    try
    {
        database::istream_t stream(std::filesystem::path(path),
                                   std::ios_base::in | std::ios_base::binary);
        database::library_reader reader(
            [&](std::span<std::byte> bytes) { return stream.read(bytes); }, stream.size(),
            database::expected_game{version, kGamePointerSize});
        // A table another module published is used as it is; otherwise this one publishes it.
        // The publication is closed, unless kept, before its lock is released: also when a read
        // error's exception leaves the load.
        database::mapping_publication publication(mapping_, version, platform_);
        const auto loaded = database::load_library(reader, publication,
                                                   [&](const database::problem& found)
                                                   {
                                                       stop = found;
                                                       return false; // the first one ends it
                                                   });
        if (loaded.complete)
        {
            table_ = loaded.table;
            publication.keep();
        }
        no_mapping = loaded.no_room;
    }
    // A read error of the stream (std::ios_base::failure, a system error): the file was found
    // but cannot be read. The file-system errors of looking for the file are raised before
    // load_file and must reach the caller, which ends the sequence and lets the game go on.
    catch (const std::system_error&)
    {
        database::report_cannot_load(path, version, platform_);
    }
    // The lock is released by now: a message box left open holds no other loader back.
    if (stop)
    {
        database::report(*stop, path, version, platform_);
    }
    if (no_mapping)
    {
        database::report_no_mapping();
    }
}

std::uint64_t IDDatabase::id2offset(std::uint64_t id) const
{
    if (const auto* entry = database::find_entry(table_, id))
    {
        return entry->offset;
    }
    database::report_missing_id(id);
}

IDDatabase::library_file IDDatabase::addresslib_filename()
{
    constexpr std::string_view plugin_directory = "Data\\SFSE\\Plugins";
    const auto platform =
        GetModuleHandleW(L"steam_api64") ? RuntimePlatform::Steam : RuntimePlatform::MicrosoftStore;
    const auto file = fmt::format("{}\\{}", plugin_directory,
                                  database::file_name(host_module().version(), platform));

    auto path = (std::filesystem::current_path() / file).wstring();
    switch (const DWORD error = status_error(path))
    {
    case ERROR_SUCCESS:
        return {std::move(path), platform};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        database::report_missing_file(path);
    default:
        throw std::filesystem::filesystem_error(
            "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
    }
}
} // namespace REL

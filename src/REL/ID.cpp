#include "REL/ID.h"

#include "REL/Module.h"
#include "util/Text.h"

#include <fmt/format.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <system_error>

namespace REL
{
namespace database
{
std::vector<std::byte> istream_t::read_all()
{
    stream_.seekg(0, std::ios_base::end);
    const auto size = static_cast<std::size_t>(stream_.tellg());
    stream_.seekg(0);
    std::vector<std::byte> bytes(size);
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

void shared_map_t::close()
{
    if (view_)
    {
        UnmapViewOfFile(view_);
        view_ = nullptr;
    }
    if (handle_)
    {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

bool shared_map_t::open(const std::wstring& name, std::uint64_t size)
{
    close();
    handle_ = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
    if (handle_)
    {
        view_ = MapViewOfFile(handle_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    }
    if (!view_)
    {
        close();
        return false;
    }
    return true;
}

bool shared_map_t::create(const std::wstring& name, std::uint64_t size)
{
    close();
    handle_ = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
    if (!handle_)
    {
        handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                     static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                     name.c_str());
    }
    if (!handle_)
    {
        return false;
    }
    view_ = MapViewOfFile(handle_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    return view_ != nullptr;
}
} // namespace database

namespace
{
constexpr std::string_view kMissingFile = "Failed to find address library file: \n{}";

constexpr std::string_view kUnsupportedFormat =
    "Unsupported address library format: {}\nCompiled IDDatabase version: {}\nThis means this "
    "script extender plugin is incompatible with the address library available for this version "
    "of the game, and thus does not support it.";

constexpr std::string_view kVersionMismatch = "Address library version mismatch.\nRead-in: {}";

constexpr std::string_view kCannotLoad =
    "Failed to locate an appropriate address library with the path: {}\nThis means you are "
    "either missing the address library for this specific version of the game or running on "
    "unsupported platform.\nPlease continue to the mod page for address library to download an "
    "appropriate version or platform. \nIf one is not available, then it is likely that address "
    "library has not yet added support for this version of the game or this platform.\nCurrent "
    "version: {}\nCurrent platform: {}";

constexpr std::string_view kZeroPointerSize =
    "The address library file {} scales its offsets by a pointer size of 0.";

constexpr std::string_view kMissingId =
    "Failed to find the id within the address library: {}\nCompiled IDDatabase version: {}\nThis "
    "means this script extender plugin is incompatible with the address library for this "
    "version of the game, and thus does not support it.";

// The database lock and the flag that it guards; once the flag is set, lookups take no lock.
std::mutex database_lock;
std::atomic<bool> database_loaded{false};

std::string_view platform_text(RuntimePlatform platform)
{
    return platform == RuntimePlatform::Steam ? "Steam" : "Microsoft Store";
}

std::string utf8_path(std::wstring_view path)
{
    return narrow_utf8(path).value_or("<unknown filename>");
}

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
    const HANDLE target = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
    {
        return GetLastError();
    }
    CloseHandle(target);
    return 0;
}
} // namespace

IDDatabase& IDDatabase::get()
{
    static IDDatabase database;
    return database;
}

std::wstring IDDatabase::addresslib_filename()
{
    constexpr std::string_view plugin_directory = "Data\\SFSE\\Plugins";
    auto file =
        fmt::format("{}\\versionlib-{}", plugin_directory, host_module().version().text("-"));

    platform_ = RuntimePlatform::Undetected;
    platform_ =
        GetModuleHandleW(L"steam_api64") ? RuntimePlatform::Steam : RuntimePlatform::MicrosoftStore;
    if (platform_ != RuntimePlatform::Steam)
    {
        file += fmt::format("-{}", static_cast<std::int32_t>(platform_));
    }
    file += ".bin";

    const auto path = (std::filesystem::current_path() / file).wstring();
    switch (const DWORD error = status_error(path))
    {
    case ERROR_SUCCESS:
        return path;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        report_and_fail(fmt::format(kMissingFile, utf8_path(path)));
    default:
        throw std::filesystem::filesystem_error(
            "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
    }
}

void IDDatabase::load()
{
    const auto version = host_module().version();
    const auto path = addresslib_filename();
    load_file(path, version);
}

bool IDDatabase::load_file(std::wstring_view path, const Version& version)
{
    try
    {
        database::istream_t stream(std::filesystem::path(path),
                                   std::ios_base::in | std::ios_base::binary);
        const auto file = stream.read_all();
        const auto cannot_load = []
        {
            throw std::ios_base::failure("the file ends early");
        };

        database::header_t header;
        const auto read = database::read_header(file, header);
        if (read.status == database::read_status::unsupported_format)
        {
            report_and_fail(fmt::format(kUnsupportedFormat, header.format, database::kFormat));
        }
        if (!read.ok())
        {
            cannot_load();
        }
        if (header.version != version)
        {
            report_and_fail(fmt::format(kVersionMismatch, header.version.text(".")));
        }

        const auto name =
            widen_utf8(fmt::format("CommonLibSF-Offsets-v{}-{}-{}", database::kFormat,
                                   version.text("-"), static_cast<std::int32_t>(platform_)));
        if (!name)
        {
            report_and_fail("Failed to generate memory map name.");
        }
        const std::uint64_t size = std::uint64_t{header.address_count} * sizeof(entry_t);

        // A table another module published is used as it is; otherwise this one publishes it.
        const bool published = mapping_.open(*name, size);
        if (!published && !mapping_.create(*name, size))
        {
            report_and_fail("failed to create shared mapping");
        }
        table_ = {static_cast<entry_t*>(mapping_.data()), header.address_count};
        if (!published)
        {
            const auto decoded =
                database::unpack_entries(std::span(file).subspan(read.position), header, table_);
            switch (decoded.status)
            {
            case database::read_status::ok:
                break;
            case database::read_status::unhandled_type:
                report_and_fail("unhandled type");
            case database::read_status::zero_pointer_size:
                report_and_fail(fmt::format(kZeroPointerSize, utf8_path(path)));
            default:
                cannot_load();
            }
            if (!decoded.in_order)
            {
                database::sort_entries(table_);
            }
        }
        return true;
    }
    catch (const std::system_error&)
    {
        const auto platform = platform_text(platform_);
        report_and_fail(fmt::format(kCannotLoad, utf8_path(path), version.text("."), platform));
    }
}

std::uint64_t IDDatabase::id2offset(std::uint64_t id) const
{
    if (const auto* entry = database::find_entry(table_, id))
    {
        return entry->offset;
    }
    report_and_fail(fmt::format(kMissingId, id, database::kFormat));
}

std::uint64_t ID::address() const
{
    const auto base = host_module().base_address();
    if (!database_loaded.load(std::memory_order_acquire))
    {
        const std::scoped_lock guard{database_lock};
        if (!database_loaded.load(std::memory_order_relaxed))
        {
            IDDatabase::get().load();
            database_loaded.store(true, std::memory_order_release);
        }
    }
    return base + IDDatabase::get().id2offset(id_);
}
} // namespace REL

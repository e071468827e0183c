#include "REL/ID.h"

#include "REL/IDDatabase.h"

#include "REL/Module.h"
#include "util/Text.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace REL
{
namespace database
{
std::uint64_t istream_t::size()
{
    const auto at = stream_.tellg();
    stream_.seekg(0, std::ios_base::end);
    const auto size = static_cast<std::uint64_t>(stream_.tellg());
    stream_.seekg(at);
    return size;
}

void istream_t::rewind()
{
    stream_.seekg(0);
}

std::size_t istream_t::read(std::span<std::byte> bytes)
{
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(stream_.gcount());
    stream_.clear(); // a short read at the end is no error here; a read error has thrown
    return got;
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

constexpr std::string_view kPointerSize =
    "The address library file {} scales its offsets by a pointer size of {}.";

constexpr std::string_view kNoEntries = "The address library file {} holds no entries.";

constexpr std::string_view kDuplicateId =
    "The address library file {} has more than one entry for id {}.";

constexpr std::string_view kMissingId =
    "Failed to find the id within the address library: {}\nCompiled IDDatabase version: {}\nThis "
    "means this script extender plugin is incompatible with the address library for this "
    "version of the game, and thus does not support it.";

// The database lock and the flag that it guards; once the flag is set, lookups take no lock.
std::mutex database_lock;
std::atomic<bool> database_loaded{false};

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
        report_and_fail(fmt::format(kMissingFile, utf8_path(path)));
    default:
        throw std::filesystem::filesystem_error(
            "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
    }
}

void IDDatabase::load()
{
    const auto version = host_module().version();
    auto file = addresslib_filename();
    platform_ = file.platform;
    load_file(file.path, version);
}

void IDDatabase::report_cannot_load(std::wstring_view path, const Version& version) const
{
    const auto platform = platform_name(platform_);
    report_and_fail(fmt::format(kCannotLoad, utf8_path(path), version.text("."), platform));
}

void IDDatabase::report(const database::problem& found, std::wstring_view path,
                        const Version& version) const
{
    using kind = database::problem_kind;
    switch (found.kind)
    {
    case kind::unsupported_format:
        report_and_fail(fmt::format(kUnsupportedFormat, found.value, database::kFormat));
    case kind::version_mismatch:
        report_and_fail(fmt::format(kVersionMismatch, found.version.text(".")));
    case kind::no_entries:
        report_and_fail(fmt::format(kNoEntries, utf8_path(path)));
    case kind::unhandled_type:
        report_and_fail("unhandled type");
    case kind::pointer_size:
        report_and_fail(fmt::format(kPointerSize, utf8_path(path), found.value));
    case kind::duplicate_id:
        report_and_fail(fmt::format(kDuplicateId, utf8_path(path), found.id));
    // A file cut short, or a table that cannot be had whole: the file cannot be loaded.
    case kind::header_ends_early:
    case kind::table_too_large:
    case kind::published_table_short:
    case kind::entries_end_early:
    // Met while the objects are used or looked up, not while loading.
    case kind::missing_id:
    case kind::misplaced:
        break;
    }
    report_cannot_load(path, version);
}

void IDDatabase::load_file(std::wstring_view path, const Version& version)
{
    std::optional<load_stop> stop;
    try
    {
        database::istream_t stream(std::filesystem::path(path),
                                   std::ios_base::in | std::ios_base::binary);
        database::library_reader reader(
            [&](std::span<std::byte> bytes) { return stream.read(bytes); }, stream.size(), version);
        if (const auto problems = reader.read_header(); !problems.empty())
        {
            report(problems.front(), path, version);
        }

        const auto name =
            widen_utf8(fmt::format("CommonLibSF-Offsets-v{}-{}-{}", database::kFormat,
                                   version.text("-"), static_cast<std::int32_t>(platform_)));
        if (!name)
        {
            report_and_fail("Failed to generate memory map name.");
        }
        // A table another module published is used as it is; otherwise this one publishes it.
        const database::publication_lock lock(*name);
        stop = attach_or_publish(stream, reader, *name);
    }
    // A read error of the stream (std::ios_base::failure, a system error): the file was found
    // but cannot be read. The file-system errors of looking for the file are raised before
    // load_file and must reach the caller, which ends the sequence and lets the game go on.
    catch (const std::system_error&)
    {
        report_cannot_load(path, version);
    }
    // The lock is released by now: a message box left open holds no other loader back.
    if (stop && stop->problem)
    {
        report(*stop->problem, path, version);
    }
    if (stop)
    {
        report_and_fail("failed to create shared mapping");
    }
}

std::optional<IDDatabase::load_stop> IDDatabase::attach_or_publish(database::istream_t& stream,
                                                                   database::library_reader& reader,
                                                                   const std::wstring& name)
{
    const std::uint64_t count = reader.header().address_count;
    const auto size = count * sizeof(entry_t);
    if (mapping_.open(name, size))
    {
        table_ = {static_cast<entry_t*>(mapping_.data()), count};
        if (const auto short_table = database::check_published(table_))
        {
            return load_stop{short_table};
        }
        return std::nullopt;
    }

    // Room for a private table first, before anything is read: a count beyond memory ends here.
    // Not zeroed, so no page of it is touched unless it is needed.
    std::unique_ptr<entry_t[]> slots;
    try
    {
        slots = std::make_unique_for_overwrite<entry_t[]>(reader.table_size());
    }
    catch (const std::bad_alloc&)
    {
        return load_stop{
            database::problem{.kind = database::problem_kind::table_too_large, .value = count}};
    }
    // The file is checked in a first pass that keeps nothing, so that a table in id order is
    // decoded straight into the new mapping, each of its pages written once. The mapping only
    // ever holds a complete table for other loaders: every loader of this code waits for the
    // publication lock.
    std::vector<entry_t> window(4096);
    bool in_order = false;
    if (const auto problem = reader.scan_entries(window, in_order))
    {
        return load_stop{problem};
    }
    stream.rewind();
    database::library_reader again([&](std::span<std::byte> bytes) { return stream.read(bytes); },
                                   stream.size(), reader.header().version);
    // A file that changed under the reader since the first pass cannot be loaded.
    const database::problem changed{.kind = database::problem_kind::entries_end_early};
    if (!again.read_header().empty() || again.header().address_count != count)
    {
        return load_stop{changed};
    }

    std::span<entry_t> table{slots.get(), count};
    if (in_order)
    {
        slots.reset();
        if (!mapping_.create(name, size))
        {
            return load_stop{};
        }
        table = {static_cast<entry_t*>(mapping_.data()), count};
    }
    if (const auto problem = again.read_entries(table, in_order))
    {
        mapping_.close(); // half filled: it goes before any other loader can open it
        return load_stop{problem};
    }
    if (!slots)
    {
        if (!in_order)
        {
            mapping_.close();
            return load_stop{changed};
        }
        table_ = table;
        return std::nullopt;
    }

    // Ids out of order: sorted and checked in private memory, then copied.
    database::sort_entries(table);
    if (const auto twice = database::check_unique(table))
    {
        return load_stop{twice};
    }
    if (!mapping_.create(name, size))
    {
        return load_stop{};
    }
    std::memcpy(mapping_.data(), table.data(), size);
    table_ = {static_cast<entry_t*>(mapping_.data()), count};
    return std::nullopt;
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

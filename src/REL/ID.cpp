/*
 * Words the problems of an address library and passes them to report_and_fail, wraps a stream for
 * sized reads, and turns ids into addresses. The first ID::address call loads the database under a
 * lock; once that has succeeded, later calls check one atomic flag and go straight to the lookup.
 */
#include "REL/ID.h"

#include "REL/IDDatabase.h"
#include "REL/LibraryProblem.h"
#include "REL/Module.h"
#include "util/Text.h"
#include <atomic>
#include <fmt/format.h>
#include <mutex>

namespace REL::database
{
namespace
{
// The placeholders in these messages are filled by position, so a change to one must keep step
// with the arguments of its fmt::format call.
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

// A path that cannot be converted still yields a text, so the report itself goes ahead.
std::string utf8_path(std::wstring_view path)
{
    return narrow_utf8(path).value_or("<unknown filename>");
}
} // namespace

void report_missing_file(std::wstring_view path)
{
    report_and_fail(fmt::format(kMissingFile, utf8_path(path)));
}

void report_cannot_load(std::wstring_view path, const Version& version, RuntimePlatform platform)
{
    const auto store = platform_name(platform);
    report_and_fail(fmt::format(kCannotLoad, utf8_path(path), version.text("."), store));
}

// A kind with a message of its own is reported inside the switch; the others break out to the
// general message at the end, which names the path, version and platform.
void report(const problem& found, std::wstring_view path, const Version& version,
            RuntimePlatform platform)
{
    using kind = problem_kind;
    // The cases that report have no break, so they rely on report_and_fail not returning;
    // otherwise control would run on into the next case. There is no default, which lets the
    // compiler warn when a new kind is not listed.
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
    report_cannot_load(path, version, platform);
}

void report_no_mapping_name()
{
    report_and_fail("Failed to generate memory map name.");
}

void report_no_mapping()
{
    report_and_fail("failed to create shared mapping");
}

void report_missing_id(std::uint64_t id)
{
    report_and_fail(fmt::format(kMissingId, id, database::kFormat));
}

// Measured by seeking to the end, then back to where the stream stood, so that a read after it
// carries on from the same place.
std::uint64_t istream_t::size()
{
    const auto at = stream_.tellg();
    stream_.seekg(0, std::ios_base::end);
    const auto size = static_cast<std::uint64_t>(stream_.tellg());
    stream_.seekg(at);
    return size;
}

std::size_t istream_t::read(std::span<std::byte> bytes)
{
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(stream_.gcount());
    // A short read sets the end and fail bits, and with those left set the next read or tellg
    // would fail. Asked for 100 bytes with 40 left, this returns 40 and the stream stays usable.
    stream_.clear(); // a short read at the end is no error here; a read error has thrown
    return got;
}
} // namespace REL::database

namespace REL
{
namespace
{
// The database lock and the flag that it guards; once the flag is set, lookups take no lock.
std::mutex database_lock;
std::atomic<bool> database_loaded{false};
} // namespace

// Adds the id's offset to the host module's base: a base of 0x140000000 and an offset of 0x1000
// give 0x140001000.
std::uint64_t ID::address() const
{
    const auto base = host_module().base_address();
    if (!database_loaded.load(std::memory_order_acquire))
    {
        const std::scoped_lock guard{database_lock};
        // Looked at again because another thread may have finished loading while this one waited.
        // Relaxed is enough here, as the mutex already orders the two threads.
        if (!database_loaded.load(std::memory_order_relaxed))
        {
            // Runs with the lock held, and std::mutex is not recursive, so nothing in load() may
            // call ID::address on this thread.
            IDDatabase::get().load();
            // Set only after load() returns: if it throws, the flag stays false and the next call
            // tries again. The release pairs with the acquire above, so a thread that sees true
            // also sees everything load() wrote.
            database_loaded.store(true, std::memory_order_release);
        }
    }
    return base + IDDatabase::get().id2offset(id_);
}
} // namespace REL

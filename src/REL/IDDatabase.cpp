#include "REL/IDDatabase.h"

#include "REL/EntryLookup.h"
#include "REL/Module.h"
#include "util/Text.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace REL
{
namespace
{
// The plugin runs in the game's process: the game's pointers, by which the library's offsets
// scale, are the size of its own.
constexpr std::uint32_t kGamePointerSize = sizeof(void*);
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
    std::optional<load_stop> stop;
    try
    {
        database::istream_t stream(std::filesystem::path(path),
                                   std::ios_base::in | std::ios_base::binary);
        database::library_reader reader(
            [&](std::span<std::byte> bytes) { return stream.read(bytes); }, stream.size(),
            database::expected_game{version, kGamePointerSize});
        if (const auto problems = reader.read_header(); !problems.empty())
        {
            report(problems.front(), path, version);
        }

        const auto name =
            widen_utf8(fmt::format("CommonLibSF-Offsets-v{}-{}-{}", database::kFormat,
                                   version.text("-"), static_cast<std::int32_t>(platform_)));
        if (!name)
        {
            report_no_mapping_name();
        }
        // A table another module published is used as it is; otherwise this one publishes it.
        const database::publication_lock lock(*name);
        // A load that ends without a table, by a problem or by a read error's exception, closes
        // the mapping before the lock is released: a half-filled table never outlives its load,
        // and another game started while this one shows its message loads its own file.
        struct close_unless_loaded
        {
            database::shared_map_t& mapping;
            const std::optional<load_stop>& stop;
            bool returned = false;
            ~close_unless_loaded()
            {
                if (!returned || stop)
                {
                    mapping.close();
                }
            }
        } closing{mapping_, stop};
        stop = attach_or_publish(stream, reader, *name);
        closing.returned = true;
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
        report_no_mapping();
    }
}

std::uint64_t IDDatabase::id2offset(std::uint64_t id) const
{
    if (const auto* entry = database::find_entry(table_, id))
    {
        return entry->offset;
    }
    report_missing_id(id);
}
} // namespace REL

/*
 * Finds or creates the shared mapping that holds a game's offset table, under a name built from
 * format, version and platform. published has to come first: it sets the name and takes the lock
 * that room then relies on. Unless keep is called, destruction closes the mapping.
 */
#include "REL/Publication.h"

#include "REL/ID.h"
#include "util/Text.h"

#include <fmt/format.h>

#include <memory>

namespace REL::database
{
mapping_publication::mapping_publication(shared_map_t& mapping, const Version& version,
                                         RuntimePlatform platform)
    : mapping_(mapping), version_(version), platform_(platform)
{
}

mapping_publication::~mapping_publication()
{
    // Before the lock is released.
    if (!kept_)
    {
        // lock_ is a member, so it is destroyed only after this body has run.
        mapping_.close();
    }
}

std::optional<std::span<entry_t>> mapping_publication::published(std::uint64_t count)
{
    const auto name =
        widen_utf8(fmt::format("CommonLibSF-Offsets-v{}-{}-{}", kFormat, version_.text("-"),
                               static_cast<std::int32_t>(platform_)));
    if (!name)
    {
        report_no_mapping_name();
    }
    name_ = *name;
    lock_.emplace(name_);
    if (!mapping_.open(name_, count * sizeof(entry_t)))
    {
        return std::nullopt;
    }
    return std::span<entry_t>{static_cast<entry_t*>(mapping_.data()),
                              static_cast<std::size_t>(count)};
}

std::optional<std::span<entry_t>> mapping_publication::room(const library_reader& reader,
                                                            std::optional<problem>& refused)
{
    // A table memory cannot be had for ends the load as the checker's table in memory would:
    // the room is taken, untouched, and let go.
    {
        std::unique_ptr<entry_t[]> memory;
        refused = reader.reserve_table(memory);
        if (refused)
        {
            return std::nullopt;
        }
    }
    // Can be fewer than the header's count, when the file is known to be too short for that many.
    const auto slots = reader.table_size();
    if (!mapping_.create(name_, slots * sizeof(entry_t)))
    {
        // refused stays empty here, which tells a failed mapping from a table too large for
        // memory.
        return std::nullopt;
    }
    return std::span<entry_t>{static_cast<entry_t*>(mapping_.data()),
                              static_cast<std::size_t>(slots)};
}
} // namespace REL::database

#pragma once

#include "REL/LibraryHeader.h"
#include "REL/LibraryProblem.h"
#include "REL/LibraryReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

// The one way an address library is loaded, by the plugin into a new shared mapping and by
// versionlib's check into memory: both meet the same problems in the same order.
namespace REL::database
{
// Where a load puts the table.
class table_target
{
  public:
    virtual ~table_target() = default;

    // Asked once the header passed: the table of `count` entries another module published, to be
    // used as found; none when there is none.
    virtual std::optional<std::span<entry_t>> published(std::uint64_t count) = 0;

    // The place of the finished table of `count` entries, asked once the file was read through
    // in full: `reserved`, the load's private room, taken over; or a place of the target's own,
    // into which the load then decodes the table or copies it from `reserved` when that is
    // `filled` (sorted). None when there is no room to be had.
    virtual std::optional<std::span<entry_t>>
    room(std::uint64_t count, std::unique_ptr<entry_t[]>& reserved, bool filled) = 0;
};

// Told each problem as the load meets it; returns whether to go on where the load can.
using problem_handler = std::function<bool(const problem&)>;

struct load_result
{
    header_t header;
    std::span<entry_t> table; // in the target, sorted by id, once `complete`
    bool complete = false;    // a table published by another module, or the file's in full
    bool attached = false;    // the table is the one another module published
    bool no_room = false;     // the target had no room for the table
};

// Reads the header, uses a published table or checks the entries in a first pass that keeps
// nothing, then decodes them again, now into the table: in id order straight into the target's
// room, else into private memory, sorted and checked for an id twice before it goes there. A
// file that is not the same in the second pass (header, count, order, length, content that no
// longer decodes) stops the load. Memory follows the bytes the file holds, not the count its
// header claims. Each call of `from_start` reads the file from its start.
load_result load_library(const std::function<library_reader()>& from_start, table_target& target,
                         const problem_handler& met);
} // namespace REL::database

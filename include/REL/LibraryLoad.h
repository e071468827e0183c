#pragma once

#include "REL/LibraryHeader.h"
#include "REL/LibraryProblem.h"
#include "REL/LibraryReader.h"

#include <cstdint>
#include <functional>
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

    // Room for the table of the file `reader` reads, its table_size() entries (no more than the
    // bytes left after the header hold), into which the load decodes it. None when there is none
    // to be had, with the problem that says why in `refused` when there is one.
    virtual std::optional<std::span<entry_t>> room(const library_reader& reader,
                                                   std::optional<problem>& refused) = 0;
};

// Told each problem as the load meets it; returns whether to go on where the load can.
using problem_handler = std::function<bool(const problem&)>;

struct load_result
{
    header_t header;
    std::span<entry_t> table; // in the target, sorted by id, once `complete`
    bool complete = false;    // a table published by another module, or the file's in full
    bool attached = false;    // the table is the one another module published
    bool no_room = false;     // the target had no room for the table, and no problem to say why
};

// Reads the header, then uses a published table, or decodes the entries in one pass straight into
// the target's room, each of its pages written once, sorting them there when their ids are out of
// order. What the table holds is what was read and checked; a load that stops leaves it half
// filled, and the target keeps none of it. Memory follows the bytes the file holds, not the count
// its header claims.
load_result load_library(library_reader& reader, table_target& target, const problem_handler& met);
} // namespace REL::database

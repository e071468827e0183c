#include "REL/IDDatabase.h"

#include "REL/EntrySort.h"

#include <cstring>
#include <memory>

namespace REL
{
namespace
{
// A file that changed under the reader since the first pass cannot be loaded.
constexpr database::problem kFileChanged{.kind = database::problem_kind::entries_end_early};
} // namespace

std::optional<IDDatabase::load_stop> IDDatabase::attach_or_publish(database::istream_t& stream,
                                                                   database::library_reader& reader,
                                                                   const std::wstring& name)
{
    const std::uint64_t count = reader.header().address_count;
    if (mapping_.open(name, count * sizeof(entry_t)))
    {
        return attach_published(count);
    }
    return publish(stream, reader, name);
}

std::optional<IDDatabase::load_stop> IDDatabase::attach_published(std::uint64_t count)
{
    table_ = {static_cast<entry_t*>(mapping_.data()), count};
    if (const auto short_table = database::check_published(table_))
    {
        return load_stop{short_table};
    }
    return std::nullopt;
}

std::optional<IDDatabase::load_stop> IDDatabase::publish(database::istream_t& stream,
                                                         database::library_reader& reader,
                                                         const std::wstring& name)
{
    const std::uint64_t count = reader.header().address_count;
    // Room for a private table first, before anything is read: a count beyond memory ends here.
    std::unique_ptr<entry_t[]> slots;
    if (const auto too_large = reader.reserve_table(slots))
    {
        return load_stop{too_large};
    }
    // The file is checked in a first pass that keeps nothing, so that a table in id order is
    // decoded straight into the new mapping, each of its pages written once. The mapping only
    // ever holds a complete table for other loaders: every loader of this code waits for the
    // publication lock.
    bool in_order = false;
    if (const auto problem = reader.scan_entries(in_order))
    {
        return load_stop{problem};
    }
    stream.rewind();
    database::library_reader again([&](std::span<std::byte> bytes) { return stream.read(bytes); },
                                   stream.size(), reader.expected());
    if (!again.read_header().empty() || again.header().address_count != count)
    {
        return load_stop{kFileChanged};
    }
    if (in_order)
    {
        slots.reset();
        return publish_in_order(again, name, count);
    }
    return publish_sorted(again, {slots.get(), count}, name);
}

std::optional<IDDatabase::load_stop> IDDatabase::publish_in_order(database::library_reader& again,
                                                                  const std::wstring& name,
                                                                  std::uint64_t count)
{
    if (!mapping_.create(name, count * sizeof(entry_t)))
    {
        return load_stop{};
    }
    const std::span<entry_t> table{static_cast<entry_t*>(mapping_.data()), count};
    bool in_order = false;
    // Half filled, the mapping goes with the load before any other loader can open it.
    if (const auto problem = again.read_entries(table, in_order))
    {
        return load_stop{problem};
    }
    if (!in_order)
    {
        return load_stop{kFileChanged};
    }
    table_ = table;
    return std::nullopt;
}

std::optional<IDDatabase::load_stop> IDDatabase::publish_sorted(database::library_reader& again,
                                                                std::span<entry_t> slots,
                                                                const std::wstring& name)
{
    bool in_order = false;
    if (const auto problem = again.read_entries(slots, in_order))
    {
        return load_stop{problem};
    }
    // Ids out of order: sorted and checked in private memory, then copied.
    database::sort_entries(slots);
    if (const auto twice = database::check_unique(slots))
    {
        return load_stop{twice};
    }
    const auto size = slots.size_bytes();
    if (!mapping_.create(name, size))
    {
        return load_stop{};
    }
    std::memcpy(mapping_.data(), slots.data(), size);
    table_ = {static_cast<entry_t*>(mapping_.data()), slots.size()};
    return std::nullopt;
}
} // namespace REL

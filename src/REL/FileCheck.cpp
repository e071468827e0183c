/*
 * Loads a library file into a table of its own and gathers the problems met on the way into the
 * result. load_library drives the reader, gets its room from memory_target, and hands each problem
 * to a callback that records it.
 */
#include "REL/FileCheck.h"

#include "REL/LibraryLoad.h"

namespace REL::database
{
namespace
{
// The table in memory, taken without touching a page of it: pages are written as entries are
// decoded into them.
class memory_target final : public table_target
{
  public:
    // Keeps a reference, so the caller's pointer must outlive this target.
    explicit memory_target(std::unique_ptr<entry_t[]>& storage) : storage_(storage) {}

    std::optional<std::span<entry_t>> published(std::uint64_t) override { return std::nullopt; }

    std::optional<std::span<entry_t>> room(const library_reader& reader,
                                           std::optional<problem>& refused) override
    {
        // The span below is formed only after this has succeeded, and it views memory that
        // storage_ owns.
        refused = reader.reserve_table(storage_);
        if (refused)
        {
            return std::nullopt;
        }
        return std::span<entry_t>{storage_.get(), static_cast<std::size_t>(reader.table_size())};
    }

  private:
    std::unique_ptr<entry_t[]>& storage_;
};
} // namespace

file_check check_file(const std::function<byte_reader()>& open, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game)
{
    file_check result;
    // The target allocates straight into the result, which therefore has to be declared first.
    memory_target target(result.storage);
    library_reader reader(open(), size, game);
    const auto loaded = load_library(reader, target,
                                     [&](const problem& found)
                                     {
                                         result.problems.push_back(found);
                                         return true;
                                     });
    result.header = loaded.header;
    result.decoded = loaded.complete;
    if (loaded.complete)
    {
        result.entries = loaded.table;
    }
    else
    {
        // An incomplete table is freed and entries is not set, so the caller gets no half-decoded
        // entries.
        result.storage.reset();
    }
    return result;
}
} // namespace REL::database

#include "REL/FileCheck.h"

#include "REL/LibraryLoad.h"

namespace REL::database
{
namespace
{
// The table in memory: the load's private room, taken over.
class memory_target final : public table_target
{
  public:
    explicit memory_target(std::unique_ptr<entry_t[]>& storage) : storage_(storage) {}

    std::optional<std::span<entry_t>> published(std::uint64_t) override { return std::nullopt; }

    std::optional<std::span<entry_t>> room(std::uint64_t count,
                                           std::unique_ptr<entry_t[]>& reserved, bool) override
    {
        storage_ = std::move(reserved);
        return std::span<entry_t>{storage_.get(), static_cast<std::size_t>(count)};
    }

  private:
    std::unique_ptr<entry_t[]>& storage_;
};
} // namespace

file_check check_file(const std::function<byte_reader()>& open, std::optional<std::uint64_t> size,
                      const std::optional<expected_game>& game)
{
    file_check result;
    memory_target target(result.storage);
    const auto loaded = load_library([&] { return library_reader(open(), size, game); }, target,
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
        result.storage.reset();
    }
    return result;
}
} // namespace REL::database

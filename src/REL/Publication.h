#pragma once

#include "REL/LibraryLoad.h"
#include "REL/RuntimePlatform.h"
#include "REL/SharedMapping.h"
#include "REL/Version.h"

#include <cstdint>
#include <optional>
#include <span>

namespace REL::database
{
// The table of the running game in the shared mapping of the logon session: the one another
// module published there, or a new one. From the first look for it to the end of the load it
// holds the publication lock, so that a table is in the mapping in full before any loader of
// this layer opens it; a load that ends without a table closes the mapping before the lock is
// released (destroying a publication that was not kept does), so that a half-filled table never
// outlives its load, and another game started while this one shows its message loads its own file.
class mapping_publication final : public table_target
{
  public:
    mapping_publication(shared_map_t& mapping, const Version& version, RuntimePlatform platform);
    ~mapping_publication() override;
    mapping_publication(const mapping_publication&) = delete;
    mapping_publication& operator=(const mapping_publication&) = delete;

    // Takes the lock, then maps the table of that name if there is one. A mapping name that
    // cannot be made ends the process.
    std::optional<std::span<entry_t>> published(std::uint64_t count) override;
    // A new mapping of the table's size, unless a table of that size cannot be had in memory.
    std::optional<std::span<entry_t>> room(const library_reader& reader,
                                           std::optional<problem>& refused) override;

    // The load ended with the table: the mapping stays.
    void keep() { kept_ = true; }

  private:
    shared_map_t& mapping_;
    Version version_;
    RuntimePlatform platform_;
    std::wstring name_;
    std::optional<publication_lock> lock_;
    bool kept_ = false;
};
} // namespace REL::database

#pragma once

#include "util/UniqueHandle.h"

#include <cstdint>
#include <string>

namespace REL::database
{
// A named mapping of the system paging file, read and write, and its one view from offset 0.
class shared_map_t
{
  public:
    void close();
    // Maps an existing mapping of that name; false, holding nothing, when there is none or it
    // cannot be mapped at that size.
    bool open(const std::wstring& name, std::uint64_t size);
    // Maps the existing mapping of that name, or a new one of `size` bytes; false when neither
    // can be had or mapped.
    bool create(const std::wstring& name, std::uint64_t size);

    void* data() const { return view_.get(); }

  private:
    unique_handle handle_;
    unique_view view_;
};

// Held by every loader of this layer while it looks for the table of `mapping_name` and, finding
// none, publishes it: a table is in the mapping in full before any of them opens it. A named
// mutex of the logon session, as the mapping is; one left by a process that ended while holding
// it is taken over. A loader waits for it 5 seconds at most, then goes on without it and says so
// in the log: a holder that never lets go does not keep other games from starting.
class publication_lock
{
  public:
    explicit publication_lock(const std::wstring& mapping_name);

  private:
    unique_owned_mutex mutex_;
};
} // namespace REL::database

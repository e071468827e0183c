#include "REL/ID.h"

#include "REL/IDDatabase.h"
#include "REL/Module.h"

#include <atomic>
#include <mutex>

namespace REL
{
namespace
{
// The database lock and the flag that it guards; once the flag is set, lookups take no lock.
std::mutex database_lock;
std::atomic<bool> database_loaded{false};
} // namespace

std::uint64_t ID::address() const
{
    const auto base = host_module().base_address();
    if (!database_loaded.load(std::memory_order_acquire))
    {
        const std::scoped_lock guard{database_lock};
        if (!database_loaded.load(std::memory_order_relaxed))
        {
            IDDatabase::get().load();
            database_loaded.store(true, std::memory_order_release);
        }
    }
    return base + IDDatabase::get().id2offset(id_);
}
} // namespace REL

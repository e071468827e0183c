#include "SFSE/API.h"

#include "REL/Module.h"
#include "SFSE/Logger.h"
#include "util/Fatal.h"

#include <spdlog/spdlog.h>

namespace SFSE
{
namespace detail
{
// The host's record for `id`, null when it has none; warns when the host's record is newer
// than the definition this plugin was built against.
template <class T>
const T* query_interface(const LoadInterface* loadInterface, InterfaceID id)
{
    const auto* record =
        static_cast<const T*>(loadInterface->QueryInterface(static_cast<std::uint32_t>(id)));
    if (record && record->version > T::kVersion)
    {
        SPDLOG_WARN("interface definition is out of date");
    }
    return record;
}
} // namespace detail

APIStorage& APIStorage::get()
{
    static APIStorage storage;
    return storage;
}

void Init(const LoadInterface* loadInterface)
{
    if (!loadInterface)
    {
        report_and_fail("interface is null");
    }

    log::open_plugin_log();
    (void)REL::host_module();

    auto& storage = APIStorage::get();
    const std::scoped_lock guard{storage.lock};
    if (storage.bound)
    {
        return;
    }

    storage.handle = loadInterface->GetPluginHandle();
    storage.messaging =
        detail::query_interface<MessagingInterface>(loadInterface, InterfaceID::kMessaging);
    storage.trampoline =
        detail::query_interface<TrampolineInterface>(loadInterface, InterfaceID::kTrampoline);
    storage.menu = detail::query_interface<MenuInterface>(loadInterface, InterfaceID::kMenu);
    storage.task = detail::query_interface<TaskInterface>(loadInterface, InterfaceID::kTask);
    storage.bound = true;
}
} // namespace SFSE

#include "SFSE/API.h"

#include <spdlog/spdlog.h>

namespace SFSE
{
bool MessagingInterface::RegisterListener(const char* sender, EventCallback* listener)
{
    const auto& storage = APIStorage::get();
    // A host without a messaging interface cannot take the listener: that is a refusal too.
    const bool registered = storage.messaging && storage.messaging->RegisterListenerFunc(
                                                     storage.handle, sender, listener);
    if (!registered)
    {
        SPDLOG_ERROR("Failed to register messaging listener for {}", sender);
    }
    return registered;
}
} // namespace SFSE

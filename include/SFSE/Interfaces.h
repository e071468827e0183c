#pragma once

#include <cstddef>
#include <cstdint>

// The host's records as this plugin reads them. They belong to the host: the plugin keeps
// pointers to them and never copies or frees them.
namespace SFSE
{
using PluginHandle = std::uint32_t;

enum class InterfaceID : std::uint32_t
{
    kMessaging = 1,
    kTrampoline = 2,
    kMenu = 3,
    kTask = 4,
};

struct LoadInterface
{
    std::byte unused[16];
    void* (*QueryInterface)(std::uint32_t id);
    PluginHandle (*GetPluginHandle)();
};

struct MessagingInterface
{
    // The newest record version this plugin knows; a newer host record earns a warning.
    static constexpr std::uint32_t kVersion = 1;

    struct Message
    {
        enum : std::uint32_t
        {
            kPostDataLoad = 2,
        };

        const char* sender;
        std::uint32_t type;
    };

    using EventCallback = void(Message* message);

    std::uint32_t version;
    bool (*RegisterListenerFunc)(PluginHandle handle, const char* sender, EventCallback* listener);

    // Registers a listener for the messages of `sender` through the bound host; logs a refusal.
    static bool RegisterListener(const char* sender, EventCallback* listener);
};

struct TrampolineInterface
{
    static constexpr std::uint32_t kVersion = 1;
    std::uint32_t version;
};

struct MenuInterface
{
    static constexpr std::uint32_t kVersion = 2;
    std::uint32_t version;
};

struct TaskInterface
{
    static constexpr std::uint32_t kVersion = 1;
    std::uint32_t version;
};

static_assert(offsetof(LoadInterface, QueryInterface) == 16);
static_assert(offsetof(LoadInterface, GetPluginHandle) == 24);
static_assert(offsetof(MessagingInterface, RegisterListenerFunc) == 8);
static_assert(offsetof(MessagingInterface::Message, type) == 8);
} // namespace SFSE

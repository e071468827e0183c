#pragma once

#include "SFSE/Interfaces.h"

#include <mutex>

namespace SFSE
{
// What the host gave this plugin, bound once per process by Init.
struct APIStorage
{
    PluginHandle handle = 0xFFFFFFFF;
    const TrampolineInterface* trampoline = nullptr;
    const MessagingInterface* messaging = nullptr;
    const MenuInterface* menu = nullptr;
    const TaskInterface* task = nullptr;
    std::mutex lock;
    bool bound = false;

    static APIStorage& get();
};

// Checks the load interface, opens the plugin's log, makes the game module descriptor and binds
// the host's interfaces. A null load interface ends the process.
void Init(const LoadInterface* loadInterface);
} // namespace SFSE

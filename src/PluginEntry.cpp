// The plugin's entry points: the load entry, which binds the host and registers the listener, and
// the listener, which runs the patch sequence once the game's data has loaded.

#include "PluginEntry.h"

#include "Main.h"
#include "PatchSequence.h"
#include "SFSE/API.h"

#include <fmt/format.h>

#include <windows.h>

#include <exception>

void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* message)
{
    if (message->type != SFSE::MessagingInterface::Message::kPostDataLoad)
    {
        return;
    }
    // Nothing may unwind into the host: a failed step ends the sequence, and the game goes on.
    try
    {
        LogInfo("kPostDataLoad", "HandleOnPostDataLoad");
        PatchForInterfaceLanguage();
    }
    catch (const std::exception& error)
    {
        LogError(fmt::format("{}. Shutting down.", error.what()), "HandleOnPostDataLoad");
    }
    catch (...)
    {
        LogError("Unknown exception. Shutting down.", "HandleOnPostDataLoad");
    }
}

extern "C" bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface)
{
    // The host gets true on every path; a failure is reported in the log instead.
    try
    {
        SFSE::Init(loadInterface);
        SFSE::MessagingInterface::RegisterListener("SFSE", HandleOnPostDataLoad);
    }
    catch (const std::exception& error)
    {
        LogError(fmt::format("Loading stopped: {}", error.what()), "SFSEPlugin_Load");
    }
    catch (...)
    {
        LogError("Loading stopped: unknown exception", "SFSEPlugin_Load");
    }
    return true;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

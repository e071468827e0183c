// The plugin with one more export, through which the stand-in resolves any identifier the way the
// plugin's own code does.
#include "REL/ID.h"

#include <cstdint>
#include <cstdio>
#include <exception>

extern "C" std::uint64_t Probe_ResolveID(std::uint64_t id)
{
    // Errors the addressing layer passes on end here, as they end at the plugin's listener.
    try
    {
        return REL::ID(id).address();
    }
    catch (const std::exception& error)
    {
        std::printf("probe: %s\n", error.what());
        std::fflush(stdout);
        return 0;
    }
}

/*
 * Builds a library's file name from the version, adding the platform's number before `.bin` unless
 * it is Steam.
 */
#include "REL/LibraryFileName.h"

#include <fmt/format.h>

namespace REL::database
{
std::string file_name(const Version& version, RuntimePlatform platform)
{
    auto name = fmt::format("versionlib-{}", version.text("-"));
    if (platform != RuntimePlatform::Steam)
    {
        name += fmt::format("-{}", static_cast<std::int32_t>(platform));
    }
    return name + ".bin";
}
} // namespace REL::database

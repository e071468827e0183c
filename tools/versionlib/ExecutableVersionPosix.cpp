/*
 * Gives the answer for systems without version resources: no result.
 */
#include "ExecutableVersion.h"

std::optional<std::expected<REL::Version, std::string>>
read_executable_version(const std::filesystem::path&)
{
    return std::nullopt;
}

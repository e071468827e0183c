/*
 * Passes the path as a wide string to REL::read_product_version and returns its answer.
 */
#include "layers/ExecutableVersion.h"

#include "REL/ProductVersion.h"

namespace versionlib
{
std::expected<REL::Version, std::string>
read_executable_version(const std::filesystem::path& executable)
{
    return REL::read_product_version(executable.wstring());
}
} // namespace versionlib

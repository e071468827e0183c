#include "layers/ExecutableVersion.h"

#include "cli/CommandError.h"
#include "cli/ErrorText.h"
#include "cli/PrintableText.h"
#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"

#include "REL/VersionResource.h"

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace versionlib
{
// Without Windows' reader the version resource is read from the file's own bytes, a piece at a
// time: the game's executable is large, and only its headers and a few pieces are needed.
std::expected<REL::Version, std::string>
read_executable_version(const std::filesystem::path& executable)
{
    const auto shown = printable(path_text(executable));
    const auto file = open_regular_file(executable);
    auto reading = REL::read_version_resource(
        [&](std::uint64_t offset, std::size_t size)
        {
            std::vector<std::byte> bytes;
            if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
                fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
            {
                return bytes;
            }
            bytes.resize(size);
            bytes.resize(std::fread(bytes.data(), 1, size, file.get()));
            if (std::ferror(file.get()))
            {
                fail("{}: cannot read: {}", shown, error_text(errno));
            }
            return bytes;
        });
    if (reading.version)
    {
        return *reading.version;
    }
    return std::unexpected(std::move(reading.reason));
}
} // namespace versionlib

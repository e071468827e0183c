#pragma once

#include "REL/ID.h"
#include "REL/LibraryFormat.h"
#include "REL/RuntimePlatform.h"
#include "REL/SharedMapping.h"
#include "REL/Version.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace REL
{
// The id-to-offset table of the running game, shared with the other modules of the logon
// session that use the same addressing layer.
class IDDatabase
{
  public:
    using entry_t = database::entry_t;

    static IDDatabase& get();

    // The offset of `id` from the game image base; ends the process when the table lacks it.
    std::uint64_t id2offset(std::uint64_t id) const;

    // Finds, checks and maps the address library of the running game; every failure ends the
    // process.
    void load();
    void load_file(std::wstring_view path, const Version& version);

    struct library_file
    {
        std::wstring path;
        RuntimePlatform platform;
    };
    // <working directory>\Data\SFSE\Plugins\versionlib-<version>[-1].bin, which must exist, and
    // the platform that chose the name.
    static library_file addresslib_filename();

  private:
    database::shared_map_t mapping_;
    std::span<entry_t> table_;
    RuntimePlatform platform_ = RuntimePlatform::Undetected;
};

} // namespace REL

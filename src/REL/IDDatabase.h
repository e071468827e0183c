#pragma once

#include "REL/AddressLibrary.h"
#include "REL/ID.h"
#include "REL/LibraryPolicy.h"
#include "REL/RuntimePlatform.h"
#include "REL/SharedMapping.h"
#include "REL/Version.h"

#include <cstdint>
#include <optional>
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
    // What ends a load while the publication lock is held: a problem of the file, or no mapping
    // to publish in. Reported once the lock is released.
    struct load_stop
    {
        std::optional<database::problem> problem;
    };

    // Ends the process: the file was found but cannot be read in full.
    [[noreturn]] void report_cannot_load(std::wstring_view path, const Version& version) const;
    // Ends the process with the message of the file's problem.
    [[noreturn]] void report(const database::problem& found, std::wstring_view path,
                             const Version& version) const;
    // Maps the table another module published under `name`, or decodes and checks the file's
    // entries and publishes them in a new mapping.
    std::optional<load_stop> attach_or_publish(database::istream_t& stream,
                                               database::library_reader& reader,
                                               const std::wstring& name);

    database::shared_map_t mapping_;
    std::span<entry_t> table_;
    RuntimePlatform platform_ = RuntimePlatform::Undetected;
};

} // namespace REL

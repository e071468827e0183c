#pragma once

#include "REL/ID.h"
#include "REL/LibraryFormat.h"
#include "REL/LibraryProblem.h"
#include "REL/LibraryReader.h"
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

    // The fatal reports, each at the place the guides give for its message.
    [[noreturn]] static void report_missing_file(std::wstring_view path);
    [[noreturn]] static void report_missing_id(std::uint64_t id);
    [[noreturn]] static void report_no_mapping_name();
    [[noreturn]] static void report_no_mapping();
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
    // Uses the table of `count` entries another module published, unless it is short.
    std::optional<load_stop> attach_published(std::uint64_t count);
    // Checks the file in a first pass, then decodes it again and publishes it under `name`.
    std::optional<load_stop> publish(database::istream_t& stream, database::library_reader& reader,
                                     const std::wstring& name);
    // A table in id order, decoded straight into a new mapping.
    std::optional<load_stop> publish_in_order(database::library_reader& again,
                                              const std::wstring& name, std::uint64_t count);
    // A table out of order, decoded, sorted and checked in `slots`, then copied into a new
    // mapping.
    std::optional<load_stop> publish_sorted(database::library_reader& again,
                                            std::span<entry_t> slots, const std::wstring& name);

    database::shared_map_t mapping_;
    std::span<entry_t> table_;
    RuntimePlatform platform_ = RuntimePlatform::Undetected;
};

} // namespace REL

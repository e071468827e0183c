#pragma once

#include "REL/AddressLibrary.h"
#include "REL/LibraryPolicy.h"
#include "REL/RuntimePlatform.h"
#include "REL/SharedMapping.h"
#include "REL/Version.h"
#include "util/Fatal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace REL
{
namespace database
{
// The address-library file, opened for reading beside other readers and writers. A read error
// raises the stream's failure exception.
class istream_t
{
  public:
    istream_t(const std::filesystem::path& path, std::ios_base::openmode mode)
    {
        stream_.open(path, mode);
        if (!stream_.is_open())
        {
            report_and_fail("failed to open address library file");
        }
        stream_.exceptions(std::ios_base::badbit);
    }

    // The file's size in bytes.
    std::uint64_t size();
    // Fills `bytes` from the file, fewer where it ends; returns how many.
    std::size_t read(std::span<std::byte> bytes);

  private:
    std::ifstream stream_;
};
} // namespace database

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
    std::optional<load_stop> attach_or_publish(database::library_reader& reader,
                                               const std::wstring& name);

    database::shared_map_t mapping_;
    std::span<entry_t> table_;
    RuntimePlatform platform_ = RuntimePlatform::Undetected;
};

// A stable identifier of a game function or object.
class ID
{
  public:
    constexpr explicit ID(std::uint64_t id) : id_(id) {}

    constexpr std::uint64_t id() const { return id_; }

    // Where the object lies in the running game; the first call loads the address library.
    std::uint64_t address() const;

  private:
    std::uint64_t id_;
};
} // namespace REL

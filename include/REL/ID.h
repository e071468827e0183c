#pragma once

#include "REL/AddressLibrary.h"
#include "REL/Version.h"
#include "util/Fatal.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace REL
{
enum class RuntimePlatform : std::int32_t
{
    Undetected = -1,
    Steam = 0,
    MicrosoftStore = 1,
};

namespace database
{
// The address-library file, opened for reading beside other readers and writers. A short read
// or the end of the file raises the stream's failure exception.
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
        stream_.exceptions(std::ios_base::badbit | std::ios_base::failbit | std::ios_base::eofbit);
    }

    // The whole file, in one read.
    std::vector<std::byte> read_all();

  private:
    std::ifstream stream_;
};

// A named mapping of the system paging file and its one view, released by the destructor.
class shared_map_t
{
  public:
    shared_map_t() = default;
    shared_map_t(const shared_map_t&) = delete;
    shared_map_t& operator=(const shared_map_t&) = delete;
    ~shared_map_t() { close(); }

    void close();
    // Maps an existing mapping of that name; false when there is none or it cannot be mapped.
    bool open(const std::wstring& name, std::uint64_t size);
    // Maps the existing mapping of that name, or a new one of `size` bytes.
    bool create(const std::wstring& name, std::uint64_t size);

    void* data() const { return view_; }

  private:
    void* handle_ = nullptr;
    void* view_ = nullptr;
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

    // Finds, checks and maps the address library of the running game.
    void load();
    bool load_file(std::wstring_view path, const Version& version);

    // <working directory>\Data\SFSE\Plugins\versionlib-<version>[-1].bin, which must exist;
    // detects the platform on the way.
    std::wstring addresslib_filename();

  private:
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

#pragma once

#include "util/Fatal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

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

class Version;
enum class RuntimePlatform : std::int32_t;

namespace database
{
struct problem;

// The fatal reports of the address library, each message at the place the guides give for it:
// each logs it, shows it and ends the process.
[[noreturn]] void report_missing_file(std::wstring_view path);
// The file was found but cannot be read in full.
[[noreturn]] void report_cannot_load(std::wstring_view path, const Version& version,
                                     RuntimePlatform platform);
// The message of the file's problem.
[[noreturn]] void report(const problem& found, std::wstring_view path, const Version& version,
                         RuntimePlatform platform);
[[noreturn]] void report_no_mapping_name();
[[noreturn]] void report_no_mapping();
[[noreturn]] void report_missing_id(std::uint64_t id);
} // namespace database
} // namespace REL

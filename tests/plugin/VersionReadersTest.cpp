#include "REL/ProductVersion.h"
#include "REL/VersionResource.h"

#include "support/GameVersion.h"
#include "support/VersionResourceImage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// The reader of a file's own bytes, which versionlib uses where Windows is not, against
// Windows' reader, which the plugin uses: the same version, or the same reason for none.
namespace
{
namespace fs = std::filesystem;
using namespace pe_image;
using bytes = std::vector<std::byte>;

// Windows' reading in the form of the other.
REL::version_reading reading(const std::expected<REL::Version, std::string>& windows)
{
    // A version goes with an empty reason, and a reason with no version, so one comparison covers
    // both the outcome and the error text.
    if (windows)
    {
        return {*windows, {}};
    }
    return {std::nullopt, windows.error()};
}

// Binary mode keeps line ends and other bytes as they are. A file that cannot be opened gives an
// empty vector, not an error.
bytes read_whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto* start = reinterpret_cast<const std::byte*>(text.data());
    return {start, start + text.size()};
}

// A file of this process's own under %TEMP%, gone when the case is done.
class TemporaryFile
{
  public:
    // The process id keeps test processes that run at once apart. Within one process the name is
    // the same each time, so two of these objects must not live at the same time.
    explicit TemporaryFile(const bytes& content)
        : path_(fs::temp_directory_path() /
                (L"corbelwick-version-" + std::to_wstring(GetCurrentProcessId()) + L".exe"))
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a reader opens the path.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }
    ~TemporaryFile()
    {
        // The overload with an error code does not throw, which a destructor must not do; a file
        // that cannot be removed stays behind.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    // A copy's destructor would remove the file while the other object still names it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(VersionReaders, AgreeOnTheStandInGames)
{
    struct standin_case
    {
        const wchar_t* path;
        std::expected<REL::Version, std::string> expected;
    };
    const standin_case cases[] = {
        {STANDIN_EXE, kGameVersion},
        {STANDIN_NOVERSION_EXE, std::unexpected(std::string(REL::kNoVersionInformation))},
        {STANDIN_NOPRODUCTVERSION_EXE, std::unexpected(std::string(REL::kNoProductVersion))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(fs::path(c.path).filename().string());

        const auto windows = REL::read_product_version(c.path);

        // Pins the reader by path to the stated result first, so that the comparison after it
        // cannot pass on a mistake both readers share.
        EXPECT_EQ(windows, c.expected);
        EXPECT_EQ(REL::read_version_resource(read_whole(c.path)), reading(windows));
    }
}

TEST(VersionReaders, AgreeOnHandMadeExecutables)
{
    // Builds an executable from a list of strings; a case passes the table name only when it
    // differs from the default, be it in letter case or in the table itself.
    const auto info = [](std::vector<version_node> strings, std::u16string table = u"040904B0")
    {
        return executable_with_version(version_info(std::move(strings), std::move(table)));
    };
    struct image_case
    {
        const char* what;
        bytes file;
    };
    const image_case cases[] = {
        {"the game's version", executable_with_version(game_version_info(u"1.10.32.0"))},
        {"the names in other cases",
         info({text_value(u"productVERSION", u"1.7.23.0")}, u"040904b0")},
        {"a value without its terminator", info({{u"ProductVersion", utf16(u"1.2"), true}})},
        {"an empty ProductVersion", info({block(u"ProductVersion", {})})},
        {"a ProductVersion that is no version", info({text_value(u"ProductVersion", u"beta é")})},
        {"no resource section", make_executable({})},
        {"resources, but no version resource",
         make_executable(
             resource_section(kResourceAddress, encode(game_version_info(u"1.0")), 24))},
        {"a version resource with another id than VS_VERSION_INFO",
         make_executable(
             resource_section(kResourceAddress, encode(game_version_info(u"1.0")), 16, 2))},
        {"no table 040904B0", info({text_value(u"ProductVersion", u"1.0")}, u"040704B0")},
        {"no ProductVersion", info({text_value(u"FileVersion", u"1.7.23.0")})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so the file is gone before the next case writes to the
        // same name.
        const TemporaryFile file(c.file);

        EXPECT_EQ(REL::read_version_resource(c.file),
                  reading(REL::read_product_version(file.path())));
    }
}

TEST(VersionReaders, AgreeWhateverTheDataEntrysSize)
{
    // The cut cases below are prefixes of this image. Their headers are unchanged and still
    // describe the whole section, though the bytes end early.
    const auto game = executable_with_version(game_version_info(u"1.10.32.0"));
    using namespace resource_layout;
    // Where the resource section's bytes start in the file.
    const std::size_t rsrc =
        detail::get<std::uint32_t>(game, section_header(kResourceSection) + kRawOffset);
    struct sized
    {
        std::string what;
        bytes file;
    };
    std::vector<sized> cases;
    for (const auto& c : kSizedData)
    {
        cases.push_back({c.what, executable_with_data_size(c.size, c.padding)});
    }
    cases.push_back({"a size smaller than the tree", executable_with_data_size(64, 0)});
    // The file ends inside the tree, and inside the data entry after its size.
    cases.push_back(
        {"the section cut short", bytes(game.begin(), game.begin() + rsrc + kData + 8)});
    // A resource data entry is four 32-bit fields: the cut leaves the data's address and size and
    // drops the last two.
    cases.push_back(
        {"cut inside the data entry", bytes(game.begin(), game.begin() + rsrc + kData - 8)});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TemporaryFile file(c.file);

        EXPECT_EQ(REL::read_version_resource(c.file),
                  reading(REL::read_product_version(file.path())));
    }
}
} // namespace

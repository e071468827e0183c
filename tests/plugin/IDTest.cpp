#include "REL/ID.h"
#include "REL/AddressLibrary.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::vector<std::byte>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// This executable carries the game's version, so it loads the game's address library from its
// working directory, once.
TEST(ID, TheAddressLibraryIsLoadedOnceThenEveryResolutionUsesTheTable)
{
    const auto folder =
        fs::temp_directory_path() / (L"corbelwick-id-" + std::to_wstring(GetCurrentProcessId()));
    const auto library = folder / L"Data/SFSE/Plugins/versionlib-1-10-32-0-1.bin";
    write_file(library, REL::database::encode_file(
                            {1, 10, 32, 0}, 8, "",
                            std::vector<REL::database::entry_t>{{100, 0x1000}, {105, 0x1008}}));
    const auto previous = fs::current_path();
    fs::current_path(folder);

    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
    EXPECT_EQ(REL::ID(100).address(), base + 0x1000);
    // Were the file read again, this one could not be.
    write_file(library, {std::byte{0xFF}});
    EXPECT_EQ(REL::ID(105).address(), base + 0x1008);
    EXPECT_EQ(REL::IDDatabase::get().id2offset(100), 0x1000u);

    fs::current_path(previous);
    fs::remove_all(folder);
}
} // namespace

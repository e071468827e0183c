/*
 * Tests the built plugin DLL from outside, without calling SFSEPlugin_Load. The suite loads the
 * DLL once and its tests read the mapped image in place: at() turns an offset from the image base
 * into a pointer, and directory() finds the export and import tables through the headers. What
 * they find there, and the identity record found by its exported name, is compared with fixed
 * expectations. The version resource test stands apart: it reads the file by path and doesn't use
 * the suite's module.
 */
#include "PluginInfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// The built plugin, loaded as the host loads it.
class PluginDll : public testing::Test
{
  protected:
    static void SetUpTestSuite() { module_ = LoadLibraryW(CORBELWICK_DLL); }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // A fatal failure here skips the test body, so the tests can use module_ without checking it.
    void SetUp() override { ASSERT_NE(module_, nullptr) << "error " << GetLastError(); }

    // The module handle is the image's base address and the loader has placed the sections at
    // their RVAs, so a plain addition is enough. In the raw file the offsets could differ.
    template <class T>
    static const T* at(DWORD rva)
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const std::byte*>(module_) + rva);
    }
    // An absent table has VirtualAddress 0, which at() would turn into the DOS header, so callers
    // assert on it first.
    static const IMAGE_DATA_DIRECTORY& directory(int index)
    {
        const auto* dos = at<IMAGE_DOS_HEADER>(0);
        return at<IMAGE_NT_HEADERS64>(dos->e_lfanew)->OptionalHeader.DataDirectory[index];
    }

    static inline HMODULE module_ = nullptr;
};

template <class T>
void put(std::array<std::byte, 604>& record, std::size_t offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

TEST_F(PluginDll, ExportsTheIdentityRecordByteForByte)
{
    // Starts as zeros, so each byte that nothing is put in must be zero in the DLL too: the rest
    // after each name, and 536 to 603 at the end.
    std::array<std::byte, 604> expected{};
    put<std::uint32_t>(expected, 0, 1);
    put<std::uint32_t>(expected, 4, 0x01000000);
    std::memcpy(expected.data() + 8, "Corbelwick", 10);
    std::memcpy(expected.data() + 264, "Tamsoret", 8);
    put<std::uint32_t>(expected, 520, 2);
    put<std::uint32_t>(expected, 524, 4);
    // The game version the plugin is built for, packed: 1.10.32.0 is 0x010A0200.
    constexpr std::uint32_t game_version =
        CORBELWICK_GAME_VERSION_MAJOR << 24 | CORBELWICK_GAME_VERSION_MINOR << 16 |
        CORBELWICK_GAME_VERSION_PATCH << 4 | CORBELWICK_GAME_VERSION_TWEAK;
    put<std::uint32_t>(expected, 528, game_version);
    put<std::uint32_t>(expected, 532, game_version);

    const auto* record =
        reinterpret_cast<const void*>(GetProcAddress(module_, "SFSEPlugin_Version"));
    ASSERT_NE(record, nullptr);
    std::array<std::byte, 604> actual;
    std::memcpy(actual.data(), record, actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
    }
}

TEST_F(PluginDll, ExportDirectoryNamesPluginNameDllAndTwoUndecoratedExports)
{
    const auto& exports = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(exports.VirtualAddress, 0u);
    const auto* table = at<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
    EXPECT_STREQ(at<char>(table->Name), "PluginName.dll");

    std::set<std::string> names;
    // AddressOfNames leads to an array of RVAs, and each of those leads to a name, so at() is
    // needed twice.
    const auto* name_rvas = at<DWORD>(table->AddressOfNames);
    for (DWORD i = 0; i < table->NumberOfNames; ++i)
    {
        names.insert(at<char>(name_rvas[i]));
    }
    EXPECT_EQ(names, (std::set<std::string>{"SFSEPlugin_Load", "SFSEPlugin_Version"}));
    EXPECT_NE(GetProcAddress(module_, "SFSEPlugin_Load"), nullptr);
}

TEST_F(PluginDll, ImportsOnlyWindowsSystemDlls)
{
    wchar_t system[MAX_PATH];
    const auto length = GetSystemDirectoryW(system, MAX_PATH);
    const auto& imports = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(imports.VirtualAddress, 0u);
    // The import table carries no count; an entry whose Name is 0 ends it.
    for (const auto* entry = at<IMAGE_IMPORT_DESCRIPTOR>(imports.VirtualAddress); entry->Name;
         ++entry)
    {
        const std::string name = at<char>(entry->Name);
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::path(std::wstring(system, length)) / name))
            << name << " is not a system DLL";
    }
}

TEST(PluginVersionResource, CarriesTheFixedPartAndTheStrings)
{
    const DWORD size = GetFileVersionInfoSizeW(CORBELWICK_DLL, nullptr);
    ASSERT_NE(size, 0u);
    // VerQueryValueW returns pointers into this buffer, so it has to outlive their use.
    std::vector<std::byte> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(CORBELWICK_DLL, 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each half packs two 16-bit parts: 1.0 is 0x00010000, and the .0.0 after it is 0.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed.dwFileOS, 0x40004u);
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // A translation is two 16-bit words, language and code page, so 4 bytes means exactly one.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04b0);

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"Tamsoret"},    {L"FileDescription", L"Corbelwick"},
        {L"InternalName", L"Corbelwick"}, {L"OriginalFilename", L"Corbelwick"},
        {L"ProductName", L"Corbelwick"},  {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},
    };
    for (const auto& [name, expected] : strings)
    {
        // The table's key is those same two words written in hex, 0409 and then 04b0.
        const auto query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), &value, &length)) << name;
        EXPECT_STREQ(static_cast<const wchar_t*>(value), expected) << name;
    }
}
} // namespace

/*
 * Holds the game-side state the plugin reads and patches, and hands out its addresses as an
 * address library. Tests fill the INI lists and the game settings through the functions below,
 * while the plugin reaches the same objects through offsets from address_library_entries. Texts,
 * INI records and list nodes are only ever added to deques, so pointers to them outlive both
 * overwriting and clearing. The state is shared by the whole process, so a test has to undo what
 * it changed.
 */
#include "FakeGame.h"

#include "REL/LibraryEncoder.h"
#include "game/IDs.h"
#include "support/GameVersion.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <list>
#include <map>

// A real function in the code section, 126 bytes long: no-ops, then "mov al, imm8" whose
// immediate is the byte at entry + 63, then "ret".
asm(R"(
    .text
    .globl fake_game_PlayerNameAndAddressGetter
    .p2align 4
fake_game_PlayerNameAndAddressGetter:
    .fill 62, 1, 0x90
    movb $1, %al
    ret
    .fill 61, 1, 0xCC
)");
extern "C" std::uint8_t fake_game_PlayerNameAndAddressGetter();

struct game::GameSettingCollection
{
    // A std::list leaves its elements in place, so a pointer from the lookup survives adding or
    // removing other settings.
    std::list<game::Setting> settings;
};

namespace fake_game
{
namespace
{
// Texts and records handed to the plugin keep their addresses.
std::deque<std::string> texts;
std::deque<game::Setting> ini_records;
std::deque<game::SettingNode> ini_nodes;
game::INISettingCollection ini_collection{};
game::INIPrefSettingCollection ini_pref_collection{};
game::GameSettingCollection game_settings;
std::vector<std::string> codes_asked;

// Growing a deque at its end moves no element, so even a short text stored inside its std::string
// object keeps its address.
const char* keep(const char* text)
{
    return text ? texts.emplace_back(text).c_str() : nullptr;
}

// The first node is part of the collection itself and counts as unused while it has neither item
// nor next. A setting goes straight into it. A null item falls through and links a second node, so
// that the head no longer looks unused; otherwise the next setting would fill the empty node.
void append_node(game::INISettingCollection& collection, game::Setting* item)
{
    auto* node = &collection.settings;
    if (!node->item && !node->next)
    {
        node->item = item;
        if (item)
        {
            return;
        }
    }
    while (node->next)
    {
        node = node->next;
    }
    node->next = &ini_nodes.emplace_back(game::SettingNode{item, nullptr});
}

game::Setting* LookupGameSetting(game::GameSettingCollection* collection, const char* name)
{
    for (auto& setting : collection->settings)
    {
        if (std::strcmp(setting.name, name) == 0)
        {
            return &setting;
        }
    }
    return nullptr;
}

// The game's interface languages: English is 1. "xx" is numbered 0, below them all, and "el" 21,
// above them.
const std::map<std::string, std::int32_t> kLanguageIndices{
    {"xx", 0},  {"en", 1},  {"fr", 2},  {"de", 3},  {"es", 4},  {"it", 5},  {"ja", 6},  {"pl", 7},
    {"pt", 8},  {"zh", 9},  {"ko", 10}, {"ru", 11}, {"nl", 12}, {"sv", 13}, {"da", 14}, {"fi", 15},
    {"no", 16}, {"cs", 17}, {"hu", 18}, {"tr", 19}, {"ar", 20}, {"el", 21},
};

std::int32_t LanguageCodeToIndex(const char* code)
{
    // Recorded before the search, so codes that yield -1 are listed too.
    codes_asked.emplace_back(code);
    const auto found = kLanguageIndices.find(code);
    return found == kLanguageIndices.end() ? -1 : found->second;
}
} // namespace

game::INISettingCollection* ini_settings_pointer = &ini_collection;
game::INIPrefSettingCollection* ini_pref_settings_pointer = &ini_pref_collection;
game::GameSettingCollection* game_settings_pointer = &game_settings;

game::INISettingCollection& ini_settings()
{
    return ini_collection;
}

game::INIPrefSettingCollection& ini_pref_settings()
{
    return ini_pref_collection;
}

void add_ini_setting(game::INISettingCollection& collection, const char* name, const char* value,
                     const char* alternate_value)
{
    auto& record = ini_records.emplace_back();
    record.name = keep(name);
    record.value = keep(value);
    record.alternateValue = keep(alternate_value);
    append_node(collection, &record);
}

void add_empty_ini_node(game::INISettingCollection& collection)
{
    append_node(collection, nullptr);
}

// Resets only the head nodes; the records and the other nodes stay in their deques, so pointers
// taken earlier can still be read.
void clear_ini_settings()
{
    ini_collection.settings = {};
    ini_pref_collection.settings = {};
}

void set_game_setting(const std::string& name, const std::string& text)
{
    for (auto& setting : game_settings.settings)
    {
        if (setting.name == name)
        {
            // The former text stays in the deque, so a value pointer read before this still shows
            // the old text.
            setting.value = keep(text.c_str());
            return;
        }
    }
    auto& setting = game_settings.settings.emplace_back();
    setting.name = keep(name.c_str());
    setting.value = keep(text.c_str());
}

// Destroys the matching setting, so pointers to it from find_game_setting end here. An unknown
// name changes nothing.
void remove_game_setting(const std::string& name)
{
    game_settings.settings.remove_if([&](const game::Setting& setting)
                                     { return setting.name == name; });
}

// Passes the collection directly, so it works even while game_settings_pointer is null.
const game::Setting* find_game_setting(const std::string& name)
{
    return LookupGameSetting(&game_settings, name.c_str());
}

const std::vector<std::string>& language_codes_asked()
{
    return codes_asked;
}

std::uint64_t getter_address()
{
    return reinterpret_cast<std::uint64_t>(&fake_game_PlayerNameAndAddressGetter);
}

std::uint8_t getter_byte()
{
    // The read is volatile because the code bytes can change at run time. The 62 no-ops fill
    // offsets 0 to 61, the opcode is at 62 and its immediate, initially 1, at 63.
    return reinterpret_cast<const volatile std::uint8_t*>(getter_address())[63];
}

std::uint8_t call_getter()
{
    return fake_game_PlayerNameAndAddressGetter();
}

const void* a_game_variable()
{
    return &game_settings_pointer;
}

// The image base must be that of the module holding these objects: with base 0x140000000, an
// object at 0x140012340 gets offset 0x12340. The collection ids lead to the pointer variables, not
// to the collections, so a reader has to dereference once and sees a pointer set to null.
std::vector<REL::database::entry_t> address_library_entries(std::uint64_t image_base)
{
    const auto offset = [image_base](const void* object)
    {
        return reinterpret_cast<std::uint64_t>(object) - image_base;
    };
    return {
        {game::id::LookupGameSetting, offset(reinterpret_cast<const void*>(&LookupGameSetting))},
        {game::id::PlayerNameAndAddressGetter, getter_address() - image_base},
        {game::id::LanguageCodeToIndex,
         offset(reinterpret_cast<const void*>(&LanguageCodeToIndex))},
        {game::id::GameSettingCollection, offset(&game_settings_pointer)},
        {game::id::INISettingCollection, offset(&ini_settings_pointer)},
        {game::id::INIPrefSettingCollection, offset(&ini_pref_settings_pointer)},
    };
}

std::vector<std::byte> address_library(std::span<const REL::database::entry_t> entries)
{
    return REL::database::encode_file(kGameVersion, 8, "fake game", entries);
}

void write_file(const std::filesystem::path& file, std::span<const std::byte> bytes)
{
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps Windows from expanding newline bytes. The temporary stream closes at the
    // end of the statement, so the bytes are flushed before the function returns; an existing file
    // is replaced.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
} // namespace fake_game

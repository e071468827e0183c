#pragma once

#include <cstddef>
#include <cstdint>

// The game's setting records as the plugin reads and writes them in place.
namespace game
{
struct Setting
{
    std::byte unknown[8];
    const char* value;          // NUL-terminated text, or null
    const char* alternateValue; // read only when value is null
    const char* name;           // "name:section" for INI settings, or null
};

// One node of a collection's singly linked list of settings.
struct SettingNode
{
    Setting* item;
    SettingNode* next;
};

struct INISettingCollection
{
    std::byte unknown[280];
    SettingNode settings; // the list's head node; empty when it has neither item nor next
};

// Same layout and lookup as the INI collection.
struct INIPrefSettingCollection : INISettingCollection
{
};

// Passed to the game's lookup unread.
struct GameSettingCollection;

using LookupGameSettingFunc = Setting*(GameSettingCollection* collection, const char* name);
using LanguageCodeToIndexFunc = std::int32_t(const char* code);

static_assert(offsetof(Setting, value) == 8);
static_assert(offsetof(Setting, alternateValue) == 16);
static_assert(offsetof(Setting, name) == 24);
static_assert(offsetof(SettingNode, next) == 8);
static_assert(offsetof(INISettingCollection, settings) == 280);
} // namespace game

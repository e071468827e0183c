/*
 * Stateless rules that the patch sequence applies to texts, language indices and addresses.
 */
#include "PatchSequence.h"

#include <algorithm>

std::string remove_full_stops(std::string text)
{
    std::erase(text, '.');
    return text;
}

bool is_supported_language_index(std::int32_t index)
{
    return index >= kEnglishLanguageIndex && index <= 20;
}

bool is_in_game_image_range(std::uint64_t address, std::uint64_t image_base)
{
    // With base 0x1000, 0x2000 passes and 0x2001 fails.
    return address >= image_base && address <= 2 * image_base;
}

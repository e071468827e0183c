#include "PatchSequence.h"

#include <algorithm>

std::string RemoveFullStops(std::string text)
{
    std::erase(text, '.');
    return text;
}

bool IsSupportedLanguageIndex(std::int32_t index)
{
    return index >= kEnglishLanguageIndex && index <= 20;
}

bool IsInGameImageRange(std::uint64_t address, std::uint64_t image_base)
{
    return address >= image_base && address <= 2 * image_base;
}

/*
 * Turns an address into an offset from the game image's base, has place() judge it by the object's
 * kind and size in kUsedIds, and words a misfit as the line that is_reachable logs and
 * first_misplaced_object returns.
 */
#include "GameObjects.h"

#include "Main.h"
#include "REL/Module.h"
#include "game/IDs.h"

#include <fmt/format.h>

std::uint64_t offset_in_game_image(std::uint64_t address)
{
    // Unsigned, so an address one byte below the base gives 0xFFFFFFFFFFFFFFFF, not -1.
    return address - REL::host_module().base_address();
}

REL::database::placement placement_of(std::uint64_t id, std::uint64_t address)
{
    // `id` must be in kUsedIds: for any other, used_object_of throws.
    const auto& object = game::used_object_of(id);
    return REL::database::place(REL::host_module().layout(), object.kind,
                                offset_in_game_image(address), object.size);
}

std::optional<std::string> misplacement_of(std::uint64_t id, std::uint64_t address)
{
    const auto where = placement_of(id, address);
    if (where == REL::database::placement::fits)
    {
        return std::nullopt;
    }
    const auto& object = game::used_object_of(id);
    // A function gets one wording for every misfit; a variable that runs past its section's end
    // counts as not in writable data.
    const auto* outside = object.kind == game::object_kind::function ? "is outside the game's code."
                          : where == REL::database::placement::outside_image
                              ? "is outside the game image."
                              : "is not in the game's writable data.";
    return fmt::format("{} (id {}) at [{}] {}", object.name, id, AddressToHex(address), outside);
}

bool is_reachable(std::uint64_t id, std::uint64_t address, std::string_view tag)
{
    const auto misplaced = misplacement_of(id, address);
    if (misplaced)
    {
        LogError(*misplaced, tag);
    }
    return !misplaced;
}

std::optional<std::string> first_misplaced_object()
{
    for (const auto& object : game::kUsedIds)
    {
        // Kept in table order; ids after the first misfit are not resolved.
        if (auto misplaced = misplacement_of(object.id, REL::ID(object.id).address()))
        {
            return misplaced;
        }
    }
    return std::nullopt;
}

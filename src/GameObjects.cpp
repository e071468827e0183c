#include "GameObjects.h"

#include "Main.h"
#include "REL/Module.h"
#include "game/IDs.h"

#include <fmt/format.h>

std::uint64_t OffsetInGameImage(std::uint64_t address)
{
    return address - REL::host_module().base_address();
}

REL::database::placement Placement(std::uint64_t id, std::uint64_t address)
{
    const auto& object = game::used_object_of(id);
    return REL::database::place(REL::host_module().layout(), object.kind,
                                OffsetInGameImage(address), object.size);
}

std::optional<std::string> Misplacement(std::uint64_t id, std::uint64_t address)
{
    const auto where = Placement(id, address);
    if (where == REL::database::placement::fits)
    {
        return std::nullopt;
    }
    const auto& object = game::used_object_of(id);
    const auto* outside = object.kind == game::object_kind::function ? "is outside the game's code."
                          : where == REL::database::placement::outside_image
                              ? "is outside the game image."
                              : "is not in the game's writable data.";
    return fmt::format("{} (id {}) at [{}] {}", object.name, id, AddressToHex(address), outside);
}

bool IsReachable(std::uint64_t id, std::uint64_t address, std::string_view tag)
{
    const auto misplaced = Misplacement(id, address);
    if (misplaced)
    {
        LogError(*misplaced, tag);
    }
    return !misplaced;
}

std::optional<std::string> FirstMisplacedObject()
{
    for (const auto& object : game::kUsedIds)
    {
        if (auto misplaced = Misplacement(object.id, REL::ID(object.id).address()))
        {
            return misplaced;
        }
    }
    return std::nullopt;
}

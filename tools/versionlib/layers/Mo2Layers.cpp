// The layers' part of Mod Organizer 2's view: the files that come from a mod, those a mod hides,
// the mods left unticked, and the game as it starts outside MO2.

#include "files/WholeFiles.h"
#include "language/Translate.h"
#include "layers/GameLayers.h"
#include "mo2/Mo2Instance.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
bool is_there(const fs::path& path)
{
    // symlink_status does not follow links, so a link whose target is gone still counts as there.
    // So does a path whose status cannot be read for a reason other than its absence.
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// These are fixed identifiers for the layer's `from` field and, unlike the texts, do not go
// through translation.
const char* source_name(view_source::kind is)
{
    switch (is)
    {
    case view_source::kind::mod:
        return "mod";
    case view_source::kind::overwrite:
        return "overwrite";
    case view_source::kind::game:
        break;
    }
    return "game";
}
} // namespace

// Leaves `result` untouched outside Mod Organizer 2, and gives it a mod's name only when the file
// comes from a mod, not from the overwrite folder or the game.
void set_origin(const game_in_folder& game, const view_source& from, layer& result)
{
    if (!game.view.is_mod_organizer())
    {
        return;
    }
    result.from = source_name(from.is);
    if (from.is == view_source::kind::mod)
    {
        result.mod = from.mod;
    }
}

// Adds one of two sets of notes: when the view has no such file, the unticked mods that hold it;
// when it has one, the copies that it hides.
void add_view_notes(const game_in_folder& game, const fs::path& relative, const std::string& shown,
                    layer& result)
{
    if (!game.view.is_mod_organizer())
    {
        return;
    }
    const auto name = path_text(relative);
    const auto file = game.view.find(relative);
    if (!is_there(file.path))
    {
        for (const auto& mod : game.view.unticked_holding(relative))
        {
            // The note takes the layer's own level, raised to info where that is lower, so a
            // missing file's remedy weighs as much as the failure it explains.
            result.add({.code = "mo2_mod_unticked",
                        .level = std::max(result.level, status::info),
                        .text = say("the mod \"{}\" holds {}, but it is not ticked in Mod "
                                    "Organizer 2's list",
                                    mod, name),
                        .fix = say("tick the mod \"{}\" in Mod Organizer 2's list of mods", mod),
                        .path = name,
                        .from = "mod",
                        .mod = mod});
        }
        return;
    }
    // Taken once before the loop, so each hidden copy is judged by the level the layer came with,
    // whatever the added notes do to it.
    const bool at_fault = result.level != status::ok && result.level != status::info;
    for (const auto& lower : game.view.hidden(relative))
    {
        // Stays empty when the layer is well: a hidden copy is then only worth knowing, and there
        // is nothing to undo.
        std::string fix;
        if (at_fault)
        {
            fix = file.from.is == view_source::kind::mod
                      ? say("untick the mod \"{}\", or drag the mod with the right file below it "
                            "in Mod Organizer 2's list (the lower mod wins)",
                            file.from.mod)
                      : say("move the file out of Mod Organizer 2's overwrite folder, which wins "
                            "over every mod");
        }
        // A scratch layer, used only to get `from` and `mod` out of set_origin for the hidden copy
        // and not for the file that wins.
        layer origin{};
        set_origin(game, lower.from, origin);
        result.add({.code = "mo2_file_hidden",
                    .level = at_fault ? status::warning : status::info,
                    .text = say("{} is not seen: {} takes its place, higher in Mod Organizer 2's "
                                "priority",
                                shown_from(name, lower.from), shown),
                    .fix = fix,
                    .path = name,
                    .from = origin.from,
                    .mod = origin.mod});
    }
}

// Both `in.mo2` and `in.seen` must be set, as they are dereferenced untested. `seen` has to hold
// the layers already checked in Mod Organizer 2's view, because the comparison below looks them up
// there.
layer mo2_layer(const layer_inputs& in)
{
    const auto& game = in.game;
    const auto& start = *in.mo2;
    const auto& seen = *in.seen;
    layer result{.code = "mo2_view",
                 .text = say("the game as Mod Organizer 2 starts it: the instance {}, the profile "
                             "\"{}\"",
                             start.instance, start.profile),
                 .path = start.instance};
    for (const auto& problem : start.problems)
    {
        result.add(problem);
    }
    // The same layers in the game's own folder: the first that fails there alone is what a start
    // outside MO2 lacks.
    const game_in_folder plain{.folder = game.folder,
                               .shown = game.shown,
                               .target = game.target,
                               .view = data_view(game.folder)};
    // Neither `mo2` nor `seen` is filled in, so the checks below get only the plain game folder
    // and the documents.
    const layer_inputs own_inputs{.game = plain, .documents = in.documents};
    // The order decides which lack is told, since the loop stops at the first: if both SFSE and
    // the plugin are missing outside Mod Organizer 2, only SFSE is named.
    for (const auto* key : {"sfse", "plugin", "address_library"})
    {
        const auto& entry = entry_of(key);
        const auto own = named(entry.check(own_inputs), entry);
        // Layers are paired by key, which is why the fresh result goes through named before the
        // search.
        const auto in_view = std::find_if(seen.begin(), seen.end(),
                                          [&](const layer& each) { return each.key == own.key; });
        // A layer that fails in both views is no difference between the two ways to start, and one
        // absent from `seen` cannot be compared, so neither is reported. The test against end()
        // must come before the iterator is read.
        if (own.level == status::fail && in_view != seen.end() && in_view->level != status::fail)
        {
            result.add({.code = "mo2_only",
                        .level = status::warning,
                        .text = say("started from its own folder, not from Mod Organizer 2, the "
                                    "game would lack this: {}: {}",
                                    own.title, own.text),
                        .fix = say("start the game with SFSE's loader (sfse_loader.exe) from Mod "
                                   "Organizer 2's list of programs")});
            break;
        }
    }
    return result;
}
} // namespace versionlib

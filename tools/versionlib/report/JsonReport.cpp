/*
 * Builds the report's JSON from the inside out: findings go into their layer, layers into their
 * game, games into the whole object, which is then dumped in one go. The objects keep their keys
 * in the order of insertion, so the order of the assignments here is the order a script's reader
 * sees. Most optional values are left out when absent, but a game's folder and its verdict's layer
 * are written as null.
 */
#include "report/JsonReport.h"

#include "cli/ExitStatus.h"

#include <nlohmann/json.hpp>

namespace versionlib
{
namespace
{
using json = nlohmann::ordered_json;

void put_path(json& object, const std::optional<std::string>& path)
{
    if (path)
    {
        object["path"] = *path;
    }
}

void put_origin(json& object, const std::optional<std::string>& from,
                const std::optional<std::string>& mod)
{
    if (from)
    {
        object["from"] = *from;
    }
    if (mod)
    {
        object["mod"] = *mod;
    }
}

json finding_json(const finding& found)
{
    json object = {
        {"code", found.code}, {"status", status_name(found.level)}, {"text", found.text}};
    if (!found.fix.empty())
    {
        object["fix"] = found.fix;
    }
    put_path(object, found.path);
    put_origin(object, found.from, found.mod);
    return object;
}

json layer_json(const layer& each)
{
    json object = {{"layer", each.key},
                   {"status", status_name(each.level)},
                   {"code", each.code},
                   {"text", each.text}};
    put_path(object, each.path);
    put_origin(object, each.from, each.mod);
    // Set before the loop, so that a layer with no findings has an empty array rather than no key.
    object["findings"] = json::array();
    for (const auto& found : each.findings)
    {
        object["findings"].push_back(finding_json(found));
    }
    return object;
}

json game_json(const game_report& game)
{
    json object;
    // Both branches are made json values because the two sides of the conditional need a common
    // type.
    object["folder"] = game.folder ? json(*game.folder) : json(nullptr);
    object["exit"] = game.exit_status();
    if (game.mo2_instance)
    {
        object["mo2"] = {{"instance", *game.mo2_instance},
                         {"profile", game.mo2_profile.value_or("")}};
    }
    // Only a layer at fail gives a fault: a game whose worst layer is a warning has the verdict
    // status "ok" and a null layer.
    const auto* fault = game.first_fault();
    object["verdict"] = {{"status", fault ? "fail" : "ok"},
                         {"code", verdict_code(game)},
                         {"layer", fault ? json(fault->key) : json(nullptr)},
                         {"text", verdict_text(game)}};
    object["layers"] = json::array();
    for (const auto& each : game.layers)
    {
        object["layers"].push_back(layer_json(each));
    }
    return object;
}

// Invalid UTF-8, as a path may hold, is replaced rather than refused.
void write(const json& object, std::ostream& out)
{
    out << object.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}
} // namespace

void write_json(const report& found, std::ostream& out)
{
    json object;
    object["exit"] = found.exit_status();
    object["games"] = json::array();
    for (const auto& game : found.games)
    {
        object["games"].push_back(game_json(game));
    }
    if (!found.passed_over.empty())
    {
        // The key appears only when at least one instance was passed over.
        object["mo2_passed_over"] = found.passed_over;
    }
    write(object, out);
}

void write_json_error(std::string_view message, std::ostream& out)
{
    json object;
    object["exit"] = kVersionlibBadInput;
    // Kept as an empty array, so that a script can go through the games without first testing for
    // an error.
    object["games"] = json::array();
    object["error"] = {{"code", "not_checked"}, {"text", std::string(message)}};
    write(object, out);
}
} // namespace versionlib

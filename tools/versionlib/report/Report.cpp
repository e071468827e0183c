/*
 * Derives the verdict, the exit status and the player's text from the levels of a game's layers.
 * Adding a finding can only raise its layer's level, and the first layer at fail is what decides a
 * game's exit status and verdict code, as well as the layer its verdict text names. The printed
 * text is gathered in one string and reaches the stream in a single write. The paths and quotes
 * that must stay whole on a narrow screen are collected from the same layers and findings.
 */
#include "report/Report.h"

#include "cli/ExitStatus.h"
#include "files/WholeFiles.h"
#include "language/Translate.h"

#include <algorithm>
#include <iterator>

namespace versionlib
{
void layer::add(finding found)
{
    // The larger value is the worse status only because the enumerators run from ok to fail;
    // reordering them would break this. A warning added to a layer at ok makes it warning, and an
    // info added after that leaves it there. The level is read before the finding is moved away.
    level = std::max(level, found.level);
    findings.push_back(std::move(found));
}

// The pointer leads into the game's own layers, so it holds only until that vector changes or the
// game goes away.
const layer* game_report::first_fault() const
{
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [](const layer& each) { return each.level == status::fail; });
    return found == layers.end() ? nullptr : &*found;
}

bool game_report::runs_in_english() const
{
    return std::any_of(layers.begin(), layers.end(),
                       [](const layer& each) { return each.code == kLastStartEnglish; });
}

int game_report::exit_status() const
{
    return first_fault() ? kVersionlibCheckFailed : kVersionlibOk;
}

int report::exit_status() const
{
    // A report with no games keeps this starting value and counts as a success.
    int worst = kVersionlibOk;
    for (const auto& game : games)
    {
        worst = std::max(worst, game.exit_status());
    }
    return worst;
}

const char* status_name(status level)
{
    switch (level)
    {
    case status::ok:
        return "ok";
    case status::info:
        return "info";
    case status::warning:
        return "warning";
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumeration.
    case status::fail:
        break;
    }
    return "fail";
}

std::string verdict_code(const game_report& game)
{
    // A fault comes before the English case, so a game that has both reports the fault's code.
    if (const auto* fault = game.first_fault())
    {
        return fault->code;
    }
    return game.runs_in_english() ? "ok_runs_in_english" : "ok";
}

std::string verdict_text(const game_report& game)
{
    // A file checked alone: the verdict is on that file.
    if (game.kind == report_kind::file)
    {
        // A report on a file must hold its one layer by now: front() on an empty vector is
        // undefined.
        const auto& file = game.layers.front();
        return file.level == status::fail ? say("FAIL: {}", file.text) : say("OK: {}", file.text);
    }
    if (const auto* fault = game.first_fault())
    {
        return say("FAIL: {}: {}", fault->title, fault->text);
    }
    if (game.runs_in_english())
    {
        return say("OK: everything Corbelwick needs is in place; at the next start SFSE loads it, "
                   "and it changes the game unless the game runs in English, as it did at the "
                   "last start: then Corbelwick changes nothing");
    }
    return say("OK: everything Corbelwick needs is in place; at the next start SFSE loads it, and "
               "it changes the game unless the game runs in English");
}

namespace
{
// Each of `found`, `indent` in, and after the last of those that share a fix, that fix once.
void write_findings(const std::vector<finding>& found, std::string_view indent, std::string& text)
{
    auto to = std::back_inserter(text);
    for (std::size_t index = 0; index < found.size(); ++index)
    {
        const auto& one = found[index];
        const auto said = one.level == status::fail      ? say("problem: {}", one.text)
                          : one.level == status::warning ? say("warning: {}", one.text)
                                                         : one.text;
        fmt::format_to(to, "{}{}\n", indent, said);
        // Only neighbours are compared: findings with the fixes A, A, B print A once after the
        // second and B after the third, while A, B, A prints A twice. The test for the last index
        // comes first, so that the next finding is never read past the end.
        if (!one.fix.empty() && (index + 1 == found.size() || found[index + 1].fix != one.fix))
        {
            fmt::format_to(to, "{}{}\n", indent, say("fix: {}", one.fix));
        }
    }
}
} // namespace

void write_text(const game_report& game, std::ostream& out)
{
    std::string text;
    // The inserter refers to the string, not to a place in it, so it stays valid while the string
    // also grows by other means below.
    auto to = std::back_inserter(text);
    if (game.kind == report_kind::file)
    {
        text += verdict_text(game) + "\n";
        write_findings(game.layers.front().findings, "  ", text);
        out << text;
        return;
    }
    for (const auto& each : game.layers)
    {
        const auto line = each.level == status::fail      ? say("FAIL: {}", each.text)
                          : each.level == status::warning ? say("warning: {}", each.text)
                                                          : each.text;
        fmt::format_to(to, "  {}: {}\n", each.title, line);
        write_findings(each.findings, "    ", text);
    }
    text += verdict_text(game) + "\n";
    if (const auto* fault = game.first_fault())
    {
        // Findings without a fix are skipped; when none of the layer's findings has one, the
        // verdict line stands alone.
        const auto fixed = std::find_if(fault->findings.begin(), fault->findings.end(),
                                        [](const finding& one) { return !one.fix.empty(); });
        if (fixed != fault->findings.end())
        {
            fmt::format_to(to, "  {}\n", say("fix: {}", fixed->fix));
        }
    }
    out << text;
}

// Gives each text once, in sorted order. A path contributes itself, its file name and the folders
// above it.
std::vector<std::string> unbroken_texts(const report& found)
{
    std::vector<std::string> texts;
    const auto add_path = [&](const std::optional<std::string>& shown)
    {
        if (!shown)
        {
            return;
        }
        texts.push_back(*shown);
        // A fix names the file alone, a line of the search the library a game was found in.
        const auto path = file_path(*shown);
        texts.push_back(path_text(path.filename()));
        // Climbs until nothing is left of a relative path, or until a root, which is its own
        // parent and is not added. For /games/data/a.dll this adds /games/data and /games, after
        // the whole path and a.dll.
        for (auto folder = path.parent_path(); !folder.empty() && folder != folder.parent_path();
             folder = folder.parent_path())
        {
            texts.push_back(path_text(folder));
        }
    };
    for (const auto& game : found.games)
    {
        add_path(game.folder);
        for (const auto& each : game.layers)
        {
            add_path(each.path);
            if (each.quote)
            {
                texts.push_back(*each.quote);
            }
            for (const auto& one : each.findings)
            {
                add_path(one.path);
                if (one.quote)
                {
                    texts.push_back(*one.quote);
                }
            }
        }
    }
    // Sorting brings equal texts together, which unique needs, as it drops only neighbouring
    // repeats; files in one folder repeat all the folders above them.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}
} // namespace versionlib

#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace versionlib
{
// What check found, game by game and layer by layer in the order the game meets them, as the
// player reads it and as a script reads it (JsonReport). The keys and codes are the same in
// every language; the texts are the player's.

enum class status
{
    ok,
    info,    // told, never a fault
    warning, // worth fixing, but Corbelwick runs
    fail,    // Corbelwick does not run, or not as it should
};

// One thing found in a layer: a problem with its fix, a warning, or a line quoted for the player.
struct finding
{
    std::string code = {}; // stable, such as "sfse_runtime_missing"
    status level = status::fail;
    std::string text = {};
    std::string fix = {}; // empty when there is nothing to do
    // The file or folder it is about, as shown, when it names one.
    std::optional<std::string> path = std::nullopt;
    // Where that file comes from in Mod Organizer 2's view: "mod" (with the mod's name in MO2's
    // list), "overwrite" or "game"; none outside such a view.
    std::optional<std::string> from = std::nullopt;
    std::optional<std::string> mod = std::nullopt;
    // A log's line that the text quotes as the log has it, when it quotes one.
    std::optional<std::string> quote = std::nullopt;
};

// One layer's line, and what it found.
struct layer
{
    std::string key = {};   // stable: an entry's of the list of layers (GameLayers.h)
    std::string title = {}; // the player's name for it
    status level = status::ok;
    std::string code = {}; // stable, for the line itself
    std::string text = {};
    std::optional<std::string> path = std::nullopt;
    std::optional<std::string> from = std::nullopt; // as a finding's
    std::optional<std::string> mod = std::nullopt;
    std::vector<finding> findings = {};
    std::optional<std::string> quote = std::nullopt; // as a finding's

    // Adds `found`, and makes the layer's own status the worse of the two.
    void add(finding found);
};

// The last start's code when its log says the game runs in English: the verdict says so too.
inline constexpr const char* kLastStartEnglish = "last_start_english";

// What a report is on: a game, layer by layer, or an address library file checked alone, its
// one layer the file's, whose line is the verdict.
enum class report_kind
{
    game,
    file,
};

// One game's layers and its verdict.
struct game_report
{
    report_kind kind = report_kind::game;
    std::optional<std::string> folder = {}; // as shown; none for a file checked outside a game
    std::vector<layer> layers = {};
    // The instance of Mod Organizer 2 whose view was checked, and its profile.
    std::optional<std::string> mo2_instance = {};
    std::optional<std::string> mo2_profile = {};

    int exit_status() const;
    // The last start's log says the game runs in English.
    bool runs_in_english() const;
    // The first layer at fault, when there is one.
    const layer* first_fault() const;
};

struct report
{
    std::vector<game_report> games = {};
    // Each instance of Mod Organizer 2 that could not be read, as a line for the player.
    std::vector<std::string> passed_over = {};

    // The worst of the games'.
    int exit_status() const;
};

// The game's layers, one line each, with their problems and fixes, then the verdict line and,
// when it fails, the fix of its first problem under it. For a file alone: the verdict line, then
// the file's problems and fixes.
void write_text(const game_report& game, std::ostream& out);

// What the report's text must keep whole however narrow the screen: its paths, with their
// folders and file names, and the log lines it quotes.
std::vector<std::string> unbroken_texts(const report& found);

// The verdict line's stable code and text.
std::string verdict_code(const game_report& game);
std::string verdict_text(const game_report& game);

// The stable name of a status: "ok", "info", "warning", "fail".
const char* status_name(status level);
} // namespace versionlib

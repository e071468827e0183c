#pragma once

#include "REL/FileCheck.h"
#include "REL/ImageLayout.h"
#include "REL/Version.h"
#include "report/Report.h"
#include "search/GameFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// Whether an address library fits a game as Corbelwick needs it to, and the verdict that says so,
// with each problem and what to do, in the words of the players' guide.

// What a file is checked against.
struct check_target
{
    REL::Version game_version;
    // Known when the game was found: its store and, from its executable's headers, its image.
    std::optional<store> platform;
    std::optional<REL::image_layout> image;
    // Given with --id, to be present besides the plugin's own.
    std::vector<std::uint64_t> more_ids;
};

class verdict
{
  public:
    // The verdict on `file`, as it is to be named. Unless `installed_plugin_judged`, where the
    // plugin in the game folder says which game versions it runs on, the checker's own build
    // stands for the plugin.
    verdict(std::string file, check_target target, bool installed_plugin_judged = false);

    // What is at the file's place instead of a file: nothing, with or without the other store's
    // file beside it, a folder, or `what` (a pipe, a device) when given. In Mod Organizer 2's
    // view (`in_mod_organizer`) the missing file's fix is a ticked mod that holds it.
    void no_file(bool other_store_file, bool in_mod_organizer = false);
    void not_a_file(std::string_view what = {});
    // The file is not the one the plugin reads in the game found.
    void not_read_by_plugin();
    // The file as the plugin reads it, and the ids it needs.
    void library(const REL::database::file_check& file);
    // A file or folder beside the missing one whose name is near its name.
    void near_name(std::string text, std::string fix, std::string path);

    // The address library's layer of a report, but for its key and title: its line the verdict's,
    // its findings the problems, each with its fix.
    layer as_layer() const;

  private:
    void add(std::string code, std::string text, std::string fix);
    // A problem of the file as a whole, of an id the plugin needs, of where an object lies.
    void add(const REL::database::problem& found, const REL::database::file_check& file);
    void add_file_problem(const REL::database::problem& found,
                          const REL::database::file_check& file);
    void add_missing_id(const REL::database::problem& found);
    void add_misplaced(const REL::database::problem& found);
    // The line that opens the verdict, without its OK: or FAIL:.
    std::string headline() const;
    std::string game() const;
    std::string in_store() const;

    std::string file_;
    check_target target_;
    std::vector<finding> problems_;
    std::vector<finding> near_names_;
    bool missing_ = false;
    bool build_mismatch_ = false;
};
} // namespace versionlib

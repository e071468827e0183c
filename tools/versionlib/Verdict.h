#pragma once

#include "GameFolder.h"
#include "REL/FileCheck.h"
#include "REL/ImageLayout.h"
#include "REL/Version.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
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

struct problem
{
    std::string text;
    std::string fix;
};

class verdict
{
  public:
    // The verdict on `file`, as it is to be named.
    verdict(std::string file, check_target target);

    // What is at the file's place instead of a file: nothing, with or without the other store's
    // file beside it, or a folder.
    void no_file(bool other_store_file);
    void not_a_file();
    // The file is not the one the plugin reads in the game found.
    void not_read_by_plugin();
    // The file as the plugin reads it, and the ids it needs.
    void library(const REL::database::file_check& file);

    // The verdict line, then each problem and, after the last of those that share it, its fix;
    // the exit status.
    int write(std::ostream& out) const;

  private:
    void add(std::string text, std::string fix);
    void add(const REL::database::problem& found, const REL::database::file_check& file);
    std::string game() const;
    std::string in_store() const;

    std::string file_;
    check_target target_;
    std::vector<problem> problems_;
    bool missing_ = false;
    bool build_mismatch_ = false;
};
} // namespace versionlib

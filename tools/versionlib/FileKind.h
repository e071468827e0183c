#pragma once

#include <filesystem>
#include <system_error>

// What sits at a path, as far as replacing it goes.
enum class file_kind
{
    absent,
    regular,
    directory,
    symbolic_link, // a junction or mount point on Windows too
    device,
    pipe,
    other,
};

// The kind of `path` itself, a link not followed. When that cannot be told, `error` says why.
file_kind kind_of(const std::filesystem::path& path, std::error_code& error);

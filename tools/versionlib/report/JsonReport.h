#pragma once

#include "report/Report.h"

#include <ostream>
#include <string_view>

namespace versionlib
{
// The report as one JSON object for scripts, its keys and codes the same in every language (the
// tool's guide lists them): {"exit", "games": [{"folder", "exit", "verdict", "layers"}]}.
void write_json(const report& found, std::ostream& out);

// The object for a check that could check nothing: its exit status and the reason, `message`.
void write_json_error(std::string_view message, std::ostream& out);
} // namespace versionlib

#pragma once

#include <string>
#include <string_view>

// `text` fit for one log line: line feeds and carriage returns as \n and \r, other control bytes
// as \xNN, so that a text from outside cannot start a line of its own. Other bytes stay as they
// are.
std::string escape_control_characters(std::string_view text);

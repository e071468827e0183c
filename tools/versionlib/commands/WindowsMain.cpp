#include "commands/Versionlib.h"
#include "report/Console.h"
#include "util/Text.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

// The command line comes in UTF-16, whatever the ANSI code page, and goes on as UTF-8 like
// every other text of the tool. Results are written as UTF-8, or as UTF-16 text to a console.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
    {
        arguments.push_back(narrow_utf8(argv[index]).value_or(std::string{}));
    }
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    const versionlib::console_text output(std::cout, false);
    const versionlib::console_text errors(std::cerr, true);
    const int status = versionlib::run_versionlib(args, std::cout, std::cerr);
    if (versionlib::has_console_of_its_own())
    {
        versionlib::wait_for_enter();
    }
    return status;
}

/*
 * Passes the arguments after the program name to run_versionlib, returning its exit status.
 */
#include "commands/Versionlib.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return versionlib::run_versionlib(args, std::cout, std::cerr);
}
